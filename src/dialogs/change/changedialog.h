#pragma once

#include "category.h"

#include <QDialog>

namespace partanex {

class Catalogue;
class CategoryTab;
class ComponentForm;

// The change dialog of one category (frmZmenitBT, Form2, frmZmenitOA, ...),
// modeless. It loads the component selected in the main window's list each
// time it opens, and writes its boxes back into the row that bears the name
// in its name box. It changes nothing in the main window.
class ChangeDialog final : public QDialog
{
    Q_OBJECT
public:
    ChangeDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab, QWidget *parent = nullptr);

    const Category &category() const { return m_category; }

    // Makes the dialog visible without blocking and brings it to the front.
    void showAndRaise();

    void formShow();      // FormShow: the load
    void saveClicked();   // btnZmenBTClick, btnPridejUTClick ...
    void konecClicked();  // btnKonecBTClick ...

protected:
    void showEvent(QShowEvent *event) override;

private:
    const Category &m_category;
    Catalogue &m_catalogue;
    CategoryTab &m_tab;
    ComponentForm *m_form = nullptr;
};

} // namespace partanex
