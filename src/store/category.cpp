#include "category.h"

#include <stdexcept>

namespace partanex {

namespace {

using K = ColumnKind;
using G = FlagGroup;
using C = Check;

Column name() { return {NameColumn, K::Name, QStringLiteral("Název:")}; }
Column number(const char *column, const char *caption, int step = 1)
{
    return {QString::fromUtf8(column), K::Number, QString::fromUtf8(caption), G::None, step};
}
Column description() { return {DescriptionColumn, K::Description, QStringLiteral("Popis:")}; }
Column subType(const char *column) { return {QString::fromUtf8(column), K::SubType, QStringLiteral("Typ:")}; }
Column flag(const char *column, const char *caption, FlagGroup group)
{
    return {QString::fromUtf8(column), K::Flag, QString::fromUtf8(caption), group};
}

QList<Column> supplyFlags()
{
    return {flag("Sym", "Symetrické", G::Supply), flag("Nesym", "Nesymetrické", G::Supply)};
}

Selector supplySelector(const QString &code)
{
    return {QStringLiteral("ComboBox1") + code, QStringLiteral("Napájení:"),
            {QStringLiteral("Sym"), QStringLiteral("Nesym")}, 0, {}};
}

QList<Category> makeCategories()
{
    const KonecRule keepAll{};
    const KonecRule clearThenHide{true, true, false, false};
    const KonecRule hideThenClear{true, true, false, true};
    const KonecRule clearWithUsageThenHide{true, true, true, false};

    QList<Category> all;

    all.append(Category{
        QStringLiteral("BT"), QStringLiteral("Bipolarni_tranzistory"),
        QStringLiteral("Bipolární tranzistory"),
        {name(), number("Max_napeti_CE", "Uce max[V]:"), number("Tranzitni_kmitocet", "ft[MHz]:", 10),
         number("Max_proud_kolektorem", "Ic max[A]:"), number("Max_vykonova_ztrata", "P tot[W]:"),
         number("Proudovy_zes_cinitel", "Beta[-]:", 10), description(), subType("Polarita")},
        {{QStringLiteral("ComboBox1BT"), QStringLiteral("Typ:"),
          {QStringLiteral("NPN"), QStringLiteral("PNP")}, 0, QStringLiteral("Polarita")}},
        QStringLiteral("SELECT Nazev_soucastky FROM Bipolarni_tranzistory WHERE Max_napeti_CE = -99"),
        QStringLiteral("btnPridatBT"), QStringLiteral("Přidat "),
        true, true,
        QStringLiteral("/Datasheety/Bipolární tranzistory/"), QStringLiteral("/Help/BT.pdf"),
        QStringLiteral("Bipolární tranzistory"),
        {QStringLiteral("frmPridejBT"), QStringLiteral("ComboBox1PridejBT"), {C::Name, C::Duplicate},
         keepAll, {190, 414}},
        {QStringLiteral("frmZmenitBT"), QStringLiteral("ComboBox1ZmenBT"), QStringLiteral("btnZmenBT"),
         {}, clearThenHide, {191, 413}}});

    all.append(Category{
        QStringLiteral("UT"), QStringLiteral("Unipolarni_tranzistory"),
        QStringLiteral("Unipolární tranzistory"),
        {name(), number("Napeti_drain_source", "Uds[V]:"), number("Proud_Id", "Id[A]:", 10),
         number("Max_vykonova_ztrata", "Ptot[W]:"), description(), subType("Typ")},
        {{QStringLiteral("ComboBox1UT"), QStringLiteral("Typ:"),
          {QStringLiteral("N-FET"), QStringLiteral("P-FET"), QStringLiteral("N-MOSFET"),
           QStringLiteral("P-MOSFET")},
          0, QStringLiteral("Typ")}},
        QStringLiteral("SELECT Nazev_soucastky FROM Unipolarni_tranzistory WHERE Napeti_drain_source = 99999999"),
        QStringLiteral("btnPridejUT"), QStringLiteral("Přidat"),
        false, false,
        QStringLiteral("/Datasheety/Unipolární tranzistory/"), QStringLiteral("/Help/UT.pdf"),
        QStringLiteral("Unipolární tranzistory"),
        {QStringLiteral("frmPridejUT"), QStringLiteral("ComboBox1PridejUT"), {C::Name, C::Duplicate},
         clearThenHide, {184, 360}},
        {QStringLiteral("Form2"), QStringLiteral("ComboBox1ZmenUT"), QStringLiteral("btnPridejUT"),
         {C::Name}, clearThenHide, {186, 359}}});

    all.append(Category{
        QStringLiteral("OA"), QStringLiteral("Operacni_zesilovace"),
        QStringLiteral("Operační zesilovače"),
        {name(), number("Zesileni", "Au[dB]:", 10), number("Sirka_pasma", "GBW[MHz]:", 10),
         number("Rychlost_prebehu", "SR[V/us]:", 10), number("Napajeci_napeti", "Ucc[V]:"),
         number("Proudovy_odber", "Icc[mA]:", 10), description(),
         flag("High_speed", "High Speed", G::Usage), flag("High_Zin", "High Zin", G::Usage),
         flag("Hi_accuracy", "Hi accuracy", G::Usage), flag("Low_noise", "Low noise", G::Usage),
         flag("Low_power", "Low power", G::Usage), flag("Other", "Ostatní", G::Usage),
         flag("Sym", "Symetrické", G::Supply), flag("Nesym", "Nesymetrické", G::Supply)},
        {{QStringLiteral("ComboBox1OA"), QStringLiteral("Použití:"),
          {QStringLiteral("High_speed"), QStringLiteral("Hi_accuracy"), QStringLiteral("Low_noise"),
           QStringLiteral("Low_power"), QStringLiteral("High_Zin"), QStringLiteral("Other")},
          4, {}},
         {QStringLiteral("ComboBox2OA"), QStringLiteral("Napájení:"),
          {QStringLiteral("Sym"), QStringLiteral("Nesym")}, 0, {}}},
        QStringLiteral("SELECT Nazev_soucastky FROM Operacni_zesilovace WHERE Napajeci_napeti = 0"),
        QStringLiteral("btnPridejOA"), QStringLiteral("Přidat"),
        false, false,
        QStringLiteral("/Datasheety/Operační zesilovače/"), QStringLiteral("/Help/OA.pdf"),
        QStringLiteral("Operační zesilovače"),
        {QStringLiteral("frmPridejOA"), {}, {C::Name, C::Duplicate, C::Usage, C::Supply},
         clearWithUsageThenHide, {188, 570}},
        {QStringLiteral("frmZmenitOA"), {}, QStringLiteral("btnPridejOA"),
         {C::Name, C::Usage, C::Supply}, keepAll, {189, 570}}});

    QList<Column> cfoa{name(), number("Sirka_pasma", "BW[MHz]:", 10), number("Rychlost_prebehu", "SR[V/us]:", 10),
                       number("Napajeci_napeti", "Ucc[V]:"), number("Rin_neinv", "Rin+[kOhm]:", 10),
                       number("Rin_inv", "Rin-[Ohm]:"), description()};
    cfoa.append(supplyFlags());
    all.append(Category{
        QStringLiteral("CFOA"), QStringLiteral("CFOA"), QStringLiteral("CFOA"), cfoa,
        {supplySelector(QStringLiteral("CFOA"))},
        QStringLiteral("SELECT Nazev_soucastky FROM CFOA WHERE Sirka_pasma = 0"),
        QStringLiteral("btnPridejCFOA"), QStringLiteral("Přidat"),
        false, false,
        QStringLiteral("/Datasheety/CFOA/"), QStringLiteral("/Help/CFOA.pdf"), QStringLiteral("CFOA"),
        {QStringLiteral("frmPridejCFOA"), {}, {C::Name, C::Supply, C::Duplicate}, hideThenClear, {190, 453}},
        {QStringLiteral("frmZmenitCFOA"), {}, QStringLiteral("btnPridejCFOA"), {C::Name, C::Supply},
         hideThenClear, {189, 453}}});

    QList<Column> ta{name(), number("Sirka_pasma", "GBW[MHz]:", 10), number("Vstupni_odpor", "Rin[kOhm]:"),
                     number("Vystupni_odpor", "Rout[MOhm]:"), number("Vystupni_proud", "Iout[mA]:"),
                     number("Napajeci_napeti", "Ucc[V]:"), description()};
    ta.append(supplyFlags());
    all.append(Category{
        QStringLiteral("TA"), QStringLiteral("Transadmitancni_zesilovace"), QStringLiteral("OTA"), ta,
        {supplySelector(QStringLiteral("TA"))},
        QStringLiteral("SELECT Nazev_soucastky FROM Transadmitancni_zesilovace WHERE Napajeci_napeti = 0"),
        QStringLiteral("btnPridejTA"), QStringLiteral("Přidat"),
        false, false,
        QStringLiteral("/Datasheety/OTA/"), QStringLiteral("/Help/OTA.pdf"),
        QStringLiteral("Transadmitanční zesilovače"),
        {QStringLiteral("frmPridejTA"), {}, {C::Name, C::Duplicate, C::Supply}, hideThenClear, {191, 452}},
        {QStringLiteral("frmZmenitTA"), {}, QStringLiteral("btnPridejTA"), {C::Name, C::Supply},
         hideThenClear, {190, 453}}});

    return all;
}

} // namespace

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

QList<Column> Category::columnsOf(ColumnKind kind) const
{
    QList<Column> result;
    for (const Column &c : columns) {
        if (c.kind == kind)
            result.append(c);
    }
    return result;
}

QList<Column> Category::flagColumns(FlagGroup group) const
{
    QList<Column> result;
    for (const Column &c : columns) {
        if (c.kind == ColumnKind::Flag && c.group == group)
            result.append(c);
    }
    return result;
}

const Column *Category::subTypeColumn() const
{
    for (const Column &c : columns) {
        if (c.kind == ColumnKind::SubType)
            return &c;
    }
    return nullptr;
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
