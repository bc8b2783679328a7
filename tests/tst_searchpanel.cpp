// The search box of the main window driven as a user drives it: typing,
// Enter, Esc, Ctrl+F, the result list and its jump to the part's tab; the
// note under an add dialog's name box.

#include "appdriver.h"
#include "changewatcher.h"
#include "partsearch.h"
#include "searchpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

using namespace partanex;
using namespace partanex::test;

namespace {

// The categories are bound once, while the program's globals are set up, so category() has to
// answer before main() runs. The references then serve both the fixture and the test functions.
const Category &BT = category("BT");
const Category &UT = category("UT");
const Category &OA = category("OA");

void addFixture(TestCatalogue &db)
{
    // The line break matters: the description column of the result list shows only the first line,
    // and resultsFollowTyping() checks that "v pouzdře TO-92" is left out.
    db.addPart(BT, "BC547", {"NPN"}, {}, "Univerzální tranzistor\nv pouzdře TO-92");
    db.addPart(BT, "BC557", {"PNP"}, {}, "Doplňkový typ");
    db.addPart(UT, "2N7000", {"N-MOSFET"}, {}, "Spínací");
    db.addPart(OA, "LM358", {"Low_power", "Sym", "Nesym"}, {}, "Dvojitý operační zesilovač");
    db.addPart(OA, "NE5532", {"Low_noise", "Nesym"}, {}, "Nízkošumový zesilovač");
}

// Makes the index through a catalogue of its own, gone again on return, so the program under test
// later finds the index in the database just as it would one made by another program.
void makeIndex(TestCatalogue &db)
{
    Catalogue catalogue(db.config());
    for (const Category &c : categories())
        catalogue.createSearchIndex(c);
}

// Looks its widgets up by object name at each call and keeps nothing but the App, which has to
// outlive it. The windows must exist before the first call, so the tests start the app first.
struct SearchDriver {
    App &app;
    QLineEdit *box() const { return child<QLineEdit>(app.windows->form1.get(), "edtHledat"); }
    QTreeWidget *results() const { return child<QTreeWidget>(app.windows->form1.get(), "lstVysledky"); }
    QLabel *status() const { return child<QLabel>(app.windows->form1.get(), "lblVysledky"); }
    // The part names are in column 0, read in the order shown, so a comparison checks the ranking
    // as well as the contents.
    QStringList names() const
    {
        QStringList list;
        for (int i = 0; i < results()->topLevelItemCount(); ++i)
            list.append(results()->topLevelItem(i)->text(0));
        return list;
    }
    // Empties the box first, so that a second search in the same test does not depend on what the
    // first one left. The answer comes later, which is why callers wait with QTRY_ macros instead
    // of comparing at once.
    void search(const QString &text) const
    {
        box()->clear();
        typeText(box(), text);
    }
};

} // namespace

class TestSearchPanel : public QObject
{
    Q_OBJECT
private slots:
    void resultsFollowTyping();
    void keys();
    void jumpToThePart_data();
    void jumpToThePart();
    void jumpToASubTypeNoItemOffers();
    void twoHundredShown();
    void withoutIndexTheTooltipSaysSo();
    void addDialogNotesASimilarName();
    void resultsFollowTheCatalogue();
};

void TestSearchPanel::resultsFollowTyping()
{
    App app;
    addFixture(app.db);
    makeIndex(app.db);
    app.start();
    SearchDriver s{app};
    QVERIFY(s.results()->isHidden());
    QCOMPARE(s.box()->placeholderText(), "Hledat součástku…");

    // Recording starts before the first query, so the check at the end covers all three searches.
    BoxRecorder boxes;
    s.search("bc5");
    QTRY_COMPARE(s.names(), (QStringList{"BC547", "BC557"}));
    QVERIFY(s.results()->isVisible());
    const QTreeWidgetItem *first = s.results()->topLevelItem(0);
    QCOMPARE(first->text(1), "Bipolární tranzistory");
    QCOMPARE(first->text(2), "NPN");
    QCOMPARE(first->text(3), "Univerzální tranzistor");
    QCOMPARE(s.status()->text(), "Nalezeno: 2");

    // The flags of an amplifier name its sub-type.
    s.search("nizkosumovy");
    // The query has no accents and covers only the description "Nízkošumový zesilovač", so the hit
    // comes from folded description words and not from a name.
    QTRY_COMPARE(s.names(), QStringList{"NE5532"});
    QCOMPARE(s.results()->topLevelItem(0)->text(2), "Low_noise, Nesym");

    // Nothing found is an empty list and a line saying so, no box.
    s.search("qq%'\"");
    // The wait is on the status line because its text belongs to this query alone. Once it reads
    // so, the list can be checked without waiting.
    QTRY_COMPARE(s.status()->text(), "Nic nenalezeno");
    QVERIFY(s.names().isEmpty());
    QVERIFY(s.results()->isVisible());
    QVERIFY(boxes.boxes().isEmpty());
}

// No index is made here, so the search behind Enter runs as the plain scan.
void TestSearchPanel::keys()
{
    App app;
    addFixture(app.db);
    app.start();
    SearchDriver s{app};
    // Keyboard focus exists only in the active window; without the wait, hasFocus() could stay
    // false however well the shortcut works.
    app.windows->form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.windows->form1.get()));
    // Focus starts on a part list, away from the search box, to show that Ctrl+F works from
    // elsewhere in the window.
    QListView *list = app.list(BT);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(s.box()->hasFocus());

    // Enter searches at once, without waiting for the pause after typing.
    s.box()->setText("2n7");
    QTest::keyClick(s.box(), Qt::Key_Return);
    QTRY_COMPARE(s.names(), QStringList{"2N7000"});

    // The key event is handled before keyClick() returns, so the cleared box and the hidden list
    // are compared directly.
    QTest::keyClick(s.box(), Qt::Key_Escape);
    QCOMPARE(s.box()->text(), "");
    QVERIFY(s.results()->isHidden());
    QVERIFY(s.status()->isHidden());
}

void TestSearchPanel::jumpToThePart_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("byKeyboard");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("selectors");  // the selectors' items afterwards
    QTest::addColumn<QString>("memo");
    QTest::newRow("PNP by Enter") << "bc557" << true << "BT" << "BC557" << QStringList{"PNP"} << "Doplňkový typ";
    QTest::newRow("MOSFET by double-click") << "2n7000" << false << "UT" << "2N7000" << QStringList{"N-MOSFET"}
                                            << "Spínací";
    // Usage and supply both set from the part's flags.
    QTest::newRow("OA usage and supply") << "ne5532" << true << "OA" << "NE5532"
                                         << QStringList{"Low_noise", "Nesym"} << "Nízkošumový zesilovač";
    // A part with both supplies keeps the supply already chosen.
    QTest::newRow("OA, supply kept") << "lm358" << false << "OA" << "LM358" << QStringList{"Low_power", "Sym"}
                                     << "Dvojitý operační zesilovač";
}

// Runs one search, opens its first hit by keyboard or mouse, then checks the whole chain: the tab,
// its selectors, the list, the selected part and its description.
void TestSearchPanel::jumpToThePart()
{
    QFETCH(QString, query);
    QFETCH(bool, byKeyboard);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QStringList, selectors);
    QFETCH(QString, memo);
    const Category &c = category(code);
    App app;
    addFixture(app.db);
    makeIndex(app.db);
    app.start();
    SearchDriver s{app};
    s.search(query);
    QTRY_VERIFY(!s.names().isEmpty());
    QCOMPARE(s.names().first(), name);

    if (byKeyboard) {
        // Down hands the focus from the box to the list, and Enter there opens the current row.
        // The focus is checked in between because the second key is sent straight to the list and
        // would arrive even if the first had done nothing.
        QTest::keyClick(s.box(), Qt::Key_Down);
        QVERIFY(s.results()->hasFocus());
        QTest::keyClick(s.results(), Qt::Key_Return);
    } else {
        QTreeWidget *results = s.results();
        // Until the row is laid out its rectangle is empty, and a click at the centre of that
        // would miss it.
        QTRY_VERIFY(!results->visualItemRect(results->topLevelItem(0)).isEmpty());
        const QRect place = results->visualItemRect(results->topLevelItem(0));
        // A real double-click: the first click, then the second as a double-click.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, place.center());
        QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, place.center());
    }

    auto *pages = child<QTabWidget>(app.windows->form1.get(), "PageControl1");
    QCOMPARE(pages->currentWidget(), app.tab(c));
    // The texts are gathered in the order of the form's selectors, so for OA the expected list
    // reads usage first, then supply.
    QStringList chosen;
    for (const SelectorForm &look : form(c).selectors)
        chosen.append(child<QComboBox>(app.tab(c), look.objectName)->currentText());
    QCOMPARE(chosen, selectors);
    // The list is the one the selectors list, with the part selected.
    Catalogue reader(app.db.config());
    // A second catalogue reads the names afresh, using the selection the tab holds after the jump.
    // A tab that moved its selectors without refreshing its list would fail here.
    QCOMPARE(app.listed(c), reader.names(c, statements::defaultList(c, app.tab(c)->selection())));
    QCOMPARE(app.tab(c)->selectedName(), std::optional<QString>(name));
    QCOMPARE(app.mainMemo(c)->toPlainText(), memo);
}

// An imported part whose Typ no selector item lists: the tab lists every
// sub-type ("Všechny typy"), so the part is there to be selected.
void TestSearchPanel::jumpToASubTypeNoItemOffers()
{
    App app;
    addFixture(app.db);
    app.db.addPart(UT, "BF245", {"JFET-P"}, {}, "Typ mimo výběr");
    makeIndex(app.db);
    app.start();
    SearchDriver s{app};
    s.search("bf245");
    QTRY_VERIFY(!s.names().isEmpty());
    QCOMPARE(s.names().first(), "BF245");
    QTest::keyClick(s.box(), Qt::Key_Down);
    QTest::keyClick(s.results(), Qt::Key_Return);

    QVERIFY(child<QCheckBox>(app.tab(UT), "chkVsechnyTypyUT")->isChecked());
    QCOMPARE(app.tab(UT)->selectedName(), std::optional<QString>("BF245"));
    QCOMPARE(app.mainMemo(UT)->toPlainText(), "Typ mimo výběr");
}

void TestSearchPanel::twoHundredShown()
{
    // The index is made while the table is empty, so the 250 parts reach it only through their
    // inserts.
    App app;
    makeIndex(app.db);
    // One transaction around all inserts spares a commit for each part.
    app.db.exec("BEGIN");
    for (int i = 0; i < 250; ++i)
        app.db.addPart(BT, QString("CAP%1").arg(i, 3, 10, QChar('0')), {"NPN"});
    app.db.exec("COMMIT");
    app.start();
    SearchDriver s{app};
    s.search("CAP");
    QTRY_COMPARE(s.results()->topLevelItemCount(), ShownHits);
    // 250 matches less the 200 shown leave 50. The rows and this line are waited for separately,
    // since the total may have to be counted apart from the hits.
    QTRY_COMPARE(s.status()->text(), "… a dalších 50");
}

void TestSearchPanel::withoutIndexTheTooltipSaysSo()
{
    App app;
    addFixture(app.db);
    app.start();
    SearchDriver s{app};
    QTRY_VERIFY(s.box()->toolTip().contains("partanex-catalogue upgrade"));
    // It still finds, by reading every part.
    s.search("bc547");
    // BC547 matches by name. BC557 differs from it in one character and its description does not
    // mention BC547, so it comes second as a near miss.
    QTRY_COMPARE(s.names(), (QStringList{"BC547", "BC557"}));
}

void TestSearchPanel::addDialogNotesASimilarName()
{
    App app;
    addFixture(app.db);
    makeIndex(app.db);
    app.start();
    app.pressAdd(UT);
    AddDialog *dialog = app.addDialog(UT);
    auto *note = child<QLabel>(dialog, "lblPodobnaUT");
    // Taken before any note appears. The comparison at the end shows that a long note does not
    // make the dialog grow.
    const QSize size = dialog->size();
    // Without its space the text has the same key as BC547, a part of another table than the one
    // this dialog adds to, so the lookup has to cover all tables.
    typeText(child<QLineEdit>(dialog, edit(UT, 1)), "bc 547");
    QTRY_COMPARE(note->text(), "Podobná součástka už je v katalogu: BC547 (Bipolární tranzistory)");
    typeText(child<QLineEdit>(dialog, edit(UT, 1)), "XQ");
    QTRY_COMPARE(note->text(), "");
    // 2N7001 is one character away from 2N7000. The text is set in one go here, so the note has to
    // follow any change of the box and not just key presses.
    child<QLineEdit>(dialog, edit(UT, 1))->setText("2N7001");
    QTRY_COMPARE(note->text(), "Podobná součástka už je v katalogu: 2N7000 (Unipolární tranzistory)");
    QCOMPARE(dialog->size(), size);
}

QTEST_MAIN(TestSearchPanel)

void TestSearchPanel::resultsFollowTheCatalogue()
{
    App app;
    app.db.addHistory();
    addFixture(app.db);
    makeIndex(app.db);
    app.start();
    // The watcher's first look, from which it counts other desks' changes.
    app.windows->watcher->poll();
    QTest::qWait(600);
    SearchDriver s{app};
    const auto current = [&s] {
        const QTreeWidgetItem *item = s.results()->currentItem();
        return item ? item->text(0) : QString();
    };
    s.search("bc5");
    QTRY_COMPARE(s.names(), (QStringList{"BC547", "BC557"}));
    s.results()->setCurrentItem(s.results()->topLevelItem(1));

    // This desk's own deletion: the part leaves the results, the chosen one
    // stays chosen.
    QCOMPARE(app.catalogue->removePart(BT, "BC547"), 1);
    QTRY_COMPARE(s.names(), QStringList{"BC557"});
    QCOMPARE(current(), QString("BC557"));

    // Another desk's new part comes in as the watcher hears of it.
    const QByteArray user = qgetenv("USER");
    qputenv("USER", "kolega");
    Catalogue deskB(app.db.config());
    qputenv("USER", user);
    deskB.addPart(BT, {"BC550", 1.0, 1.0, 1.0, 1.0, 1.0, "", "NPN"});
    app.windows->watcher->poll();
    QTRY_COMPARE_WITH_TIMEOUT(s.names(), (QStringList{"BC550", "BC557"}), 5000);
    QCOMPARE(current(), QString("BC557"));

    // An import writes on a worker of its own and ends by refilling the
    // lists: the results follow it too.
    app.db.addPart(BT, "BC556", {"PNP"});
    app.windows->form1->refreshLists();
    QTRY_COMPARE(s.names(), (QStringList{"BC550", "BC556", "BC557"}));

    // Hidden results are not read again.
    s.box()->clear();
    QTRY_VERIFY(s.results()->isHidden());
    deskB.removePart(BT, "BC550");
    app.windows->watcher->poll();
    QTest::qWait(2 * SearchPanel::ChangePause);
    QVERIFY(s.results()->isHidden());
    QCOMPARE(s.names(), QStringList{});
}

#include "tst_searchpanel.moc"
