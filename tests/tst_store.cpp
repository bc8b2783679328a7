/*
 * Checks the store layer without windows: how typed text becomes numbers, how a category and a
 * selection become SQL, and what that SQL does to a real catalogue. Tests that need a database
 * build their own TestCatalogue, open a Catalogue on its config, write through one of the two and
 * often read back through the other, so they share no rows. The last tests go below Catalogue and
 * call the nativeread functions on a connection directly. The run may be on SQLite or PostgreSQL;
 * where the engines differ, a test branches or skips on isPostgreSQL().
 */
#include "catalogue.h"
#include "namelist.h"
#include "nativeread.h"
#include "schema.h"
#include "statements.h"
#include "storeerror.h"
#include "testcatalogue.h"
#include "numberreader.h"
#include "values.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <exception>
#include <stdexcept>

// Lets an exception_ptr travel in a QVariant, which QTest's data columns and QFETCH need. It has
// to stand at global scope, before the first addColumn that names the type.
Q_DECLARE_METATYPE(std::exception_ptr)

using namespace partanex;
using partanex::test::TestCatalogue;

// Needed for the Statement column of refreshReadsWhatTheEngineSelects_data. The name is fully
// qualified because the macro specialises a template outside the partanex namespace.
Q_DECLARE_METATYPE(partanex::Statement)

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order they are declared here. A slot ending in _data
    // is not a test: it is called first to fill the table for the slot of the same name without
    // the suffix, so both names must be changed together.
    void descriptors();
    void errorBoxSpeaksCzech_data();
    void errorBoxSpeaksCzech();
    void defaultListStatements_data();
    void defaultListStatements();
    void filterStatement();
    void numbers_data();
    void numbers();
    void storedNumberText_data();
    void storedNumberText();

    void listsFollowSubTypeAndFlags_data();
    void listsFollowSubTypeAndFlags();
    void namesAreExactAndBound();
    void sameNameInTwoCategories();
    void uniqueNamesAreEnforcedByTheTable();
    void insertUpdateDeleteRoundTrip();
    void rowCountFollowsEveryWrite();
    void numbersAndTextsRoundTrip_data();
    void numbersAndTextsRoundTrip();
    void emptyTableGivesEmptyList();
    void failingRefreshKeepsList();
    void refreshReadsWhatTheEngineSelects_data();
    void refreshReadsWhatTheEngineSelects();
    void descriptionLookupUsesTheNameIndex();

    void missingTableNamesAliasAndTable();
    void missingColumnIsReported();
    void tablesAreFoundWhateverTheirCase();
    void missingDatabaseFileIsNotCreated();
    void aliasFileProblems_data();
    void aliasFileProblems();
    void lockedFileWritesNothing();
    void keptWritesFollowTheTable();
    void statementsOfSeveralTablesTogether();
    void preparedStatementsForgottenByTheServer();
    void statementsPreparedAhead();
    void sqliteRowsTypedAsQtTypesThem();
    void postgresRowsTypedAsQtTypesThem();
    void preparedWritesLeaveThePlanSettingAlone();
};

void TestStore::descriptors()
{
    const QList<Category> &all = categories();
    QCOMPARE(all.size(), 5);
    QStringList codes;
    for (const Category &c : all)
        codes << c.code;
    // The order is part of the check, because index() below must equal the position in this list.
    QCOMPARE(codes, (QStringList{"BT", "UT", "OA", "CFOA", "TA"}));
    for (int i = 0; i < all.size(); ++i) {
        const Category &c = all[i];
        QCOMPARE(c.index(), i);
        // The name must stay the first column: the rows these tests hand to statements::insert are
        // plain value lists in column order and begin with the name.
        QCOMPARE(c.columns.first().name, NameColumn);
        QVERIFY(c.column(DescriptionColumn));
        QCOMPARE(category(c.code).table, c.table);
    }
    QCOMPARE(category("UT").filterRows().size(), 3);
    QCOMPARE(category("OA").flagColumns(FlagGroup::Usage).size(), 6);
    QCOMPARE(category("CFOA").flagColumns(FlagGroup::Supply).size(), 2);

    // A caption's parts, as messages, help texts and the number reader use them.
    const Column &uce = category("BT").filterRows()[0];
    // The three accessors cut one caption: "Uce max[V]" is the label as a whole, the symbol is the
    // text before the bracket, and the unit is what the bracket holds.
    QCOMPARE(uce.label(), QString("Uce max[V]"));
    QCOMPARE(uce.symbol(), QString("Uce max"));
    QCOMPARE(uce.unit, QString("V"));
    QCOMPARE(category("CFOA").filterRows()[4].unit, QString("Ohm"));
    QCOMPARE(category("BT").columns[0].symbol(), QString("Název"));
    // A caption without a bracket has an empty unit, and its symbol is the whole caption.
    QCOMPARE(category("BT").columns[0].unit, QString());
    QCOMPARE(category("OA").selectors[1].label, QString("Napájení"));

    // An unknown code is the store's error, in Czech, never a standard one.
    QCOMPARE(findCategory("XX"), nullptr);
    QVERIFY_THROWS_EXCEPTION(StoreError, category("XX"));
}

void TestStore::errorBoxSpeaksCzech_data()
{
    // The errors are carried as exception_ptr so that the dynamic type survives the data table;
    // errorMessage chooses its text by that type.
    QTest::addColumn<std::exception_ptr>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("ours") << std::make_exception_ptr(StoreError("Chyba databáze.")) << "Chyba databáze.";
    // bad_alloc is itself a std::exception, so it must be recognised before the general library
    // case, or the user would get the "Neočekávaná chyba" text with the library's wording.
    QTest::newRow("memory") << std::make_exception_ptr(std::bad_alloc())
                            << "Programu došla paměť. Akce se neprovedla.";
    QTest::newRow("library") << std::make_exception_ptr(std::invalid_argument("bad thing"))
                             << "Neočekávaná chyba programu: bad thing";
    // An int has no what(), so this message ends without the colon and detail that the library row
    // shows.
    QTest::newRow("anything") << std::make_exception_ptr(42) << "Neočekávaná chyba programu.";
}

void TestStore::errorBoxSpeaksCzech()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, message);
    QCOMPARE(errorMessage(error), message);
}

void TestStore::defaultListStatements_data()
{
    // A selection holds one item index per selector of the category, so most rows have one number
    // and OA has two, usage first and supply second.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QString>("sql");
    QTest::newRow("BT initial") << "BT" << QList<int>{0}
                                << "SELECT Nazev_soucastky FROM Bipolarni_tranzistory WHERE Polarita = 'NPN'";
    QTest::newRow("BT PNP") << "BT" << QList<int>{1}
                            << "SELECT Nazev_soucastky FROM Bipolarni_tranzistory WHERE Polarita = 'PNP'";
    QTest::newRow("UT initial") << "UT" << QList<int>{0}
                                << "SELECT Nazev_soucastky FROM Unipolarni_tranzistory WHERE Typ = 'N-FET'";
    QTest::newRow("UT P-MOSFET") << "UT" << QList<int>{3}
                                 << "SELECT Nazev_soucastky FROM Unipolarni_tranzistory WHERE Typ = 'P-MOSFET'";
    // Usage item 4 is High_Zin and supply item 0 is Sym; a flag counts as set when its column
    // holds 'a', and the two conditions are joined by AND.
    QTest::newRow("OA initial") << "OA" << QList<int>{4, 0}
                                << "SELECT Nazev_soucastky FROM Operacni_zesilovace WHERE High_Zin = 'a' AND Sym = 'a'";
    QTest::newRow("OA Low_noise Nesym")
        << "OA" << QList<int>{2, 1}
        << "SELECT Nazev_soucastky FROM Operacni_zesilovace WHERE Low_noise = 'a' AND Nesym = 'a'";
    QTest::newRow("CFOA initial") << "CFOA" << QList<int>{0} << "SELECT Nazev_soucastky FROM CFOA WHERE Sym = 'a'";
    QTest::newRow("TA initial") << "TA" << QList<int>{0}
                                << "SELECT Nazev_soucastky FROM Transadmitancni_zesilovace WHERE Sym = 'a'";
    QTest::newRow("TA Nesym") << "TA" << QList<int>{1}
                              << "SELECT Nazev_soucastky FROM Transadmitancni_zesilovace WHERE Nesym = 'a'";
}

void TestStore::defaultListStatements()
{
    QFETCH(QString, code);
    QFETCH(QList<int>, selection);
    QFETCH(QString, sql);
    const Category &c = category(code);
    const Statement s = statements::defaultList(c, selection);
    QCOMPARE(s.sql, sql);
    // The sub-type and the flags are written into the SQL as literals, so a default list has no
    // placeholders and must carry no values.
    QVERIFY(s.values.isEmpty());
    if (selection == statements::initialSelection(c))
        QCOMPARE(statements::defaultList(c, statements::initialSelection(c)).sql, sql);
    // An index of -1 in every selector means nothing is chosen. There is then no condition to
    // write, and the call must throw instead of listing the whole table.
    QVERIFY_THROWS_EXCEPTION(StoreError, statements::defaultList(c, QList<int>(c.selectors.size(), -1)));
}

void TestStore::filterStatement()
{
    const Category &bt = category("BT");
    // With no criteria the category's own noCriteriaStatement is used unchanged, even though a
    // selection is passed along.
    const Statement none = statements::filter(bt, {}, {1});
    QCOMPARE(none.sql, bt.noCriteriaStatement);
    QVERIFY(none.values.isEmpty());

    // A criterion is a filter row, a lower and an upper bound, both inclusive. {1, 100, 300}
    // becomes Tranzitni_kmitocet >= ? AND <= ? and {4, -10, 2.5} does the same for
    // Proudovy_zes_cinitel; selection 1 then adds PNP.
    const Statement two = statements::filter(bt, {{1, 100, 300}, {4, -10, 2.5}}, {1});
    QCOMPARE(two.sql, QStringLiteral("SELECT Nazev_soucastky FROM Bipolarni_tranzistory WHERE "
                                     "Tranzitni_kmitocet >= ? AND Tranzitni_kmitocet <= ? AND "
                                     "Proudovy_zes_cinitel >= ? AND Proudovy_zes_cinitel <= ? AND "
                                     "Polarita = 'PNP'"));
    // The values must follow the placeholders, lower bound before upper and criterion by
    // criterion, since they are bound by position.
    QCOMPARE(two.values, (QVariantList{100.0, 300.0, -10.0, 2.5}));
    // The type is checked apart, because QVariant compares an int 100 and a double 100.0 as equal
    // and the line above would accept either.
    QCOMPARE(two.values.first().typeId(), QMetaType::Double);
}

void TestStore::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "45" << true << 45.0;
    QTest::newRow("decimal comma") << "2,5" << true << 2.5;
    QTest::newRow("decimal point") << "2.5" << true << 2.5;
    QTest::newRow("spaces") << "  7,25 " << true << 7.25;
    QTest::newRow("negative") << "-10" << true << -10.0;
    QTest::newRow("above 100") << "99999999" << true << 99999999.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    // The whole text has to be a number: a leading number followed by a unit is refused, not cut
    // to 5.
    QTest::newRow("unit suffix") << "5V" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
}

// Runs each text through both parsers. parseNumber answers nullopt for what it cannot read;
// parameterValue must agree with it except on the empty text.
void TestStore::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const std::optional<double> parsed = parseNumber(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
    // A parameter box: only a box with no characters at all is "not given".
    const std::optional<double> parameter = parameterValue(text);
    // "" yields the number NotGivenValue, while "   " yields nullopt like any unreadable text, so
    // blanks are not silently stored as a missing value.
    if (text.isEmpty())
        QCOMPARE(*parameter, NotGivenValue);
    else
        QCOMPARE(parameter, parsed);
}

void TestStore::storedNumberText_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("box");
    // A change dialog shows numbers as a Czech user writes them.
    QTest::newRow("whole") << QVariant(45.0) << "45";
    QTest::newRow("fraction") << QVariant(2.5) << "2,5";
    // -10 is the stored mark of a value not given, so it is shown as an empty box, and an empty
    // box reads back as that mark.
    QTest::newRow("not given") << QVariant(-10.0) << "";
    QTest::newRow("missing") << QVariant() << "";
    QTest::newRow("large") << QVariant(99999999.0) << "99999999";
    QTest::newRow("small") << QVariant(0.0001) << "0,0001";
    QTest::newRow("negative fraction") << QVariant(-0.35) << "-0,35";
    // Only exactly -10 is the mark; -10.5 is an ordinary number and must stay visible.
    QTest::newRow("negative whole") << QVariant(-10.5) << "-10,5";
    QTest::newRow("huge") << QVariant(1e20) << "1e20";
    // A value that is not a number is shown as it stands, so the text is not lost from the box.
    QTest::newRow("text from a foreign table") << QVariant(QStringLiteral("n/a")) << "n/a";
}

// Checks the way to the box and then the way back. The way back is limited to non-empty boxes and
// to doubles: the mark -10 has an empty box, and the foreign text has no number to return to.
void TestStore::storedNumberText()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, box);
    QCOMPARE(parameterBoxText(stored), box);
    // An untouched box saves back the value it was loaded from.
    if (!box.isEmpty() && stored.typeId() == QMetaType::Double)
        QCOMPARE(parameterValue(box), std::optional<double>(stored.toDouble()));
}

void TestStore::listsFollowSubTypeAndFlags_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<QStringList>("expected");
    // The expected names stand in the order the parts were added, not sorted: the default list has
    // no ORDER BY, and BC547 was added before 2N2222.
    QTest::newRow("BT NPN") << "BT" << QList<int>{0} << QStringList{"BC547", "2N2222"};
    QTest::newRow("BT PNP") << "BT" << QList<int>{1} << QStringList{"BC557"};
    QTest::newRow("UT N-MOSFET") << "UT" << QList<int>{2} << QStringList{"2N7000"};
    QTest::newRow("UT P-FET empty") << "UT" << QList<int>{1} << QStringList{};
    // BOTH has both supply flags set, so it appears here and in the Nesym row below; a part may
    // belong to several lists at once.
    QTest::newRow("OA High_Zin Sym") << "OA" << QList<int>{4, 0} << QStringList{"TL071", "BOTH"};
    QTest::newRow("OA High_Zin Nesym") << "OA" << QList<int>{4, 1} << QStringList{"BOTH"};
    QTest::newRow("OA Low_noise Sym") << "OA" << QList<int>{2, 0} << QStringList{"NE5532"};
    QTest::newRow("CFOA Sym") << "CFOA" << QList<int>{0} << QStringList{"AD844"};
    QTest::newRow("TA Nesym") << "TA" << QList<int>{1} << QStringList{};
}

void TestStore::listsFollowSubTypeAndFlags()
{
    QFETCH(QString, code);
    QFETCH(QList<int>, selection);
    QFETCH(QStringList, expected);
    TestCatalogue db;
    // One fixture serves every row of the data table, so a part added here can change the expected
    // list of several rows.
    db.addPart(category("BT"), "BC547", {"NPN"});
    db.addPart(category("BT"), "BC557", {"PNP"});
    db.addPart(category("BT"), "2N2222", {"NPN"});
    db.addPart(category("UT"), "2N7000", {"N-MOSFET"});
    db.addPart(category("OA"), "TL071", {"High_Zin", "Sym"});
    db.addPart(category("OA"), "NE5532", {"Low_noise", "Sym"});
    db.addPart(category("OA"), "BOTH", {"High_Zin", "Sym", "Nesym"});
    // Anything but a lowercase "a" does not count as set.
    db.add(category("OA"), {{NameColumn, "CAPITAL"}, {"High_Zin", "A"}, {"Sym", "A"}});
    db.add(category("OA"), {{NameColumn, "EMPTY"}, {"High_Zin", ""}, {"Sym", ""}});
    db.addPart(category("CFOA"), "AD844", {"Sym"});
    db.addPart(category("TA"), "LM13700", {"Sym"});

    Catalogue catalogue(db.config());
    const Category &c = category(code);
    QStringList names = catalogue.names(c, statements::defaultList(c, selection));
    // The lists leave out CAPITAL and EMPTY, although their High_Zin and Sym columns are filled,
    // because the comparison with 'a' is exact.
    QCOMPARE(names, expected);
    // A second refresh with the same selection gives the same list.
    QCOMPARE(catalogue.names(c, statements::defaultList(c, selection)), expected);
}

void TestStore::namesAreExactAndBound()
{
    TestCatalogue db;
    const Category &bt = category("BT");
    // The name carries both kinds of quote, a semicolon and a DROP statement. Were it pasted into
    // the SQL instead of bound, the lookups would fail or CFOA would be gone by the last check.
    const QString apostrophe = QStringLiteral("O'Brien's \"part\"; DROP TABLE CFOA; --");
    db.addPart(bt, apostrophe, {"NPN"}, {}, QStringLiteral("Řádek 1\nŘádek 2 s 'apostrofem'"));
    db.addPart(bt, "bc547", {"NPN"}, {}, "malá");
    db.addPart(bt, "BC547", {"NPN"}, {}, "velká");
    Catalogue catalogue(db.config());

    QCOMPARE(catalogue.firstValue(bt, statements::description(bt, apostrophe))->toString(),
             QStringLiteral("Řádek 1\nŘádek 2 s 'apostrofem'"));
    QCOMPARE(catalogue.firstValue(bt, statements::description(bt, "BC547"))->toString(), QStringLiteral("velká"));
    QCOMPARE(catalogue.firstValue(bt, statements::description(bt, "bc547"))->toString(), QStringLiteral("malá"));
    // Two parts differ only in case, and a third spelling finds neither, so the lookup compares
    // case exactly and does not fall back to a near match.
    QVERIFY(!catalogue.firstValue(bt, statements::description(bt, "Bc547")));
    QVERIFY(!catalogue.firstValue(bt, statements::description(bt, "")));
    QCOMPARE(catalogue.firstValue(bt, statements::storedName(bt, "bc547"))->toString(), QStringLiteral("bc547"));

    // execute returns the number of rows changed. Removing a name that does not exist is no error,
    // just 0, so callers learn of a vanished part from the count.
    QCOMPARE(catalogue.execute(bt, statements::remove(bt, apostrophe)), 1);
    QCOMPARE(catalogue.execute(bt, statements::remove(bt, "gone")), 0);
    QCOMPARE(db.allNames(bt), (QStringList{"bc547", "BC547"}));
    // Reading CFOA also shows that the table still exists after the lookups and the deletion.
    QCOMPARE(db.count(category("CFOA")), 0);
}

void TestStore::sameNameInTwoCategories()
{
    TestCatalogue db;
    db.addPart(category("OA"), "LM358", {"Low_power", "Nesym"});
    db.addPart(category("TA"), "LM358", {"Sym"});
    Catalogue catalogue(db.config());
    // The deletion is tied to its category's table; the part of the same name among the
    // operational amplifiers must stay.
    catalogue.execute(category("TA"), statements::remove(category("TA"), "LM358"));
    QCOMPARE(db.allNames(category("OA")), QStringList{"LM358"});
    QCOMPARE(db.count(category("TA")), 0);
}

void TestStore::uniqueNamesAreEnforcedByTheTable()
{
    TestCatalogue db;
    const Category &ut = category("UT");
    Catalogue catalogue(db.config());
    // The values follow the column order of the category: name, three numbers, description and
    // sub-type.
    const QVariantList row{"J310", 25.0, 0.06, 0.35, "JFET", "N-FET"};
    catalogue.execute(ut, statements::insert(ut, row));
    // The same row a second time must come back as a StoreError raised by the write itself, since
    // nothing here looks for the name beforehand.
    QVERIFY_THROWS_EXCEPTION(StoreError, catalogue.execute(ut, statements::insert(ut, row)));
    QVariantList otherCase = row;
    // The uniqueness is case-sensitive as well, matching the exact lookups: J310 and j310 are two
    // parts.
    otherCase[0] = "j310";
    catalogue.execute(ut, statements::insert(ut, otherCase));
    QCOMPARE(db.allNames(ut), (QStringList{"J310", "j310"}));
}

void TestStore::insertUpdateDeleteRoundTrip()
{
    TestCatalogue db;
    const Category &oa = category("OA");
    Catalogue catalogue(db.config());
    // After the name come five numbers, the description, six usage flags and two supply flags; "a"
    // is set and a single blank is not set.
    catalogue.execute(oa, statements::insert(oa, {"OP07", 120.0, 0.6, 0.3, 15.0, -10.0, "Přesný\t'OZ'\n",
                                                  " ", " ", "a", " ", " ", " ", "a", " "}));
    // The third usage column is the one set above, yet the selection that finds the part is item
    // 1. Selector items and flag columns are ordered differently, so an index of one must not be
    // used for the other.
    QCOMPARE(catalogue.names(oa, statements::defaultList(oa, {1, 0})), QStringList{"OP07"});
    // The mark -10 is stored as a plain number, not as NULL, and is read back as such.
    QCOMPARE(catalogue.firstValue(oa, statements::fieldLookup(oa, "Proudovy_odber", "OP07"))->toDouble(), -10.0);
    QCOMPARE(catalogue.firstValue(oa, statements::fieldLookup(oa, "Sirka_pasma", "OP07"))->toDouble(), 0.6);

    // An update takes all columns but the name, hence 14 values where the insert has 15; the name
    // comes separately as the key of the row.
    const int changed = catalogue.execute(
        oa, statements::update(oa, {100.0, 1.0, 0.5, 99999999.0, 2.5, "nový", "a", " ", " ", " ", " ", " ", " ", "a"},
                               "OP07"));
    QCOMPARE(changed, 1);
    const QVariantMap row = db.rows(oa).first();
    QCOMPARE(row.value("Napajeci_napeti").toDouble(), 99999999.0);
    QCOMPARE(row.value("Popis").toString(), QStringLiteral("nový"));
    // Flags that are not set are written too, as blanks. An update that left them out would keep
    // the flags of the earlier version.
    QCOMPARE(row.value("Hi_accuracy").toString(), QStringLiteral(" "));
    QCOMPARE(row.value("Nesym").toString(), QStringLiteral("a"));
    const QVariantList values{1.0, 1.0, 1.0, 1.0, 1.0, "x", " ", " ", " ", " ", " ", " ", "a", " "};
    // Updating an unknown name changes nothing and reports 0 instead of throwing or inserting a
    // row.
    QCOMPARE(catalogue.execute(oa, statements::update(oa, values, "NOPE")), 0);
}

namespace {

// A row of the category in descriptor order, of no sub-type in particular.
QVariantList plainRow(const Category &c, const QString &name)
{
    QVariantList values;
    for (const Column &col : c.columns) {
        // Each kind of column adds exactly one value, which keeps the list as long as the column
        // list. A new ColumnKind needs a case here, or every later value would slip one place.
        switch (col.kind) {
        case ColumnKind::Name: values.append(name); break;
        case ColumnKind::Number: values.append(1.0); break;
        case ColumnKind::Description: values.append(QString()); break;
        // "X" is no sub-type the lists ask for: such a row counts in rowCount but appears in no
        // default list, which is enough for the test below.
        case ColumnKind::SubType: values.append(QStringLiteral("X")); break;
        case ColumnKind::Flag: values.append(QStringLiteral(" ")); break;
        }
    }
    return values;
}

} // namespace

void TestStore::rowCountFollowsEveryWrite()
{
    // The count is kept between calls; each step changes the table in one
    // way and the next count must see it, the count before having been kept.
    TestCatalogue db;
    const Category &bt = category("BT");
    // This is the catalogue whose kept count is under test. All counts are asked of it, while the
    // writes come from it, from the other desk or from the test's own connection.
    Catalogue own(db.config());
    Catalogue desk(db.config());  // another workplace on the same catalogue
    // Adds two rows named by the prefix and their number, so insertTwo("C") writes C0 and C1. It
    // opens no transaction; the steps that need one hold it around the call.
    auto insertTwo = [&](const QString &prefix) {
        own.insertRows(bt, 2, [&](qsizetype i) { return plainRow(bt, prefix + QString::number(i)); });
    };
    struct Step {
        const char *what;
        std::function<void()> act;
        qsizetype count;
    };
    // The steps run in order on one database, and each count builds on the one before. A makes 1,
    // the committed C0 and C1 make 3, deleting A leaves 2, D makes 3, deleting C0 leaves 2 and E
    // makes 3. Moving or adding a step shifts the counts after it.
    const QList<Step> steps{
        {"empty", [] {}, 0},
        {"own insert", [&] { own.execute(bt, statements::insert(bt, plainRow(bt, "A"))); }, 1},
        {"bulk insert, then counted inside the transaction and rolled back", [&] {
             // Inside the transaction the count must include its own rows, 1 + 2 = 3, and after
             // the rollback it must be 1 again. A count kept from inside would outlive the rows it
             // counted.
             Catalogue::Transaction t(own, bt);
             insertTwo("R");
             QCOMPARE(own.rowCount(bt), 3);
             t.rollback();
         }, 1},
        {"bulk insert abandoned uncommitted", [&] {
             // Neither commit nor rollback is called: leaving the block destroys the Transaction,
             // and that alone must undo the two rows and the count of 3.
             Catalogue::Transaction t(own, bt);
             insertTwo("U");
             QCOMPARE(own.rowCount(bt), 3);
         }, 1},
        {"bulk insert committed", [&] {
             Catalogue::Transaction t(own, bt);
             insertTwo("C");
             t.commit();
         }, 3},
        {"own delete", [&] { own.execute(bt, statements::remove(bt, "A")); }, 2},
        {"another desk's insert", [&] { desk.execute(bt, statements::insert(bt, plainRow(bt, "D"))); }, 3},
        {"another desk's delete", [&] { desk.execute(bt, statements::remove(bt, "C0")); }, 2},
        {"another desk's committed bulk insert", [&] {
             Catalogue::Transaction t(desk, bt);
             desk.insertRows(bt, 1, [&](qsizetype) { return plainRow(bt, "E"); });
             t.commit();
         }, 3},
        {"another connection's delete of every row", [&] { db.exec("DELETE FROM " + bt.table); }, 0},
        {"another connection's insert", [&] { db.addPart(bt, "F", {"NPN"}); }, 1},
        {"table dropped and made again by another desk", [&] {
             // The new table starts empty, so a count carried over by table name alone would be
             // wrong.
             desk.dropTable(bt);
             desk.createTable(bt);
         }, 0},
        {"own insert into the new table", [&] { own.execute(bt, statements::insert(bt, plainRow(bt, "G"))); }, 1},
        {"table dropped and made again here", [&] {
             own.dropTable(bt);
             own.createTable(bt);
         }, 0},
    };
    for (const Step &step : steps) {
        step.act();
        // QVERIFY2 is used so that a failure names the step. A failing QCOMPARE inside a step
        // leaves only that step's lambda, so the loop would go on to this check.
        QVERIFY2(own.rowCount(bt) == step.count,
                 qPrintable(QString("%1: %2").arg(step.what).arg(own.rowCount(bt))));
    }
}

void TestStore::numbersAndTextsRoundTrip_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("probe value") << 99999999.0 << "99999999";
    // numberBoxText writes the mark as the number it is, "-10"; leaving the box empty for it is
    // the work of parameterBoxText.
    QTest::newRow("not given") << -10.0 << "-10";
    QTest::newRow("half") << 2.5 << "2,5";
    QTest::newRow("no binary form") << 0.1 << "0,1";
    // The text has as many digits as it takes to read the same double back, and no more; 0.1
    // therefore stays "0,1".
    QTest::newRow("a third") << 1.0 / 3.0 << "0,3333333333333333";
    QTest::newRow("tiny") << 1e-12 << "1e-12";
    QTest::newRow("many digits") << 123456.789012345 << "123456,789012345";
}

void TestStore::numbersAndTextsRoundTrip()
{
    QFETCH(double, number);
    QFETCH(QString, text);
    TestCatalogue db;
    const Category &ta = category("TA");
    Catalogue catalogue(db.config());
    // A description of the longest kind, with what a text column must keep as is.
    const QString description = QStringLiteral("Řádek\r\n\ttab \\ 'x' \"y\" %_ ").repeated(10).left(255);
    catalogue.execute(ta, statements::insert(ta, {"LM13700", number, 1.0, 2.0, 3.0, 4.0, description, "a", " "}));
    const QVariant stored = *catalogue.firstValue(ta, statements::fieldLookup(ta, "Sirka_pasma", "LM13700"));
    // Exactly, not within QCOMPARE's tolerance.
    QVERIFY2(stored.toDouble() == number, qPrintable(QString::number(stored.toDouble(), 'g', 17)));
    QCOMPARE(numberBoxText(stored.toDouble()), text);
    QCOMPARE(catalogue.firstValue(ta, statements::description(ta, "LM13700"))->toString(), description);
    // A blank flag must return as one blank: an engine or driver that trimmed it would hand back
    // an empty text.
    QCOMPARE(catalogue.firstValue(ta, statements::fieldLookup(ta, "Nesym", "LM13700"))->toString(), QStringLiteral(" "));
}

// An empty table is an ordinary state of a new catalogue: every category has to give an empty
// list, not an error.
void TestStore::emptyTableGivesEmptyList()
{
    TestCatalogue db;
    Catalogue catalogue(db.config());
    catalogue.openTables();
    for (const Category &c : categories())
        QVERIFY(catalogue.names(c, statements::defaultList(c, statements::initialSelection(c))).isEmpty());
}

// A refresh may touch the list only once the whole result has been read. The test makes it fail in
// several ways and expects the last good names to remain each time.
void TestStore::failingRefreshKeepsList()
{
    TestCatalogue db;
    const Category &cfoa = category("CFOA");
    db.addPart(cfoa, "AD844", {"Sym"});
    Catalogue catalogue(db.config());
    NameList list;
    catalogue.refreshNames(cfoa, statements::defaultList(cfoa, {0}), list);
    QCOMPARE(list.stringList(), QStringList{"AD844"});

    db.dropTable(cfoa);
    try {
        catalogue.refreshNames(cfoa, statements::defaultList(cfoa, {0}), list);
        // QFAIL records the failure and returns from the test without throwing, so the handler
        // below does not swallow it.
        QFAIL("a statement on a missing table must fail");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains("CFOA"), qPrintable(e.message()));
    }
    QCOMPARE(list.stringList(), QStringList{"AD844"});

    // The refill that reads the count's mark with the list fails alike, and
    // leaves the connection fit for the next statement, Qt's driver's included.
    QList<Statement> failing{statements::defaultList(cfoa, {0})};
    // The numbers 1 and 2 come out as text, then n = 3 divides by 3 - 3 = 0. The error thus
    // arrives when part of the result may already have been received, and those rows must not
    // reach the list.
    if (db.isPostgreSQL()) {
        // An error after the first rows have come.
        failing.append(Statement{"SELECT CASE WHEN n < 3 THEN n::text ELSE (1 / (n - n))::text END FROM generate_series(1, 5) AS n",
                        {}});
    }
    for (const Statement &s : failing) {
        // Each failing statement goes through the refresh with the mark, without and with the
        // count, and then through the plain refresh. Both must give the same message, so the user
        // cannot tell which way was taken.
        for (const bool counted : {false, true}) {
            QString marked;
            QString plain;
            try {
                catalogue.refreshNamesAndMark(cfoa, s, list, counted);
            } catch (const StoreError &e) {
                marked = e.message();
            }
            try {
                catalogue.refreshNames(cfoa, s, list);
            } catch (const StoreError &e) {
                plain = e.message();
            }
            QVERIFY2(!marked.isEmpty(), qPrintable(s.sql));
            QCOMPARE(marked, plain);
            QCOMPARE(list.stringList(), QStringList{"AD844"});
            // A query on a table that does exist must work straight after the failure. The bipolar
            // table has no rows here, so the right answer is an empty list.
            QCOMPARE(catalogue.names(cfoa, statements::tableProbe(category("BT"))), QStringList());
        }
    }
    // The table is made by a second Catalogue, so the first one has to notice that it exists
    // again; its next refresh and its count must both see the new part.
    Catalogue(db.config()).createTable(cfoa);
    db.addPart(cfoa, "AD8001", {"Sym"});
    catalogue.refreshNamesAndMark(cfoa, statements::defaultList(cfoa, {0}), list, true);
    QCOMPARE(list.stringList(), QStringList{"AD8001"});
    QCOMPARE(catalogue.rowCount(cfoa), 1);
}

void TestStore::refreshReadsWhatTheEngineSelects_data()
{
    const Category &bt = category("BT");
    QTest::addColumn<Statement>("statement");
    QTest::newRow("sub-type") << statements::defaultList(bt, {0});
    // Every part of the fixture is NPN, so this statement selects nothing and covers the empty
    // result.
    QTest::newRow("no part of the sub-type") << statements::defaultList(bt, {1});
    QTest::newRow("bound bounds") << statements::filter(bt, {{0, 10, 40}, {4, 0.5, 150}}, {0});
    // The lower bound is inclusive and equals a stored 0.1, so a bound that lost digits on its way
    // to the engine could drop BC547.
    QTest::newRow("fractional bounds") << statements::filter(bt, {{2, 0.1, 0.25}}, {0});
    QTest::newRow("no criteria") << statements::filter(bt, {}, {0});
    QTest::newRow("every name") << statements::allNames(bt);
}

// The refresh reads through the engine's own library; it must list exactly
// what the engine selects, in its order, as a read through Qt does.
void TestStore::refreshReadsWhatTheEngineSelects()
{
    QFETCH(Statement, statement);
    TestCatalogue db;
    const Category &bt = category("BT");
    db.addPart(bt, "BC547", {"NPN"}, {45, 300, 0.1, 0.5, 110});
    db.addPart(bt, "Šumák ř", {"NPN"}, {30, 1, 0.2, 1, 100}, "Popis");
    db.addPart(bt, "O'Neil \"x\"", {"NPN"}, {60, 2, 15, 115, 20});
    db.addPart(bt, "2N2222", {"NPN"}, {30, 250, 0.8, 0.5, 100});
    // A part with an empty name is still a row, and must not be lost or taken for the end of the
    // list.
    db.addPart(bt, "", {"NPN"}, {-10, -10, -10, -10, -10});
    Catalogue catalogue(db.config());
    // Makes sure the refresh really takes the native way. Otherwise the comparison below would
    // hold a read through Qt against another read through Qt.
    QVERIFY(catalogue.readsNatively(bt));
    NameList list;
    catalogue.refreshNames(bt, statement, list);
    QCOMPARE(list.stringList(), catalogue.names(bt, statement));
    // The model's own count and the names it hands out are separate calls and have to agree.
    QCOMPARE(list.count(), list.stringList().size());
    // With the count's mark (and the count) in the same exchange, the list is the same.
    for (const bool counted : {false, true}) {
        NameList marked;
        catalogue.refreshNamesAndMark(bt, statement, marked, counted);
        QCOMPARE(marked.stringList(), list.stringList());
        // The count is that of the table, 5, however few names the statement selected.
        QCOMPARE(catalogue.rowCount(bt), 5);
    }
}

void TestStore::descriptionLookupUsesTheNameIndex()
{
    TestCatalogue db;
    const Category &bt = category("BT");
    QString lookup = statements::description(bt, "BC547").sql;
    // The statement is explained as plain text with nothing bound, so the placeholder is replaced
    // by a quoted name.
    lookup.replace("?", "'BC547'");
    const QString sql = (db.isPostgreSQL() ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + lookup;
    QStringList plan;
    // SQLite puts the readable step in the last column of its plan row, and PostgreSQL's plan has
    // just one column, so last() suits both.
    for (const QVariantList &row : db.query(sql))
        plan << row.last().toString();
    // PostgreSQL plans a scan of a table this small, whatever its indexes:
    // turning that off shows whether an index could serve the lookup.
    if (db.isPostgreSQL()) {
        plan.clear();
        db.exec("SET enable_seqscan = off");
        for (const QVariantList &row : db.query(sql))
            plan << row.last().toString();
    }
    QVERIFY2(plan.join(' ').contains("Index", Qt::CaseInsensitive) || plan.join(' ').contains("INDEX"),
             qPrintable(plan.join('\n')));
}

void TestStore::missingTableNamesAliasAndTable()
{
    TestCatalogue db;
    db.dropTable(category("OA"));
    Catalogue catalogue(db.config());
    try {
        catalogue.openTables();
        QFAIL("opening must fail");
    } catch (const StoreError &e) {
        // The user must learn both which alias to look at and which table is missing behind it;
        // here the two names are the same word, so each is checked with the text around it.
        QVERIFY2(e.message().contains(QStringLiteral("aliasu „Operacni_zesilovace“")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("tabulka Operacni_zesilovace")), qPrintable(e.message()));
    }
    // Nothing was created behind the user's back.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.rows(category("OA")));
}

void TestStore::missingColumnIsReported()
{
    TestCatalogue db;
    db.exec("DROP TABLE CFOA");
    // The table exists but lacks all columns except name and description, so the check on opening
    // has to look at columns and not just at the table's name.
    db.exec("CREATE TABLE CFOA (Nazev_soucastky TEXT, Popis TEXT)");
    Catalogue catalogue(db.config());
    // The damaged table does not keep the others from being opened one by one.
    catalogue.openTable(category("BT"));
    QVERIFY_THROWS_EXCEPTION(StoreError, catalogue.openTable(category("CFOA")));
}

void TestStore::tablesAreFoundWhateverTheirCase()
{
    // PostgreSQL lists the unquoted names folded to lower case.
    TestCatalogue db;
    // One table is taken away so that tableExists is seen to answer no as well as yes.
    db.dropTable(category("TA"));
    Catalogue catalogue(db.config());
    for (const Category &c : categories())
        QCOMPARE(catalogue.tableExists(c), c.code != "TA");
}

void TestStore::missingDatabaseFileIsNotCreated()
{
    QTemporaryDir dir;
    DatabaseTarget target;
    target.path = dir.filePath("chybi.sqlite");
    // All aliases point at the one missing file. openTables stops at the first category, which is
    // why the message names Bipolarni_tranzistory.
    Catalogue catalogue(AliasConfig::allTo(target));
    try {
        catalogue.openTables();
        QFAIL("opening must fail");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains("Bipolarni_tranzistory"), qPrintable(e.message()));
        QVERIFY2(e.message().contains("neexistuje"), qPrintable(e.message()));
    }
    // SQLite by default creates a file it is asked to open, so the catalogue has to prevent that;
    // a mistyped path would otherwise leave an empty catalogue behind.
    QVERIFY(!QFile::exists(target.path));
}

void TestStore::aliasFileProblems_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("expected");
    // The file has a section for the bipolar transistors only; the failure belongs to the alias
    // asked for, and the alias present must still open.
    QTest::newRow("alias missing") << "[Bipolarni_tranzistory]\npath=katalog.sqlite\n"
                                   << QStringLiteral("Alias „Unipolarni_tranzistory“ není v souboru aliasů");
    QTest::newRow("no path") << "[Unipolarni_tranzistory]\ndriver=sqlite\n" << QStringLiteral("chybí cesta");
    QTest::newRow("unknown driver") << "[Unipolarni_tranzistory]\ndriver=paradox\npath=x\n"
                                    << QStringLiteral("neznámý ovladač „paradox“");
    QTest::newRow("password in the clear")
        << "[Unipolarni_tranzistory]\ndriver=postgresql\ndatabase=k\nuser=u\npassword=tajne123\n"
        << QStringLiteral("heslo nesmí být uloženo");
    QTest::newRow("bad port") << "[Unipolarni_tranzistory]\ndriver=postgresql\ndatabase=k\nport=abc\n"
                              << QStringLiteral("neplatný port");
    // Values that might pass for yes or no are refused with the value quoted, the empty one
    // included, so a mistake cannot quietly make a catalogue writable or read-only.
    for (const char *value : {"snad", "ano", "2", ""})
        QTest::addRow("readonly=%s", value)
            << QString("[Unipolarni_tranzistory]\npath=katalog2.sqlite\nreadonly=%1\n").arg(value)
            << QStringLiteral("neplatná hodnota readonly „%1“").arg(value);
    // A wait must be a positive whole number below some limit: zero, a negative number and two
    // hours are refused just like a word.
    for (const char *wait : {"pět", "0", "-1", "7200"})
        QTest::addRow("lock_timeout=%s", wait)
            << QString("[Unipolarni_tranzistory]\npath=katalog2.sqlite\nlock_timeout=%1\n").arg(wait)
            << QStringLiteral("neplatná doba čekání na zámek");
}

void TestStore::aliasFileProblems()
{
    QFETCH(QString, ini);
    QFETCH(QString, expected);
    // The alias files here point at SQLite files, whichever engine the run tests.
    TestCatalogue db(TestCatalogue::Engine::SQLite);
    QFile file(db.folder() + "/other.ini");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini.toUtf8());
    file.close();
    // The rows on readonly and lock_timeout name this copy. As the file exists, their failure
    // cannot be put down to a missing database.
    QFile::copy(db.databaseFile(), db.folder() + "/katalog2.sqlite");
    // The reading stands outside the try block, so it must not throw even for a faulty file. Each
    // problem is reported when the alias concerned is opened, and unrelated aliases stay usable.
    Catalogue catalogue(AliasConfig::fromFile(file.fileName()));
    try {
        catalogue.openTable(category("UT"));
        QFAIL("opening must fail");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        QVERIFY2(e.message().contains("Unipolarni_tranzistory"), qPrintable(e.message()));
        // The password row must be refused without repeating the password in a message that ends
        // up on the screen.
        QVERIFY2(!e.message().contains("tajne123"), qPrintable(e.message()));
    }
    // A relative path is taken from the alias file's folder.
    if (QTest::currentDataTag() == QByteArray("alias missing"))
        catalogue.openTable(category("BT"));
}

void TestStore::lockedFileWritesNothing()
{
    TestCatalogue db;
    db.addPart(category("BT"), "BC547", {"NPN"});
    // Keeps the refused write short, and has to come before db.config() is read for the catalogue
    // below.
    db.setLockTimeout(0.3);
    Catalogue catalogue(db.config());
    // The tables are opened before the lock is taken, so the failure that follows comes from the
    // deletion and not from the opening.
    catalogue.openTables();
    // Another program holds the table locked for writing.
    db.lockForWriting(category("BT"));
    try {
        catalogue.execute(category("BT"), statements::remove(category("BT"), "BC547"));
        QFAIL("a locked catalogue must refuse the deletion");
    } catch (const StoreError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("aliasu „Bipolarni_tranzistory“")), qPrintable(e.message()));
    }
    // The lock is let go first, and only then is the table read to show that the part is still
    // there.
    db.releaseLock();
    QCOMPARE(db.allNames(category("BT")), QStringList{"BC547"});
}

// On SQLite the catalogue keeps its writes compiled between runs. The same
// write runs again after another program has made the table anew, inside a
// transaction that is rolled back and then outside it, and leaves nothing
// locked once it has run.
void TestStore::keptWritesFollowTheTable()
{
    TestCatalogue db;
    if (db.isPostgreSQL())
        QSKIP("SQLite's writes are the ones kept compiled");
    const Category &ut = category("UT");
    db.setLockTimeout(0.2);
    Catalogue catalogue(db.config());
    // Every call has the same SQL and differs only in the name bound, so from the second call on
    // the catalogue can use the statement it kept.
    auto add = [&](const char *name) {
        return catalogue.execute(ut, statements::insert(ut, {name, 25.0, 0.06, 0.35, "JFET", "N-FET"}));
    };
    QCOMPARE(add("J310"), 1);
    // The kept write was compiled against the table dropped here. It has to reach the new table,
    // which then holds J309 alone.
    db.dropTable(ut);
    db.exec(schema::createTable(ut, catalogue.driver(ut)));
    QCOMPARE(add("J309"), 1);
    QCOMPARE(db.allNames(ut), QStringList{"J309"});
    {
        // The block ends without a commit, so J308 is undone; the same write then runs outside a
        // transaction and J307 stays.
        Catalogue::Transaction transaction(catalogue, ut);
        QCOMPARE(add("J308"), 1);
    }
    QCOMPARE(add("J307"), 1);
    QCOMPARE(db.allNames(ut), (QStringList{"J309", "J307"}));
    // BEGIN IMMEDIATE asks for SQLite's write lock on the test's own connection. It would fail if
    // a kept statement had not been reset and still held a lock.
    db.exec("BEGIN IMMEDIATE");
    db.exec("COMMIT");
}

// Statements of several tables run together hand each row to its own
// statement, in the list's order, as each run alone would; one that fails
// fails the whole call with its own message, and the connection goes on.
void TestStore::statementsOfSeveralTablesTogether()
{
    TestCatalogue db;
    const Category &bt = category("BT");
    const Category &ut = category("UT");
    Catalogue catalogue(db.config());
    catalogue.execute(bt, statements::insert(bt, {"BC547", 45.0, 300.0, 0.1, 0.5, 110.0, "NPN malý", "NPN"}));
    catalogue.execute(bt, statements::insert(bt, {"BC557", 45.0, 150.0, 0.1, 0.5, 125.0, "PNP malý", "PNP"}));
    catalogue.execute(ut, statements::insert(ut, {"J310", 25.0, 0.06, 0.35, "JFET", "N-FET"}));
    const QList<Catalogue::TableStatement> statements{
        {&bt, {QStringLiteral("SELECT Nazev_soucastky, Popis FROM Bipolarni_tranzistory ORDER BY Nazev_soucastky"), {}}},
        {&ut, {QStringLiteral("SELECT Nazev_soucastky FROM Unipolarni_tranzistory WHERE Nazev_soucastky = ?"), {"J310"}}},
        {&bt, {QStringLiteral("SELECT Nazev_soucastky FROM Bipolarni_tranzistory WHERE Nazev_soucastky = ?"), {"X'"}}},
        {&bt, {QStringLiteral("SELECT count(*), ? FROM Bipolarni_tranzistory"), {QStringLiteral("„ř“")}}},
    };
    QList<QPair<qsizetype, QVariantList>> together;
    // The visitor gets the position of the statement with each row, as rows of several statements
    // come through one call. Unlike eachRow's visitor it returns nothing, so it cannot stop the
    // reading.
    catalogue.eachRowOfEach(statements, [&](qsizetype i, const QVariantList &values) { together.append({i, values}); });
    QList<QPair<qsizetype, QVariantList>> alone;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        catalogue.eachRow(*statements[i].category, statements[i].statement, [&](const QVariantList &values) {
            alone.append({i, values});
            return true;
        });
    }
    // The first statement gives two rows, J310 one, the name X' none and the count one, 4 in all.
    // A statement without rows is simply never visited and does not shift the positions of those
    // after it.
    QCOMPARE(together.size(), 4);
    QCOMPARE(together, alone);
    QCOMPARE(together[2], (QPair<qsizetype, QVariantList>{1, {QString("J310")}}));
    QCOMPARE(together[3].second.value(1).toString(), QString("„ř“"));

    // The faulty statement stands between two good ones, so neither the success before it nor the
    // statement after it may hide its error.
    const QList<Catalogue::TableStatement> failing{
        statements[0],
        {&bt, {QStringLiteral("SELECT Zadny_sloupec FROM Bipolarni_tranzistory"), {}}},
        statements[1],
    };
    bool thrown = false;
    try {
        catalogue.eachRowOfEach(failing, [](qsizetype, const QVariantList &) {});
    } catch (const StoreError &e) {
        thrown = true;
        // The search ignores case because PostgreSQL folds an unquoted column name to lower case
        // in its message.
        QVERIFY2(e.message().contains("Zadny_sloupec", Qt::CaseInsensitive), qPrintable(e.message()));
    }
    QVERIFY(thrown);
    QCOMPARE(catalogue.allNames(bt), (QStringList{"BC547", "BC557"}));
}

// A PostgreSQL connection prepares a write the first time it runs it. A
// server that forgot it (DEALLOCATE ALL, DISCARD ALL) gets it again outside a
// transaction; inside one the failure is reported, never a wrong answer.
void TestStore::preparedStatementsForgottenByTheServer()
{
    TestCatalogue db;
    if (!db.isPostgreSQL())
        QSKIP("only PostgreSQL's connections prepare statements");
    QSqlDatabase connection = db.connection();
    const Statement s{QStringLiteral("SELECT ?::int + 1"), {41}};
    // rows() tells two things apart: its result says whether it took the statement at all, and the
    // error whether the statement failed. The -1 here stands for a statement not taken.
    auto run = [&](QSqlError &error) {
        QList<QVariantList> out;
        error = QSqlError();
        if (!nativeread::rows(connection, s, out, error))
            return -1;
        return out.value(0).value(0).toInt();
    };
    QSqlError error;
    // The first pass prepares the statement, the second uses it, the third finds it forgotten and
    // has to prepare it again, and the fourth uses the new one. All four must answer 41 + 1 = 42.
    for (const bool forget : {false, false, true, false}) {
        if (forget)
            QVERIFY(QSqlQuery(connection).exec(QStringLiteral("DEALLOCATE ALL")));
        QCOMPARE(run(error), 42);
        QVERIFY2(!error.isValid(), qPrintable(error.text()));
    }

    QVERIFY(QSqlQuery(connection).exec(QStringLiteral("DEALLOCATE ALL")));
    // The statement is forgotten just before the transaction. PostgreSQL refuses every command
    // after an error inside a transaction, so a quiet second attempt is impossible there; after
    // the rollback the same run works again.
    QVERIFY(connection.transaction());
    run(error);
    QVERIFY(error.isValid());
    QVERIFY(connection.rollback());
    QCOMPARE(run(error), 42);
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
}

// A statement prepared ahead (the change dialog's load) is the one its run
// uses, and is not prepared twice; one the server forgot since is prepared
// again at the run; one the server refuses is not taken for prepared, so its
// run reports its own fault; inside a transaction nothing is sent, and the
// transaction goes on.
void TestStore::statementsPreparedAhead()
{
    TestCatalogue db;
    if (!db.isPostgreSQL())
        QSKIP("only PostgreSQL's connections prepare statements");
    QSqlDatabase connection = db.connection();
    // Counts the statements of this session that the server holds under the given text. The
    // patterns used contain no wildcard, so only the exact text matches.
    const auto preparedLike = [&](const QString &pattern) {
        QSqlQuery q(connection);
        q.prepare(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE ?"));
        q.addBindValue(pattern);
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    };
    const auto run = [&](const Statement &s, QSqlError &error) {
        QList<QVariantList> out;
        error = QSqlError();
        if (!nativeread::rows(connection, s, out, error))
            return -1;
        return out.value(0).value(0).toInt();
    };
    const Statement s{QStringLiteral("SELECT ?::int + 2"), {40}};
    QSqlError error;
    QVERIFY(nativeread::prepareAhead(connection, s));
    // The ? of the statement reaches the server as $1, so this is the text to look for.
    QCOMPARE(preparedLike(QStringLiteral("SELECT $1::int + 2")), 1);
    QVERIFY(nativeread::prepareAhead(connection, s));
    QCOMPARE(run(s, error), 42);
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    QCOMPARE(preparedLike(QStringLiteral("SELECT $1::int + 2")), 1);

    QVERIFY(QSqlQuery(connection).exec(QStringLiteral("DEALLOCATE ALL")));
    // The run must notice by itself that the statement prepared ahead is gone, and still answer 40
    // + 2.
    QCOMPARE(run(s, error), 42);
    QVERIFY2(!error.isValid(), qPrintable(error.text()));

    const Statement wrong{QStringLiteral("SELECT ?::int + no_such_column"), {40}};
    QVERIFY(!nativeread::prepareAhead(connection, wrong));
    // The server's message has to name the missing column. Had the refused statement been noted as
    // prepared, the run would complain about an unknown prepared statement instead.
    run(wrong, error);
    QVERIFY2(error.text().contains(QStringLiteral("no_such_column")), qPrintable(error.text()));
    QCOMPARE(run(s, error), 42);

    const Statement inside{QStringLiteral("SELECT ?::int + 3"), {39}};
    QVERIFY(connection.transaction());
    // A failed preparation would abort the caller's transaction, so none is tried here. The false
    // is no error: the run below does its own preparing, and the commit must succeed.
    QVERIFY(!nativeread::prepareAhead(connection, inside));
    QCOMPARE(run(inside, error), 42);
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    QVERIFY(connection.commit());
}

namespace {

// The first row of `sql`, with `bound` bound, as Qt's driver reads it,
// compared with `native` value by value, the type included.
void sameAsQtReads(const QSqlDatabase &connection, const QString &sql, const QString &bound,
                   const QVariantList &native)
{
    QSqlQuery q(connection);
    // A failing check leaves only this helper, not the test that called it; the callers therefore
    // ask currentTestFailed() before they go on.
    QVERIFY(q.prepare(sql));
    q.addBindValue(bound);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(native.size(), q.record().count());
    for (int i = 0; i < native.size(); ++i) {
        const QVariant qt = q.value(i);
        // The types are compared first because QVariant converts between numeric types when it
        // compares, so an int and a double of the same value would pass as equal.
        QVERIFY2(native[i].metaType() == qt.metaType(),
                 qPrintable(QStringLiteral("column %1: %2, Qt %3")
                                .arg(i)
                                .arg(QString::fromLatin1(native[i].metaType().name()),
                                     QString::fromLatin1(qt.metaType().name()))));
        // A null text and an empty text compare as equal, so only isNull() tells SQL's NULL from
        // ''.
        QCOMPARE(native[i].isNull(), qt.isNull());
        QCOMPARE(native[i], qt);
    }
}

} // namespace

// Rows read through sqlite3 itself (the search's hits) carry the values and
// types Qt's driver gives for the same statement: what the callers compare
// and convert stays as it was. A visitor may stop the read; a failing
// statement reports the engine's error.
void TestStore::sqliteRowsTypedAsQtTypesThem()
{
    TestCatalogue db;
    if (!db.isPostgreSQL()) {
        QSqlDatabase connection = db.connection();
        // Each column probes one way to lose something: accented letters, an empty text beside
        // NULL, a blob that begins with a zero byte, and 9007199254740993, which is 2^53 + 1 and
        // would change if it passed through a double.
        const QString sql = QStringLiteral("SELECT 42, -7.25, 'Žluťoučký kůň – 100 µA', '', NULL, x'00ff10', "
                                           "9007199254740993, ? UNION ALL SELECT 1, 2, 3, 4, 5, 6, 7, 8");
        const Statement s{sql, {QStringLiteral("Ω")}};
        QList<QVariantList> native;
        QSqlError error;
        // The statement has two rows and the visitor returns false at the first, so one row is
        // collected and stopping is not an error.
        QVERIFY(nativeread::eachSqliteRow(connection, s, [&](const QVariantList &values) {
            native.append(values);
            return false;
        }, error));
        QVERIFY2(!error.isValid(), qPrintable(error.text()));
        QCOMPARE(native.size(), 1);
        sameAsQtReads(connection, sql, QStringLiteral("Ω"), native[0]);
        if (QTest::currentTestFailed())
            return;

        // A true result with an error set means the statement was taken and failed, so the caller
        // must look at both.
        QVERIFY(nativeread::eachSqliteRow(connection, {QStringLiteral("SELECT * FROM nothing_here"), {}},
                                          [](const QVariantList &) { return true; }, error));
        QVERIFY(error.isValid());
        QVERIFY2(error.text().contains(QStringLiteral("nothing_here")), qPrintable(error.text()));
        return;
    }
    QSqlError error;
    // On another engine the answer is false with no error: nothing was run, and the caller is free
    // to read another way.
    QVERIFY(!nativeread::eachSqliteRow(db.connection(), {QStringLiteral("SELECT 1"), {}},
                                       [](const QVariantList &) { return true; }, error));
    QVERIFY(!error.isValid());
}

// The same for PostgreSQL's rows read through libpq (a bigint that is
// not negative, which no hit holds, Qt reads as unsigned). A visitor that stops
// or throws leaves the connection free for the next statement (the rest of
// a large result is cancelled, or taken unvisited inside a transaction), and
// the exception reaches the caller.
void TestStore::postgresRowsTypedAsQtTypesThem()
{
    TestCatalogue db;
    QSqlDatabase connection = db.connection();
    QSqlError error;
    const auto all = [](const QVariantList &) { return true; };
    if (!db.isPostgreSQL()) {
        QVERIFY(!nativeread::eachPostgresRow(connection, {QStringLiteral("SELECT 1"), {}}, all, error));
        QVERIFY(!error.isValid());
        return;
    }
    const QString sql = QStringLiteral(
        "SELECT 42, -9007199254740993::bigint, -7.25::float8, 1.5::numeric, true, 'Žluťoučký kůň – 100 µA', '', "
        "NULL::text, NULL::int, ?::text UNION ALL SELECT 1, 2, 3, 4, false, 'a', 'b', 'c', 5, 'd'");
    const Statement s{sql, {QStringLiteral("Ω")}};
    QList<QVariantList> native;
    QVERIFY(nativeread::eachPostgresRow(connection, s, [&](const QVariantList &values) {
        native.append(values);
        return true;
    }, error));
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    QCOMPARE(native.size(), 2);
    sameAsQtReads(connection, sql, QStringLiteral("Ω"), native[0]);
    if (QTest::currentTestFailed())
        return;

    // Asks the connection for something new. This would fail if rows of the abandoned result were
    // still waiting on it.
    auto stillWorks = [&] {
        std::optional<QVariant> value;
        QSqlError after;
        return nativeread::firstValue(connection, {QStringLiteral("SELECT 7"), {}}, value, after) && !after.isValid()
               && value && value->toInt() == 7;
    };
    const Statement many{QStringLiteral("SELECT n FROM generate_series(1, ?::int) AS n"), {100000}};
    int visited = 0;
    // The visitor agrees to go on at rows 1 and 2 and declines at row 3, so exactly three of the
    // 100000 rows are visited.
    QVERIFY(nativeread::eachPostgresRow(connection, many, [&](const QVariantList &) { return ++visited < 3; }, error));
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    QCOMPARE(visited, 3);
    QVERIFY(stillWorks());
    visited = 0;
    bool thrown = false;
    try {
        nativeread::eachPostgresRow(connection, many, [&](const QVariantList &) -> bool {
            if (++visited == 2)
                throw std::runtime_error("no longer wanted");
            return true;
        }, error);
    } catch (const std::runtime_error &) {
        thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(visited, 2);
    QVERIFY(stillWorks());

    // Stopped outside a transaction block, a statement that goes on sending
    // rows is cancelled on the server: a sequence it draws from row by row
    // stops far short of the end. Inside a block every row is taken, and
    // the caller's transaction goes on.
    QSqlQuery sequence(connection);
    // Each row produced draws one number from this sequence, so its last value shows how far the
    // server got, whatever the client has read.
    QVERIFY(sequence.exec(QStringLiteral("CREATE TEMPORARY SEQUENCE drawn")));
    const auto drawn = [&] {
        QSqlQuery last(connection);
        return last.exec(QStringLiteral("SELECT last_value FROM drawn")) && last.next() ? last.value(0).toLongLong()
                                                                                      : -1;
    };
    const Statement drawing{QStringLiteral("SELECT nextval('drawn') FROM generate_series(1, ?::int)"), {1000000}};
    visited = 0;
    QVERIFY(nativeread::eachPostgresRow(connection, drawing, [&](const QVariantList &) { return ++visited < 3; },
                                        error));
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    QCOMPARE(visited, 3);
    // The lower limit also rules out the -1 that drawn() returns when the sequence cannot be read.
    QVERIFY2(drawn() > 0 && drawn() < 1000000, qPrintable(QString::number(drawn())));
    QVERIFY(stillWorks());
    QVERIFY(sequence.exec(QStringLiteral("ALTER SEQUENCE drawn RESTART")));
    QVERIFY(connection.transaction());
    const Statement fewer{drawing.sql, {300000}};
    // The visitor stops at the first row, yet all 300000 are drawn: cancelling inside a block
    // would abort the caller's transaction, so the rest is received and dropped. That costs the
    // full result, hence the smaller number here.
    QVERIFY(nativeread::eachPostgresRow(connection, fewer, [&](const QVariantList &) { return false; }, error));
    QVERIFY2(!error.isValid(), qPrintable(error.text()));
    QCOMPARE(drawn(), 300000);
    QVERIFY(stillWorks());
    QVERIFY(connection.commit());

    QVERIFY(nativeread::eachPostgresRow(connection, {QStringLiteral("SELECT * FROM nothing_here"), {}}, all, error));
    QVERIFY(error.isValid());
    QVERIFY2(error.text().contains(QStringLiteral("nothing_here")), qPrintable(error.text()));
    QVERIFY(stillWorks());
}

// A prepared write is planned once for all its runs, and the setting that
// says so stays with that write: the connection's other statements are
// planned as before, after a run that succeeded and after one that failed,
// inside a transaction and outside one; the connection works on after both.
void TestStore::preparedWritesLeaveThePlanSettingAlone()
{
    TestCatalogue db;
    if (!db.isPostgreSQL())
        QSKIP("only PostgreSQL's connections prepare statements");
    QSqlDatabase connection = db.connection();
    auto setting = [&] {
        QSqlQuery q(connection);
        if (!q.exec(QStringLiteral("SHOW plan_cache_mode")) || !q.next())
            return QStringLiteral("(unread)");
        return q.value(0).toString();
    };
    const QString before = setting();
    QVERIFY(QSqlQuery(connection).exec(QStringLiteral("CREATE TEMP TABLE t (n int PRIMARY KEY)")));
    QVERIFY(QSqlQuery(connection).exec(QStringLiteral("INSERT INTO t VALUES (1)")));
    // RETURNING gives the insert a result row, so a successful run can be checked by the value it
    // hands back. The value 1 is already in the table and makes the insert fail as a duplicate.
    const Statement insert{QStringLiteral("INSERT INTO t VALUES (?) RETURNING n"), {1}};
    struct Case {
        const char *what;
        bool inTransaction;
        bool fails;
    };
    // The failing cases stand between the good ones, so the setting is also checked on a statement
    // already prepared and after an aborted transaction.
    for (const Case &c : {Case{"first run", false, false}, Case{"a duplicate", false, true},
                          Case{"a duplicate in a transaction", true, true}, Case{"in a transaction", true, false}}) {
        // Removes what the earlier cases inserted but keeps the 1 that makes a duplicate. It runs
        // before the transaction opens, so a rollback does not bring those rows back.
        QSqlQuery(connection).exec(QStringLiteral("DELETE FROM t WHERE n > 1"));
        Statement s = insert;
        if (!c.fails)
            s.values = {QVariant(c.inTransaction ? 3 : 2)};
        if (c.inTransaction)
            QVERIFY(connection.transaction());
        QList<QVariantList> out;
        QSqlError error;
        QVERIFY(nativeread::rows(connection, s, out, error));
        QCOMPARE(error.isValid(), c.fails);
        if (!c.fails)
            QCOMPARE(out.value(0).value(0).toInt(), s.values.first().toInt());
        if (c.inTransaction) {
            // After the duplicate PostgreSQL accepts nothing but the end of the transaction, and
            // SHOW in setting() would fail too, so the rollback has to come before the check.
            if (c.fails)
                QVERIFY(connection.rollback());
            else
                QVERIFY(connection.commit());
        }
        QVERIFY2(setting() == before, c.what);
    }
    QSqlQuery count(connection);
    QVERIFY(count.exec(QStringLiteral("SELECT count(*) FROM t")) && count.next());
    // The 2 from the first case was deleted again, which leaves the original 1 and the 3 committed
    // by the last case.
    QCOMPARE(count.value(0).toInt(), 2);
}

// The class with Q_OBJECT is declared in this .cpp, so moc's output has to be included here, after
// the declaration, or the program would not link.
QTEST_MAIN(TestStore)
#include "tst_store.moc"
