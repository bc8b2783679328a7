#pragma once

#include "category.h"

#include <QList>
#include <QSize>
#include <QString>

namespace partanex {

// How the original's windows lay a category out: the object names, captions
// and geometry of its tab and dialogs, and what its dialogs do differently.
// Only those windows (the main window's tab, the add and change dialogs, the
// help documents that describe them) read this; every other window reads the
// category's data alone.

// The checks of the add and change dialogs.
enum class Check { Name, Duplicate, Usage, Supply };

// What a dialog's "Konec" button empties, and whether it hides first.
struct KonecRule {
    bool clearEdits = false;       // the name box and the parameter boxes
    bool clearMemo = false;
    bool clearUsageFlags = false;
    bool hideFirst = false;
};

// What differs between the dialogs of one family: names, checks, "Konec".
struct DialogDescriptor {
    QString objectName{};       // frmPridejBT, frmZmenitBT, Form2, ...
    QString saveButtonName{};   // btnPridejBT, btnZmenBT, ...
    QString comboName{};        // the sub-type combo (BT and UT only)
    QList<Check> checks{};      // in the order the dialog makes them
    KonecRule konec{};
    QSize clientSize{};
};

// A sub-type selector of the main window, one per Category::selectors entry.
struct SelectorForm {
    QString objectName{};       // ComboBox1BT, ComboBox2OA, ...
    QString caption{};          // "Typ:", "Použití:", "Napájení:"
};

struct CategoryForm {
    QString tabCaption{};
    QList<SelectorForm> selectors{};  // in Category::selectors order
    QList<int> spinSteps{};           // per filter row: the step of its spinners
    // Main-window control names that are not derived from the code alone.
    QString addButtonName{};
    QString addButtonCaption{};
    bool refillWhenDeleteDeclined = false;
    bool memoWantsTab = false;  // the dialogs' description memo takes Tab as text
    QString datasheetFolder{};  // path piece after the document folder
    QString helpDocument{};     // path piece after the document folder
    QString helpMenuCaption{};
    DialogDescriptor addDialog{};
    DialogDescriptor changeDialog{};

    // The caption the forms give a column: the label and a colon ("Uce
    // max[V]:", "Název:"); a flag's check box bare ("High Speed").
    static QString caption(const Column &column);
    int spinStep(int filterRow) const { return spinSteps.value(filterRow, 1); }
};

// The form of a category, by its code.
const CategoryForm &form(const Category &c);

// The add dialogs' refusals of a name, which renaming a part shares.
inline const QString NameMissingMessage = QStringLiteral("Nezadali jste název součástky.");
QString duplicateMessage(const QString &storedName);

} // namespace partanex
