#pragma once

#include "componentdialog.h"

namespace partanex {

// The change dialog of one category (frmZmenitBT, Form2, frmZmenitOA, ...),
// modeless. It loads the component selected in the main window's list each
// time it opens, and writes its boxes back into the row that bears the name
// in its name box. It changes nothing in the main window.
class ChangeDialog final : public ComponentDialog
{
    Q_OBJECT
public:
    ChangeDialog(const Category &category, Catalogue &catalogue, CategoryTab &tab, QWidget *parent = nullptr);

    void formShow() override;  // FormShow: the load
    void saveClicked();        // btnZmenBTClick, btnPridejUTClick ...
};

} // namespace partanex
