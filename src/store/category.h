#pragma once

#include <QList>
#include <QVariant>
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
    // What the column holds, in Czech: a number's symbol ("Uce max"), a
    // flag's property ("High Speed"), "Název", "Popis", "Typ".
    QString title{};
    QString unit{};        // a number's unit: "V", "MHz", "-"
    FlagGroup group = FlagGroup::None;
    Better better = Better::Neither;  // numbers only
    // A supply voltage, stored as the largest total span between the rails:
    // a symmetric ±18 V is 36.
    bool totalSupply = false;

    // The parameter as a message or a header names it: "Uce max[V]" for a
    // number, the title for any other column.
    QString label() const;

    // Whether a stored number of this column is a value. The one place that
    // decides it, for every reader that draws, spans, ranks or sorts values:
    // NULL (NaN where a reader holds numbers) is none, and neither is the
    // marker the dialogs store for an empty box, -10.
    bool isGiven(double stored) const;
    bool isGiven(const QVariant &stored) const;
    // The parameter's symbol alone: "Uce max".
    const QString &symbol() const { return title; }
};

// One dimension of a category's sub-types, as the main window's selectors
// choose it. A value selector compares `column` with the chosen item; a flag
// selector (empty `column`) names the flag column to test for "a" by its
// chosen item.
struct Selector {
    QString label{};       // "Typ", "Použití", "Napájení"
    QStringList items{};
    int initialIndex = 0;  // the item chosen when the program starts
    QString column{};

    bool isFlagSelector() const { return column.isEmpty(); }
};

// What a category is as data: its table, its columns with their units and
// better sides, and its sub-types. Every window, statement, import and tool
// reads this; how the original's forms lay a category out (object names,
// captions, geometry, the dialogs' differences) is a description of its own
// that only those forms read.
struct Category {
    QString code{};             // BT, UT, OA, CFOA, TA
    QString table{};            // table name, also the alias name
    QString title{};            // the category's name for the user: "Bipolární tranzistory"
    QList<Column> columns{};    // in insert order
    QList<Selector> selectors{};
    QString noCriteriaStatement{};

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
// The category of a code; throws StoreError for a code that names none.
const Category &category(const QString &code);
// The same without throwing: nullptr for an unknown code.
const Category *findCategory(const QString &code);

inline constexpr double NotGivenValue = -10;
inline const QString FlagSet = QStringLiteral("a");
inline const QString FlagClear = QStringLiteral(" ");
inline constexpr int DescriptionMaxLength = 255;
inline const QString NameColumn = QStringLiteral("Nazev_soucastky");
inline const QString DescriptionColumn = QStringLiteral("Popis");

} // namespace partanex
