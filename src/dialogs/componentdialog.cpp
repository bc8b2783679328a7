#include "componentdialog.h"

#include "catalogue.h"
#include "enginefailure.h"

#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace partanex {

ComponentDialog::ComponentDialog(const Category &category, Catalogue &catalogue, const DialogDescriptor &dialog,
                                 const QString &title, const QString &saveCaption, QWidget *parent)
    : QDialog(parent), m_category(category), m_dialog(dialog), m_catalogue(catalogue)
{
    setObjectName(dialog.objectName);
    setWindowTitle(title);
    setModal(false);

    m_form = new ComponentForm(category, dialog, saveCaption, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    connect(m_form->konecButton(), &QPushButton::clicked, this, &ComponentDialog::konecClicked);

    // A single border: the size does not change, and is at least the
    // category's usual client area.
    setFixedSize(sizeHint().expandedTo(dialog.clientSize));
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

std::optional<QString> ComponentDialog::refusal() const
{
    // Nothing typed can make a read-only catalogue take it: say that first.
    if (m_catalogue.isReadOnly(m_category))
        return enginefailure::readOnlyMessage(m_category);
    for (const Check check : m_dialog.checks) {
        if (std::optional<QString> message = check == Check::Duplicate ? duplicateRefusal() : m_form->refusal(check))
            return message;
    }
    return m_form->numberRefusal();
}

void ComponentDialog::konecClicked()
{
    if (m_dialog.konec.hideFirst)
        hide();
    m_form->clearFor(m_dialog.konec);
    hide();
}

} // namespace partanex
