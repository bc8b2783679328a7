/*
 * Holds the fixed catalogue of part categories: for each one, its database table, its columns with
 * their units and ranking direction, its selectors and one ready-made SQL statement. Small builder
 * functions make the columns, table() assembles them, and makeCategories() then sorts each
 * category's columns by kind and flag group. categories() keeps the single finished list, which
 * the lookups by code and Category::index() search. The Category accessors read either the column
 * list itself or the presorted copies, so those copies must be filled before a category is handed
 * out.
 */
#include "category.h"

#include "storeerror.h"

#include <cmath>

namespace partanex {

using namespace Qt::StringLiterals;

namespace {

using K = ColumnKind;
using G = FlagGroup;
using enum Better;

Column name() { return {.name = NameColumn, .kind = K::Name, .title = u"Název"_s}; }
// The symbol becomes the title and the unit stays separate; Column::label() joins the two for
// display.
Column number(const QString &column, const QString &symbol, const QString &unit, Better better)
{
    return {.name = column, .kind = K::Number, .title = symbol, .unit = unit, .better = better};
}
// The help documents say it: the largest total supply between the rails,
// ±18 V written as 36 V.
Column supply()
{
    // Better::Neither because a supply voltage has no better direction, only a closer match.
    Column c = number(u"Napajeci_napeti"_s, u"Ucc"_s, u"V"_s, Better::Neither);
    c.totalSupply = true;
    return c;
}
Column description() { return {.name = DescriptionColumn, .kind = K::Description, .title = u"Popis"_s}; }
Column subType(const QString &column) { return {.name = column, .kind = K::SubType, .title = u"Typ"_s}; }
Column usage(const QString &column, const QString &title)
{
    return {.name = column, .kind = K::Flag, .title = title, .group = G::Usage};
}
// Flags carry their group so that pick() can separate them from the usage flags. The names must
// stay equal to the items in supplySelector(), which refers to the same two columns.
QList<Column> supplyFlags()
{
    return {{.name = u"Sym"_s, .kind = K::Flag, .title = u"Symetrické"_s, .group = G::Supply},
            {.name = u"Nesym"_s, .kind = K::Flag, .title = u"Nesymetrické"_s, .group = G::Supply}};
}

// No column is set, unlike in the transistor selectors: there the items are values of one column,
// here each item is itself the name of a flag column.
Selector supplySelector()
{
    return {.label = u"Napájení"_s, .items = {u"Sym"_s, u"Nesym"_s}};
}

// Each no-criteria statement compares one column with a value that is no
// real rating and not the not-given -10, so "Třídit" with no ticked row
// normally empties the list.
QList<Category> table()
{
    // The order of entries is what Category::index() reports, so BT is 0 and TA is 4. Where
    // supplyFlags() is appended, the list is spelled QList<Column>{...} because a bare braced list
    // cannot be an operand of +. Selector positions count from zero: initialIndex 4 in OA means
    // High_Zin, so reordering those items changes the initial choice.
    return {
        {.code = u"BT"_s,
         .table = u"Bipolarni_tranzistory"_s,
         .title = u"Bipolární tranzistory"_s,
         .columns = {name(),
                     number(u"Max_napeti_CE"_s, u"Uce max"_s, u"V"_s, Higher),
                     number(u"Tranzitni_kmitocet"_s, u"ft"_s, u"MHz"_s, Higher),
                     number(u"Max_proud_kolektorem"_s, u"Ic max"_s, u"A"_s, Higher),
                     number(u"Max_vykonova_ztrata"_s, u"P tot"_s, u"W"_s, Higher),
                     number(u"Proudovy_zes_cinitel"_s, u"Beta"_s, u"-"_s, Higher),
                     description(), subType(u"Polarita"_s)},
         .selectors = {{.label = u"Typ"_s, .items = {u"NPN"_s, u"PNP"_s}, .column = u"Polarita"_s}},
         .noCriteriaStatement = u"SELECT Nazev_soucastky FROM Bipolarni_tranzistory WHERE Max_napeti_CE = -99"_s},

        {.code = u"UT"_s,
         .table = u"Unipolarni_tranzistory"_s,
         .title = u"Unipolární tranzistory"_s,
         .columns = {name(),
                     number(u"Napeti_drain_source"_s, u"Uds"_s, u"V"_s, Higher),
                     number(u"Proud_Id"_s, u"Id"_s, u"A"_s, Higher),
                     number(u"Max_vykonova_ztrata"_s, u"Ptot"_s, u"W"_s, Higher),
                     description(), subType(u"Typ"_s)},
         .selectors = {{.label = u"Typ"_s, .items = {u"N-FET"_s, u"P-FET"_s, u"N-MOSFET"_s, u"P-MOSFET"_s},
                        .column = u"Typ"_s}},
         .noCriteriaStatement = u"SELECT Nazev_soucastky FROM Unipolarni_tranzistory WHERE Napeti_drain_source = 99999999"_s},

        {.code = u"OA"_s,
         .table = u"Operacni_zesilovace"_s,
         .title = u"Operační zesilovače"_s,
         // A supply voltage is the circuit's, so a substitute must take about
         // the same one: neither more nor less is better.
         .columns = QList<Column>{name(),
                                  number(u"Zesileni"_s, u"Au"_s, u"dB"_s, Higher),
                                  number(u"Sirka_pasma"_s, u"GBW"_s, u"MHz"_s, Higher),
                                  number(u"Rychlost_prebehu"_s, u"SR"_s, u"V/us"_s, Higher),
                                  supply(),
                                  number(u"Proudovy_odber"_s, u"Icc"_s, u"mA"_s, Lower),
                                  description(),
                                  usage(u"High_speed"_s, u"High Speed"_s), usage(u"High_Zin"_s, u"High Zin"_s),
                                  usage(u"Hi_accuracy"_s, u"Hi accuracy"_s), usage(u"Low_noise"_s, u"Low noise"_s),
                                  usage(u"Low_power"_s, u"Low power"_s), usage(u"Other"_s, u"Ostatní"_s)}
                     + supplyFlags(),
         .selectors = {{.label = u"Použití"_s,
                        .items = {u"High_speed"_s, u"Hi_accuracy"_s, u"Low_noise"_s, u"Low_power"_s, u"High_Zin"_s,
                                  u"Other"_s},
                        .initialIndex = 4},
                       supplySelector()},
         .noCriteriaStatement = u"SELECT Nazev_soucastky FROM Operacni_zesilovace WHERE Napajeci_napeti = 0"_s},

        {.code = u"CFOA"_s,
         .table = u"CFOA"_s,
         .title = u"CFOA"_s,
         // The inverting input is where the feedback current enters: the
         // closer it is to a short circuit, the better.
         .columns = QList<Column>{name(),
                                  number(u"Sirka_pasma"_s, u"BW"_s, u"MHz"_s, Higher),
                                  number(u"Rychlost_prebehu"_s, u"SR"_s, u"V/us"_s, Higher),
                                  supply(),
                                  number(u"Rin_neinv"_s, u"Rin+"_s, u"kOhm"_s, Higher),
                                  number(u"Rin_inv"_s, u"Rin-"_s, u"Ohm"_s, Lower),
                                  description()}
                     + supplyFlags(),
         .selectors = {supplySelector()},
         .noCriteriaStatement = u"SELECT Nazev_soucastky FROM CFOA WHERE Sirka_pasma = 0"_s},

        {.code = u"TA"_s,
         .table = u"Transadmitancni_zesilovace"_s,
         .title = u"OTA"_s,
         // An OTA's output is a current source: the higher its resistance,
         // the closer to an ideal one.
         .columns = QList<Column>{name(),
                                  number(u"Sirka_pasma"_s, u"GBW"_s, u"MHz"_s, Higher),
                                  number(u"Vstupni_odpor"_s, u"Rin"_s, u"kOhm"_s, Higher),
                                  number(u"Vystupni_odpor"_s, u"Rout"_s, u"MOhm"_s, Higher),
                                  number(u"Vystupni_proud"_s, u"Iout"_s, u"mA"_s, Higher),
                                  supply(),
                                  description()}
                     + supplyFlags(),
         .selectors = {supplySelector()},
         .noCriteriaStatement = u"SELECT Nazev_soucastky FROM Transadmitancni_zesilovace WHERE Napajeci_napeti = 0"_s},
    };
}

// Copies the columns into lists by kind and by flag group, keeping their table order within each
// list.
Category::Picked pick(const QList<Column> &columns)
{
    Category::Picked p;
    // One slot for each value from 0 to Flag. A kind numbered above Flag would index past the end,
    // so this size has to follow the enum.
    p.byKind.resize(int(ColumnKind::Flag) + 1);
    for (const Column &c : columns) {
        // A grouped flag is stored twice, under its kind and in its group. OA thus gets eight
        // entries under Flag, split into six usage flags and two supply flags.
        p.byKind[int(c.kind)].append(c);
        if (c.group == G::Usage)
            p.usageFlags.append(c);
        else if (c.group == G::Supply)
            p.supplyFlags.append(c);
    }
    return p;
}

QList<Category> makeCategories()
{
    QList<Category> all = table();
    // The loop needs a non-const reference to fill the list's own elements. The picked lists are
    // copies, so a later change to columns would not reach them.
    for (Category &c : all)
        c.picked = pick(c.columns);
    return all;
}

} // namespace

// Only numeric columns get a unit: "Uce max" with "V" gives "Uce max[V]", while the name column
// stays "Název".
QString Column::label() const
{
    return kind == ColumnKind::Number ? title + u'[' + unit + u']' : title;
}

// NaN needs its own test because it compares unequal to everything and would otherwise pass as
// given. The marker is matched exactly, so zero and other negative values count as given.
bool Column::isGiven(double stored) const
{
    return !std::isnan(stored) && stored != NotGivenValue;
}

// Accepts a raw database value. Text that does not parse as a number counts as not given; the rest
// goes through the double overload.
bool Column::isGiven(const QVariant &stored) const
{
    // Null has to be caught before the conversion, which could turn it into 0, and 0 counts as a
    // given value.
    if (!stored.isValid() || stored.isNull())
        return false;
    bool number = false;
    const double value = stored.toDouble(&number);
    return number && isGiven(value);
}

// The list is built on the first call and stays constant until program exit, so pointers and
// references into it can be kept. C++ makes the initialisation of a local static thread-safe.
const QList<Category> &categories()
{
    static const QList<Category> all = makeCategories();
    return all;
}

// The code must match exactly, including case: "BT" is found, "bt" gives nullptr.
const Category *findCategory(const QString &code)
{
    for (const Category &c : categories()) {
        if (c.code == code)
            return &c;
    }
    return nullptr;
}

// For callers that cannot go on without the category: an unknown code throws StoreError instead of
// returning null.
const Category &category(const QString &code)
{
    if (const Category *c = findCategory(code))
        return *c;
    throw StoreError(QStringLiteral("Kategorie „%1“ neexistuje.").arg(code));
}

// Compares codes, not addresses, so it also works on a copy of a category. Gives -1 when the code
// is not in the list.
int Category::index() const
{
    const QList<Category> &all = categories();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].code == code)
            return i;
    }
    return -1;
}

int Category::nameIndex() const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].kind == ColumnKind::Name)
            return i;
    }
    return -1;
}

// A category that did not go through makeCategories() has no slots, and indexing them would be out
// of range, so it gets the empty fallback list. The result is a reference into this category and
// must not outlive it.
const QList<Column> &Category::columnsOf(ColumnKind kind) const
{
    return picked.byKind.isEmpty() ? picked.none : picked.byKind[int(kind)];
}

const QList<Column> &Category::flagColumns(FlagGroup group) const
{
    switch (group) {
    case FlagGroup::Usage:
        return picked.usageFlags;
    case FlagGroup::Supply:
        return picked.supplyFlags;
    case FlagGroup::None:
        break;
    }
    // FlagGroup::None ends here too; a reference must be returned, so the fallback is a stored
    // list, not a temporary.
    return picked.none;
}

// Null for categories without a subtype, such as OA and CFOA, so callers must check. If there were
// several subtype columns, the first would win.
const Column *Category::subTypeColumn() const
{
    const QList<Column> &subTypes = columnsOf(ColumnKind::SubType);
    return subTypes.isEmpty() ? nullptr : &subTypes.first();
}

// Searches database names regardless of case, not titles: "sym" finds Sym, but "Ucc" finds nothing
// because that column is named Napajeci_napeti.
const Column *Category::column(const QString &columnName) const
{
    for (const Column &c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

// Names come in the order of columns, so position i in the result belongs to columns[i].
QStringList Category::columnNames() const
{
    QStringList names;
    for (const Column &c : columns)
        names.append(c.name);
    return names;
}

} // namespace partanex
