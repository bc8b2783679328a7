#include "category.h"

#include <stdexcept>

namespace partanex {

using namespace Qt::StringLiterals;

namespace {

using K = ColumnKind;
using G = FlagGroup;
using C = Check;
using enum Better;

Column name() { return {.name = NameColumn, .kind = K::Name, .caption = u"Název:"_s}; }
Column number(const QString &column, const QString &caption, Better better, int spinStep = 1)
{
    return {.name = column, .kind = K::Number, .caption = caption, .spinStep = spinStep, .better = better};
}
Column description() { return {.name = DescriptionColumn, .kind = K::Description, .caption = u"Popis:"_s}; }
Column subType(const QString &column) { return {.name = column, .kind = K::SubType, .caption = u"Typ:"_s}; }
Column usage(const QString &column, const QString &caption)
{
    return {.name = column, .kind = K::Flag, .caption = caption, .group = G::Usage};
}
QList<Column> supplyFlags()
{
    return {{.name = u"Sym"_s, .kind = K::Flag, .caption = u"Symetrické"_s, .group = G::Supply},
            {.name = u"Nesym"_s, .kind = K::Flag, .caption = u"Nesymetrické"_s, .group = G::Supply}};
}

Selector supplySelector(const QString &objectName)
{
    return {.objectName = objectName, .caption = u"Napájení:"_s, .items = {u"Sym"_s, u"Nesym"_s}};
}

// The add dialog's save button is named after the family; the change
// dialogs' names are irregular and stand in the table.
DialogDescriptor addDialog(const QString &code, QList<Check> checks, KonecRule konec, QSize clientSize,
                     const QString &comboName = {})
{
    return {.objectName = u"frmPridej"_s + code, .saveButtonName = u"btnPridej"_s + code, .comboName = comboName,
            .checks = std::move(checks), .konec = konec, .clientSize = clientSize};
}

constexpr KonecRule KeepAll{};
constexpr KonecRule ClearThenHide{.clearEdits = true, .clearMemo = true};
constexpr KonecRule ClearWithUsageThenHide{.clearEdits = true, .clearMemo = true, .clearUsageFlags = true};
constexpr KonecRule HideThenClear{.clearEdits = true, .clearMemo = true, .hideFirst = true};

// Each no-criteria statement compares one column with a value that is no
// real rating and not the not-given -10, so "Třídit" with no ticked row
// normally empties the list.
QList<Category> table()
{
    return {
        {.code = u"BT"_s,
         .table = u"Bipolarni_tranzistory"_s,
         .tabCaption = u"Bipolární tranzistory"_s,
         .columns = {name(),
                     number(u"Max_napeti_CE"_s, u"Uce max[V]:"_s, Higher),
                     number(u"Tranzitni_kmitocet"_s, u"ft[MHz]:"_s, Higher, 10),
                     number(u"Max_proud_kolektorem"_s, u"Ic max[A]:"_s, Higher),
                     number(u"Max_vykonova_ztrata"_s, u"P tot[W]:"_s, Higher),
                     number(u"Proudovy_zes_cinitel"_s, u"Beta[-]:"_s, Higher, 10),
                     description(), subType(u"Polarita"_s)},
         .selectors = {{.objectName = u"ComboBox1BT"_s, .caption = u"Typ:"_s, .items = {u"NPN"_s, u"PNP"_s},
                        .column = u"Polarita"_s}},
         .noCriteriaStatement = u"SELECT Nazev_soucastky FROM Bipolarni_tranzistory WHERE Max_napeti_CE = -99"_s,
         .addButtonName = u"btnPridatBT"_s,
         .addButtonCaption = u"Přidat "_s,
         .refillWhenDeleteDeclined = true,
         .memoWantsTab = true,
         .datasheetFolder = u"/Datasheety/Bipolární tranzistory/"_s,
         .helpDocument = u"/Help/BT.pdf"_s,
         .helpMenuCaption = u"Bipolární tranzistory"_s,
         .addDialog = addDialog(u"BT"_s, {C::Name, C::Duplicate}, KeepAll, {190, 414}, u"ComboBox1PridejBT"_s),
         .changeDialog = {.objectName = u"frmZmenitBT"_s, .saveButtonName = u"btnZmenBT"_s,
                          .comboName = u"ComboBox1ZmenBT"_s, .checks = {}, .konec = ClearThenHide,
                          .clientSize = {191, 413}}},

        {.code = u"UT"_s,
         .table = u"Unipolarni_tranzistory"_s,
         .tabCaption = u"Unipolární tranzistory"_s,
         .columns = {name(),
                     number(u"Napeti_drain_source"_s, u"Uds[V]:"_s, Higher),
                     number(u"Proud_Id"_s, u"Id[A]:"_s, Higher, 10),
                     number(u"Max_vykonova_ztrata"_s, u"Ptot[W]:"_s, Higher),
                     description(), subType(u"Typ"_s)},
         .selectors = {{.objectName = u"ComboBox1UT"_s, .caption = u"Typ:"_s,
                        .items = {u"N-FET"_s, u"P-FET"_s, u"N-MOSFET"_s, u"P-MOSFET"_s}, .column = u"Typ"_s}},
         .noCriteriaStatement = u"SELECT Nazev_soucastky FROM Unipolarni_tranzistory WHERE Napeti_drain_source = 99999999"_s,
         .addButtonName = u"btnPridejUT"_s,
         .addButtonCaption = u"Přidat"_s,
         .datasheetFolder = u"/Datasheety/Unipolární tranzistory/"_s,
         .helpDocument = u"/Help/UT.pdf"_s,
         .helpMenuCaption = u"Unipolární tranzistory"_s,
         .addDialog = addDialog(u"UT"_s, {C::Name, C::Duplicate}, ClearThenHide, {184, 360}, u"ComboBox1PridejUT"_s),
         .changeDialog = {.objectName = u"Form2"_s, .saveButtonName = u"btnPridejUT"_s,
                          .comboName = u"ComboBox1ZmenUT"_s, .checks = {C::Name}, .konec = ClearThenHide,
                          .clientSize = {186, 359}}},

        {.code = u"OA"_s,
         .table = u"Operacni_zesilovace"_s,
         .tabCaption = u"Operační zesilovače"_s,
         // A supply voltage is the circuit's, so a substitute must take about
         // the same one: neither more nor less is better.
         .columns = QList<Column>{name(),
                                  number(u"Zesileni"_s, u"Au[dB]:"_s, Higher, 10),
                                  number(u"Sirka_pasma"_s, u"GBW[MHz]:"_s, Higher, 10),
                                  number(u"Rychlost_prebehu"_s, u"SR[V/us]:"_s, Higher, 10),
                                  number(u"Napajeci_napeti"_s, u"Ucc[V]:"_s, Neither),
                                  number(u"Proudovy_odber"_s, u"Icc[mA]:"_s, Lower, 10),
                                  description(),
                                  usage(u"High_speed"_s, u"High Speed"_s), usage(u"High_Zin"_s, u"High Zin"_s),
                                  usage(u"Hi_accuracy"_s, u"Hi accuracy"_s), usage(u"Low_noise"_s, u"Low noise"_s),
                                  usage(u"Low_power"_s, u"Low power"_s), usage(u"Other"_s, u"Ostatní"_s)}
                     + supplyFlags(),
         .selectors = {{.objectName = u"ComboBox1OA"_s, .caption = u"Použití:"_s,
                        .items = {u"High_speed"_s, u"Hi_accuracy"_s, u"Low_noise"_s, u"Low_power"_s, u"High_Zin"_s,
                                  u"Other"_s},
                        .initialIndex = 4},
                       supplySelector(u"ComboBox2OA"_s)},
         .noCriteriaStatement = u"SELECT Nazev_soucastky FROM Operacni_zesilovace WHERE Napajeci_napeti = 0"_s,
         .addButtonName = u"btnPridejOA"_s,
         .addButtonCaption = u"Přidat"_s,
         .datasheetFolder = u"/Datasheety/Operační zesilovače/"_s,
         .helpDocument = u"/Help/OA.pdf"_s,
         .helpMenuCaption = u"Operační zesilovače"_s,
         .addDialog = addDialog(u"OA"_s, {C::Name, C::Duplicate, C::Usage, C::Supply}, ClearWithUsageThenHide,
                                {188, 570}),
         .changeDialog = {.objectName = u"frmZmenitOA"_s, .saveButtonName = u"btnPridejOA"_s,
                          .checks = {C::Name, C::Usage, C::Supply}, .konec = KeepAll, .clientSize = {189, 570}}},

        {.code = u"CFOA"_s,
         .table = u"CFOA"_s,
         .tabCaption = u"CFOA"_s,
         // The inverting input is where the feedback current enters: the
         // closer it is to a short circuit, the better.
         .columns = QList<Column>{name(),
                                  number(u"Sirka_pasma"_s, u"BW[MHz]:"_s, Higher, 10),
                                  number(u"Rychlost_prebehu"_s, u"SR[V/us]:"_s, Higher, 10),
                                  number(u"Napajeci_napeti"_s, u"Ucc[V]:"_s, Neither),
                                  number(u"Rin_neinv"_s, u"Rin+[kOhm]:"_s, Higher, 10),
                                  number(u"Rin_inv"_s, u"Rin-[Ohm]:"_s, Lower),
                                  description()}
                     + supplyFlags(),
         .selectors = {supplySelector(u"ComboBox1CFOA"_s)},
         .noCriteriaStatement = u"SELECT Nazev_soucastky FROM CFOA WHERE Sirka_pasma = 0"_s,
         .addButtonName = u"btnPridejCFOA"_s,
         .addButtonCaption = u"Přidat"_s,
         .datasheetFolder = u"/Datasheety/CFOA/"_s,
         .helpDocument = u"/Help/CFOA.pdf"_s,
         .helpMenuCaption = u"CFOA"_s,
         .addDialog = addDialog(u"CFOA"_s, {C::Name, C::Supply, C::Duplicate}, HideThenClear, {190, 453}),
         .changeDialog = {.objectName = u"frmZmenitCFOA"_s, .saveButtonName = u"btnPridejCFOA"_s,
                          .checks = {C::Name, C::Supply}, .konec = HideThenClear, .clientSize = {189, 453}}},

        {.code = u"TA"_s,
         .table = u"Transadmitancni_zesilovace"_s,
         .tabCaption = u"OTA"_s,
         // An OTA's output is a current source: the higher its resistance,
         // the closer to an ideal one.
         .columns = QList<Column>{name(),
                                  number(u"Sirka_pasma"_s, u"GBW[MHz]:"_s, Higher, 10),
                                  number(u"Vstupni_odpor"_s, u"Rin[kOhm]:"_s, Higher),
                                  number(u"Vystupni_odpor"_s, u"Rout[MOhm]:"_s, Higher),
                                  number(u"Vystupni_proud"_s, u"Iout[mA]:"_s, Higher),
                                  number(u"Napajeci_napeti"_s, u"Ucc[V]:"_s, Neither),
                                  description()}
                     + supplyFlags(),
         .selectors = {supplySelector(u"ComboBox1TA"_s)},
         .noCriteriaStatement = u"SELECT Nazev_soucastky FROM Transadmitancni_zesilovace WHERE Napajeci_napeti = 0"_s,
         .addButtonName = u"btnPridejTA"_s,
         .addButtonCaption = u"Přidat"_s,
         .datasheetFolder = u"/Datasheety/OTA/"_s,
         .helpDocument = u"/Help/OTA.pdf"_s,
         .helpMenuCaption = u"Transadmitanční zesilovače"_s,
         .addDialog = addDialog(u"TA"_s, {C::Name, C::Duplicate, C::Supply}, HideThenClear, {191, 452}),
         .changeDialog = {.objectName = u"frmZmenitTA"_s, .saveButtonName = u"btnPridejTA"_s,
                          .checks = {C::Name, C::Supply}, .konec = HideThenClear, .clientSize = {190, 453}}},
    };
}

Category::Picked pick(const QList<Column> &columns)
{
    Category::Picked p;
    p.byKind.resize(int(ColumnKind::Flag) + 1);
    for (const Column &c : columns) {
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
    for (Category &c : all)
        c.picked = pick(c.columns);
    return all;
}

} // namespace

namespace {

QString withoutColon(const QString &caption)
{
    return caption.endsWith(u':') ? caption.chopped(1) : caption;
}

} // namespace

QString Column::label() const
{
    return withoutColon(caption);
}

QString Column::symbol() const
{
    const qsizetype bracket = caption.indexOf(u'[');
    return (bracket >= 0 ? caption.left(bracket) : label()).trimmed();
}

QString Column::unit() const
{
    const qsizetype open = caption.indexOf(u'[');
    const qsizetype close = caption.indexOf(u']', open);
    if (open < 0 || close < 0)
        return {};
    return caption.mid(open + 1, close - open - 1);
}

QString Selector::label() const
{
    return withoutColon(caption);
}

const QList<Category> &categories()
{
    static const QList<Category> all = makeCategories();
    return all;
}

const Category &category(const QString &code)
{
    for (const Category &c : categories()) {
        if (c.code == code)
            return c;
    }
    throw std::invalid_argument("unknown category code");
}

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
    return picked.none;
}

const Column *Category::subTypeColumn() const
{
    const QList<Column> &subTypes = columnsOf(ColumnKind::SubType);
    return subTypes.isEmpty() ? nullptr : &subTypes.first();
}

const Column *Category::column(const QString &columnName) const
{
    for (const Column &c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QStringList Category::columnNames() const
{
    QStringList names;
    for (const Column &c : columns)
        names.append(c.name);
    return names;
}

} // namespace partanex
