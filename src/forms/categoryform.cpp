/*
 * Keeps one fixed table of window names, captions, sizes and dialog rules, and hands out the entry
 * that belongs to a category. form() builds the table on its first call and picks the entry by the
 * category's index, so the position in the table is the only link between the two. The helpers
 * above the table fill in what repeats between entries, while caption() and duplicateMessage()
 * compose their texts on each call.
 */
#include "categoryform.h"

namespace partanex {

using namespace Qt::StringLiterals;

namespace {

using C = Check;

// The add dialog's save button is named after the family; the change
// dialogs' names are irregular and stand in the table.
DialogDescriptor addDialog(const QString &code, QList<Check> checks, KonecRule konec, QSize clientSize,
                           const QString &comboName = {})
{
    // The code "BT" gives frmPridejBT and btnPridejBT. A dialog without a sub-type combo leaves
    // comboName empty. The designated initializers must keep the order in which DialogDescriptor
    // declares its fields.
    return {.objectName = u"frmPridej"_s + code, .saveButtonName = u"btnPridej"_s + code, .comboName = comboName,
            .checks = std::move(checks), .konec = konec, .clientSize = clientSize};
}

// The object name is passed whole because its number follows the selector's place: supply comes
// second for OA (ComboBox2OA) but first for CFOA and TA.
SelectorForm supplySelector(const QString &objectName)
{
    return {.objectName = objectName, .caption = u"Napájení:"_s};
}

// All flags stay false, so nothing is emptied and the texts are still there after "Konec".
constexpr KonecRule KeepAll{};
constexpr KonecRule ClearThenHide{.clearEdits = true, .clearMemo = true};
// For the OA add dialog, whose usage flags would otherwise stay ticked after "Konec".
constexpr KonecRule ClearWithUsageThenHide{.clearEdits = true, .clearMemo = true, .clearUsageFlags = true};
// Empties the same fields as ClearThenHide; only the order differs, with the dialog hidden before
// its boxes go blank.
constexpr KonecRule HideThenClear{.clearEdits = true, .clearMemo = true, .hideFirst = true};

// In tab order, as categories() lists them.
QList<CategoryForm> table()
{
    // form() looks entries up by position, so a category added or moved in categories() needs the
    // same change here. Fields left out keep the defaults of CategoryForm. The order inside checks
    // counts too: the CFOA add dialog tests the supply before the duplicate, the TA one after it.
    // In spinSteps, {1, 10, 1} makes the second filter row step by 10, and a row past the end of
    // the list steps by 1.
    return {
        {.tabCaption = u"Bipolární tranzistory"_s,
         .selectors = {{.objectName = u"ComboBox1BT"_s, .caption = u"Typ:"_s}},
         .spinSteps = {1, 10, 1, 1, 10},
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

        {.tabCaption = u"Unipolární tranzistory"_s,
         .selectors = {{.objectName = u"ComboBox1UT"_s, .caption = u"Typ:"_s}},
         .spinSteps = {1, 10, 1},
         .addButtonName = u"btnPridejUT"_s,
         .addButtonCaption = u"Přidat"_s,
         .datasheetFolder = u"/Datasheety/Unipolární tranzistory/"_s,
         .helpDocument = u"/Help/UT.pdf"_s,
         .helpMenuCaption = u"Unipolární tranzistory"_s,
         .addDialog = addDialog(u"UT"_s, {C::Name, C::Duplicate}, ClearThenHide, {184, 360}, u"ComboBox1PridejUT"_s),
         .changeDialog = {.objectName = u"Form2"_s, .saveButtonName = u"btnPridejUT"_s,
                          .comboName = u"ComboBox1ZmenUT"_s, .checks = {C::Name}, .konec = ClearThenHide,
                          .clientSize = {186, 359}}},

        {.tabCaption = u"Operační zesilovače"_s,
         .selectors = {{.objectName = u"ComboBox1OA"_s, .caption = u"Použití:"_s}, supplySelector(u"ComboBox2OA"_s)},
         .spinSteps = {10, 10, 10, 1, 10},
         .addButtonName = u"btnPridejOA"_s,
         .addButtonCaption = u"Přidat"_s,
         .datasheetFolder = u"/Datasheety/Operační zesilovače/"_s,
         .helpDocument = u"/Help/OA.pdf"_s,
         .helpMenuCaption = u"Operační zesilovače"_s,
         .addDialog = addDialog(u"OA"_s, {C::Name, C::Duplicate, C::Usage, C::Supply}, ClearWithUsageThenHide,
                                {188, 570}),
         .changeDialog = {.objectName = u"frmZmenitOA"_s, .saveButtonName = u"btnPridejOA"_s,
                          .checks = {C::Name, C::Usage, C::Supply}, .konec = KeepAll, .clientSize = {189, 570}}},

        {.tabCaption = u"CFOA"_s,
         .selectors = {supplySelector(u"ComboBox1CFOA"_s)},
         .spinSteps = {10, 10, 1, 10, 1},
         .addButtonName = u"btnPridejCFOA"_s,
         .addButtonCaption = u"Přidat"_s,
         .datasheetFolder = u"/Datasheety/CFOA/"_s,
         .helpDocument = u"/Help/CFOA.pdf"_s,
         .helpMenuCaption = u"CFOA"_s,
         .addDialog = addDialog(u"CFOA"_s, {C::Name, C::Supply, C::Duplicate}, HideThenClear, {190, 453}),
         .changeDialog = {.objectName = u"frmZmenitCFOA"_s, .saveButtonName = u"btnPridejCFOA"_s,
                          .checks = {C::Name, C::Supply}, .konec = HideThenClear, .clientSize = {189, 453}}},

        {.tabCaption = u"OTA"_s,
         .selectors = {supplySelector(u"ComboBox1TA"_s)},
         .spinSteps = {10, 1, 1, 1, 1},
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

} // namespace

QString CategoryForm::caption(const Column &column)
{
    // A flag takes its title directly and skips label(); every other kind goes through label() and
    // gets the colon.
    return column.kind == ColumnKind::Flag ? column.title : column.label() + u':';
}

const CategoryForm &form(const Category &c)
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and callers may hold on to it.
    static const QList<CategoryForm> all = table();
    // There is no fallback entry: the index must lie within the table, which at() merely asserts
    // in debug builds.
    return all.at(c.index());
}

QString duplicateMessage(const QString &storedName)
{
    // Joined with + and not with arg(), so a percent sign in a part's name stays as it is. The
    // spaces around the name belong to the two literals.
    return QStringLiteral("Součástka ") + storedName + QStringLiteral(" je již v databázi obsažena");
}

} // namespace partanex
