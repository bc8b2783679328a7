#pragma once

#include "catalogue.h"
#include "componentdialog.h"
#include "history.h"

#include <optional>

namespace partanex {

// The change dialog of one category (frmZmenitBT, Form2, frmZmenitOA, ...),
// modeless. Each time it opens it loads the component whose name it is given
// (the name selected in the main window's list, if any), and it writes its
// boxes back into the row that bears the name in its name box. It changes
// nothing in the main window.
//
// Where the catalogue keeps a change history, it also remembers the row it
// loaded, and a save never goes silently over what another desk stored since
// (it shows what differs and asks), nor over another part whose name was
// typed into the name box (it asks first).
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

    // The row the last load read, while the boxes show it; nothing when no
    // part was loaded.
    const std::optional<PartRow> &loadedRow() const { return m_loaded; }

private:
    void saveRecorded(const QString &name);
    // Shows a stored row in the boxes, as a load does.
    void showRow(const PartRow &row);
    enum class ConflictAnswer { Overwrite, Reload, Cancel };
    ConflictAnswer askAboutConflict(const PartRow &loaded, const Catalogue::WriteOutcome &outcome);
    bool askAboutOtherPart(const QString &loadedName, const PartRow &other, const PartRow &written);
    void sayMissing(const QString &name, const Catalogue::WriteOutcome &outcome);

    std::optional<QString> m_nameToLoad;
    std::optional<PartRow> m_loaded;
};

} // namespace partanex
