#pragma once

#include "componentdialog.h"

namespace partanex {

// The add dialog of one category (frmPridejBT ... frmPridejTA), modeless.
// It writes one new row per successful "Přidat" and refreshes the category's
// list in the main window.
class AddDialog final : public ComponentDialog
{
    Q_OBJECT
public:
    AddDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab, QWidget *parent = nullptr);

    void formShow() override;  // FormShow: empties the description
    void addClicked();         // btnPridejBTClick ...

private:
    // The refusal of the current input, checks in the dialog's order.
    std::optional<QString> refusal() const;
};

} // namespace partanex
