#pragma once

#include "category.h"
#include "componentform.h"

#include <QDialog>

namespace partanex {

class Catalogue;
class CategoryTab;

// What the add and change dialogs share: a modeless window over one
// category's form, shown by the main window's button, which loads or resets
// itself (formShow) only when it goes from hidden to visible, and a "Konec"
// that hides it and empties what the category's rule says.
class ComponentDialog : public QDialog
{
    Q_OBJECT
public:
    const Category &category() const { return m_category; }

    // Makes the dialog visible without blocking and brings it to the front.
    void showAndRaise();

    virtual void formShow() = 0;  // FormShow
    void konecClicked();          // btnKonecBTClick ...

protected:
    ComponentDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab, const QString &objectName,
                    const QString &title, const FormNames &names, const KonecRule &konec, QSize clientSize,
                    QWidget *parent);

    void showEvent(QShowEvent *event) override;

    const Category &m_category;
    Catalogue &m_catalogue;
    CategoryTab &m_tab;
    ComponentForm *m_form = nullptr;

private:
    const KonecRule &m_konec;
};

} // namespace partanex
