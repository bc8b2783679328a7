#pragma once

#include "category.h"

#include <QDialog>

namespace partanex {

class Catalogue;
class CategoryTab;
class ComponentForm;

// The add dialog of one category (frmPridejBT ... frmPridejTA), modeless.
// It writes one new row per successful "Přidat" and refreshes the category's
// list in the main window.
class AddDialog final : public QDialog
{
    Q_OBJECT
public:
    AddDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab, QWidget *parent = nullptr);

    const Category &category() const { return m_category; }

    // Makes the dialog visible without blocking and brings it to the front.
    void showAndRaise();

    void formShow();      // FormShow
    void addClicked();    // btnPridejBTClick ...
    void konecClicked();  // btnKonecBTClick ...

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The refusal of the current input, checks in the dialog's order.
    std::optional<QString> refusal() const;

    const Category &m_category;
    Catalogue &m_catalogue;
    CategoryTab &m_tab;
    ComponentForm *m_form = nullptr;
};

} // namespace partanex
