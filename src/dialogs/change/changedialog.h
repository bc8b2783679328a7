#pragma once

#include "componentdialog.h"

#include <optional>

namespace partanex {

// The change dialog of one category (frmZmenitBT, Form2, frmZmenitOA, ...),
// modeless. Each time it opens it loads the component whose name it is given
// (the name selected in the main window's list, if any), and it writes its
// boxes back into the row that bears the name in its name box. It changes
// nothing in the main window.
class ChangeDialog final : public ComponentDialog
{
    Q_OBJECT
public:
    ChangeDialog(const Category &category, Catalogue &catalogue, QWidget *parent = nullptr);

    // The main window's "Změnit": shows a hidden dialog, which then loads
    // `selectedName` (nothing when no name is selected); a dialog already
    // open is only brought to the front and loads nothing.
    void openFor(const std::optional<QString> &selectedName);

    void formShow() override;  // FormShow: the load
    void saveClicked();        // btnZmenBTClick, btnPridejUTClick ...

private:
    std::optional<QString> m_nameToLoad;
};

} // namespace partanex
