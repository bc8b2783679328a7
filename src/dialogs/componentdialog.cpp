#include "componentdialog.h"

#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace partanex {

ComponentDialog::ComponentDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab,
                                 const QString &objectName, const QString &title, const FormNames &names,
                                 const KonecRule &konec, QSize clientSize, QWidget *parent)
    : QDialog(parent), m_category(category), m_catalogue(catalogue), m_tab(tab), m_konec(konec)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setModal(false);

    m_form = new ComponentForm(category, names, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    connect(m_form->konecButton(), &QPushButton::clicked, this, &ComponentDialog::konecClicked);

    // A single border: the size does not change, and is at least the
    // category's usual client area.
    setFixedSize(sizeHint().expandedTo(clientSize));
}

void ComponentDialog::showAndRaise()
{
    show();
    raise();
    activateWindow();
}

void ComponentDialog::showEvent(QShowEvent *event)
{
    // A spontaneous show (a window restored by the window system) is no
    // opening: only a hidden dialog that the program shows runs formShow.
    if (!event->spontaneous())
        formShow();
    QDialog::showEvent(event);
}

void ComponentDialog::konecClicked()
{
    if (m_konec.hideFirst)
        hide();
    m_form->clearFor(m_konec);
    hide();
}

} // namespace partanex
