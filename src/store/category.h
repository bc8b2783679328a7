#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace partanex {

// The five categories differ only by the data below. Every window, statement
// and dialog is driven by one of these descriptors; nothing else in the
// program knows which category it serves.

enum class ColumnKind {
    Name,        // Nazev_soucastky: identifies a part within its table
    Number,      // numeric parameter, -10 when not given
    Description, // Popis: free text, at most 255 characters
    SubType,     // Polarita / Typ: one of the selector's fixed items
    Flag         // "a" when the property applies, " " otherwise
};

enum class FlagGroup { None, Usage, Supply };

// Which way a number column's value is better: the substitute search keeps
// the better side of a part's value, the comparison marks the best and the
// worst. Neither: a value fits inside a window around it, as a supply
// voltage does.
enum class Better { Neither, Higher, Lower };

struct Column {
    QString name{};        // column name in the table
    ColumnKind kind = ColumnKind::Number;
    QString caption{};     // label shown by the filter rows and the dialogs, e.g. "Uce max[V]:"
    FlagGroup group = FlagGroup::None;
    int spinStep = 1;    // step of the main window's filter spinner (numbers only)
    Better better = Better::Neither;  // numbers only

    // The caption as a message quotes it, without its colon: "Uce max[V]".
    QString label() const;
    // The parameter's symbol alone: "Uce max".
    QString symbol() const;
    // The unit between the caption's brackets: "V", "MHz", "-"; empty when
    // the caption has none.
    QString unit() const;
};

// A sub-type selector of the main window. A value selector compares `column`
// with the selected item; a flag selector (empty `column`) names the flag
// column to test for "a" by its selected item.
struct Selector {
    QString objectName{};
    QString caption{};
    QStringList items{};
    int initialIndex = 0;
    QString column{};

    bool isFlagSelector() const { return column.isEmpty(); }
    // The caption without its colon: "Napájení".
    QString label() const;
};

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

struct Category {
    QString code{};             // BT, UT, OA, CFOA, TA
    QString table{};            // table name, also the alias name
    QString tabCaption{};
    QList<Column> columns{};    // in insert order
    QList<Selector> selectors{};
    QString noCriteriaStatement{};
    // Main-window control names that are not derived from the code alone.
    QString addButtonName{};
    QString addButtonCaption{};
    bool refillWhenDeleteDeclined = false;
    bool memoWantsTab = false;  // the dialogs' description memo takes Tab as text
    QString datasheetFolder{};    // path piece after the document folder
    QString helpDocument{};       // path piece after the document folder
    QString helpMenuCaption{};
    DialogDescriptor addDialog{};
    DialogDescriptor changeDialog{};

    const QString &alias() const { return table; }
    int index() const;                      // 0..4, the tab's position
    int nameIndex() const;                  // the name column's position in `columns`
    const Column *subTypeColumn() const;    // Polarita / Typ, or nullptr
    const Column *column(const QString &name) const;
    QStringList columnNames() const;

    // Columns picked out of `columns`, in order. The lists live as long as
    // the descriptor, so a reference into them stays valid.
    const QList<Column> &columnsOf(ColumnKind kind) const;
    const QList<Column> &flagColumns(FlagGroup group) const;
    // The number columns, in order, are the main window's filter rows.
    const QList<Column> &filterRows() const { return columnsOf(ColumnKind::Number); }

    // Derived from `columns` once, when the table of categories is built.
    struct Picked {
        QList<QList<Column>> byKind{};   // indexed by ColumnKind
        QList<Column> usageFlags{};
        QList<Column> supplyFlags{};
        QList<Column> none{};
    } picked{};
};

// The five categories in tab order: BT, UT, OA, CFOA, TA.
const QList<Category> &categories();
const Category &category(const QString &code);

inline constexpr double NotGivenValue = -10;
inline const QString FlagSet = QStringLiteral("a");
inline const QString FlagClear = QStringLiteral(" ");
inline constexpr int DescriptionMaxLength = 255;
inline const QString NameColumn = QStringLiteral("Nazev_soucastky");
inline const QString DescriptionColumn = QStringLiteral("Popis");

} // namespace partanex
