/*
 * Runs the catalogue tool's fill command on a TestCatalogue and reads the result back to check
 * what was written. The first test judges the values row by row against the column kinds in the
 * category descriptors; the next two cover refusal, --replace and bad arguments by exit code and
 * message. The last one skips the database and calls syntheticPart() directly, since the names it
 * makes have to stay distinct beyond the number of parts filled. The constructor argument decides
 * the starting point: with false the catalogue has no tables, by default it has them.
 */
#include "catalogue.h"
#include "cataloguetoolrun.h"
#include "fillcommand.h"
#include "statements.h"
#include "testcatalogue.h"

#include <QSet>
#include <QtTest>

using namespace partanex;
using namespace partanex::test;

class TestFillCommand : public QObject
{
    Q_OBJECT
private slots:
    void fillsEveryTableWithPlausibleParts();
    void refusesExistingTablesUnlessReplaced();
    void wrongCount_data();
    void wrongCount();
    void partsFollowFromTheirIndex();
};

// Every row as the program reads it: unique names, values of the kinds the
// dialogs would write, sub-types and flags a list can find.
void TestFillCommand::fillsEveryTableWithPlausibleParts()
{
    TestCatalogue db{false};
    const ToolOutput r = runCatalogueTool({"fill", "400"}, db);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains("Bipolarni_tranzistory: vloženo 400 syntetických součástek"), qPrintable(r.out));

    Catalogue catalogue(db.config());
    for (const Category &c : categories()) {
        const QList<QVariantList> rows = catalogue.rows(c);
        QCOMPARE(rows.size(), 400);
        QSet<QString> names;
        for (const QVariantList &row : rows) {
            bool usage = false;
            bool supply = false;
            for (int i = 0; i < c.columns.size(); ++i) {
                const Column &col = c.columns[i];
                const QVariant &v = row[i];
                switch (col.kind) {
                case ColumnKind::Name:
                    names.insert(v.toString());
                    QVERIFY2(v.toString().size() >= 7 && v.toString().size() <= 10, qPrintable(v.toString()));
                    break;
                case ColumnKind::Number:
                    QVERIFY2(v.toDouble() == NotGivenValue || v.toDouble() > 0, qPrintable(v.toString()));
                    break;
                case ColumnKind::Description:
                    QVERIFY(!v.toString().isEmpty() && v.toString().size() <= DescriptionMaxLength);
                    break;
                case ColumnKind::SubType:
                    QVERIFY2(c.selectors.first().items.contains(v.toString()), qPrintable(v.toString()));
                    break;
                case ColumnKind::Flag:
                    QVERIFY2(v.toString() == FlagSet || v.toString() == FlagClear, qPrintable(v.toString()));
                    usage |= col.group == FlagGroup::Usage && v.toString() == FlagSet;
                    supply |= col.group == FlagGroup::Supply && v.toString() == FlagSet;
                    break;
                }
            }
            // A part needs at least one flag set in a group that has columns. Where the category
            // has no such columns, usage stays false and the expected value is false too, so the
            // comparison still holds.
            QCOMPARE(usage, !c.flagColumns(FlagGroup::Usage).isEmpty());
            QCOMPARE(supply, !c.flagColumns(FlagGroup::Supply).isEmpty());
        }
        QCOMPARE(names.size(), 400);
        // The initial list of every tab holds a sizeable share, not all and not none.
        const qsizetype listed =
            catalogue.names(c, statements::defaultList(c, statements::initialSelection(c))).size();
        // Between 41 and 359 of the 400 parts pass.
        QVERIFY2(listed > 40 && listed < 360, qPrintable(QString("%1: %2").arg(c.code).arg(listed)));
    }
}

void TestFillCommand::refusesExistingTablesUnlessReplaced()
{
    TestCatalogue db;
    const Category &bt = category("BT");
    db.addPart(bt, "Vlastní", {"NPN"});
    const ToolOutput refused = runCatalogueTool({"fill", "10"}, db);
    // Exit code 1 means a run that was refused; wrong arguments give 2.
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains("--replace"), qPrintable(refused.err));
    QCOMPARE(rowCounts(db.config()).value("BT"), 1);

    const ToolOutput replaced = runCatalogueTool({"fill", "10", "--replace"}, db);
    QVERIFY2(replaced.code == 0, qPrintable(replaced.err));
    // The hand-made part has to be gone too: had it stayed, BT would hold 11.
    for (const int count : rowCounts(db.config()))
        QCOMPARE(count, 10);
}

void TestFillCommand::wrongCount_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no count") << QStringList{"fill"};
    QTest::newRow("not a number") << QStringList{"fill", "mnoho"};
    QTest::newRow("negative") << QStringList{"fill", "-5"};
}

void TestFillCommand::wrongCount()
{
    QFETCH(QStringList, args);
    TestCatalogue db{false};
    const ToolOutput r = runCatalogueTool(args, db);
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains("POČET"), qPrintable(r.err));
    // A rejected count leaves the catalogue without a single table.
    QVERIFY(tablesIn(db).isEmpty());
}

// The benchmarks add parts past the filled ones: those must not collide with
// any filled name, and a part must not depend on when it was made.
void TestFillCommand::partsFollowFromTheirIndex()
{
    for (const Category &c : categories()) {
        const int name = c.nameIndex();
        QSet<QString> names;
        // The index runs to 1999 while the last argument stays 1000, which covers the parts added
        // past the filled ones. One repeated name would leave 1999 in the set.
        for (qsizetype i = 0; i < 2000; ++i)
            names.insert(cataloguetool::syntheticPart(c, i, 1000)[name].toString());
        QCOMPARE(names.size(), 2000);
        QCOMPARE(cataloguetool::syntheticPart(c, 77, 1000), cataloguetool::syntheticPart(c, 77, 1000));
    }
}

QTEST_MAIN(TestFillCommand)
#include "tst_fillcommand.moc"
