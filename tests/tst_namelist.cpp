/*
 * Checks the compact name storage Names, the list model NameList that takes it over, and the
 * rewriting of "?" marks in SQL. Names are appended as UTF-8 bytes or as UTF-16 text, squeezed,
 * and then moved into the model with replace(), which resets the views. Reading back by index must
 * give the text in the order it was appended, duplicates included.
 */
#include "namelist.h"
#include "nativeread.h"

#include <QSignalSpy>
#include <QtTest>

using namespace partanex;

class TestNameList : public QObject
{
    Q_OBJECT
private slots:
    void utf8Names_data();
    void utf8Names();
    void manyNamesKeepOrderAndDuplicates();
    void replaceResetsViewsAndSignals();
    void movedFromIsEmpty();
    void numberedPlaceholders_data();
    void numberedPlaceholders();
};

void TestNameList::utf8Names_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << QByteArray("BC547") << QString("BC547");
    // An empty name still takes an index of its own; if it were dropped, "po" would move from 2 to
    // 1 and the count would be 2.
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("czech after ascii") << QByteArray("Tranzistor Šumák") << QString("Tranzistor Šumák");
    QTest::newRow("czech first") << QByteArray("Řádek 1") << QString("Řádek 1");
    QTest::newRow("outside the BMP") << QByteArray("Op \xF0\x9F\x94\x8A amp") << QString::fromUtf8("Op \xF0\x9F\x94\x8A amp");
    // 0xFF never occurs in valid UTF-8, so it decodes to one U+FFFD and the B after it survives.
    // The literal is split because B is a hex digit and would otherwise join the escape.
    QTest::newRow("malformed byte") << QByteArray("A\xFF" "B") << QString("A\uFFFDB");
    // 0xC5 opens a two-byte sequence whose second byte is absent. The decoder must stop at the
    // name's end and not look for it in the "po" stored next.
    QTest::newRow("cut sequence at the end") << QByteArray("AB\xC5") << QString("AB\uFFFD");
    // Longer than 65535, the most a 16-bit length could hold.
    QTest::newRow("long") << QByteArray(70000, 'x') << QString(70000, QChar('x'));
}

// Each name is decoded on its own: a broken sequence never spills into the
// next name, and neighbours keep their own text. The stored bytes are the
// engine's, whatever they hold.
void TestNameList::utf8Names()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QString, expected);
    Names names;
    // The length is in bytes, not characters: ř takes two, so four letters make 5.
    names.appendUtf8("před", 5);
    names.appendUtf8(utf8.constData(), utf8.size());
    names.appendUtf8("po", 2);
    names.squeeze();
    QCOMPARE(names.count(), 3);
    QCOMPARE(names.at(0), QString("před"));
    QCOMPARE(names.at(1), expected);
    QCOMPARE(names.at(2), QString("po"));
    QCOMPARE(QByteArray(names.utf8(1).data(), names.utf8(1).size()), utf8);
}

// Enough names to grow both buffers many times over.
void TestNameList::manyNamesKeepOrderAndDuplicates()
{
    Names names;
    QStringList expected;
    for (int i = 0; i < 200000; ++i) {
        // Indexes 7, 1007, 2007 and so on share one name, 200 in all; the other names count down,
        // so a list that sorted or merged them would fail.
        const QString name = i % 1000 == 7 ? QString("stejný") : QString("N%1").arg(199999 - i);
        expected.append(name);
        if (i % 2)
            names.append(name);
        else
            names.appendUtf8(name.toUtf8().constData(), name.toUtf8().size());
    }
    names.squeeze();
    NameList list;
    list.replace(std::move(names));
    QCOMPARE(list.count(), expected.size());
    QCOMPARE(list.rowCount(), int(expected.size()));
    QCOMPARE(list.stringList(), expected);
    QCOMPARE(list.data(list.index(123456)).toString(), expected[123456]);
    QCOMPARE(list.name(7), QString("stejný"));
    QCOMPARE(QString::fromUtf8(list.nameUtf8(7).data(), list.nameUtf8(7).size()), QString("stejný"));
    // One past the last row, then a second column: the model has neither, so no valid index may
    // come back.
    QVERIFY(!list.index(int(expected.size())).isValid());
    QVERIFY(!list.index(0, 1).isValid());
    QVERIFY(!list.data(list.index(0), Qt::DecorationRole).isValid());
}

void TestNameList::replaceResetsViewsAndSignals()
{
    NameList list;
    // Both spies must be connected before the first replace(), or its signals would go uncounted.
    QSignalSpy refilled(&list, &NameList::refilled);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    Names first;
    first.append(u"A");
    first.append(u"B");
    list.replace(std::move(first));
    QCOMPARE(refilled.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(list.stringList(), (QStringList{"A", "B"}));

    // Replacing with nothing still announces itself, so listeners learn that the list was emptied.
    list.replace(Names());
    QCOMPARE(refilled.count(), 2);
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.rowCount(), 0);
    QVERIFY(!list.data(list.index(0)).isValid());
}

void TestNameList::movedFromIsEmpty()
{
    Names a;
    a.append(u"X");
    Names b = std::move(a);
    // The standard leaves a moved-from object merely valid; Names goes further and must be empty
    // and fit for new appends.
    QCOMPARE(a.count(), 0);
    a.append(u"Y");
    QCOMPARE(a.at(0), QString("Y"));
    QCOMPARE(b.at(0), QString("X"));
}

void TestNameList::numberedPlaceholders_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << "SELECT a FROM t WHERE p = 'NPN'" << "SELECT a FROM t WHERE p = 'NPN'";
    QTest::newRow("two") << "SELECT a FROM t WHERE x >= ? AND x <= ?" << "SELECT a FROM t WHERE x >= $1 AND x <= $2";
    QTest::newRow("mark inside a literal") << "SELECT a FROM t WHERE p = 'a?b' AND x = ?"
                                           << "SELECT a FROM t WHERE p = 'a?b' AND x = $1";
    // The doubled quote is an escaped quote, so the literal goes on and its "?" is text. The mark
    // after it is therefore the first one and becomes $1, not $2.
    QTest::newRow("doubled quote") << "SELECT a FROM t WHERE p = 'O''Neil?' AND x = ?"
                                   << "SELECT a FROM t WHERE p = 'O''Neil?' AND x = $1";
    QTest::newRow("quoted identifier") << "SELECT \"a?\" FROM t WHERE x = ?" << "SELECT \"a?\" FROM t WHERE x = $1";
}

void TestNameList::numberedPlaceholders()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QCOMPARE(nativeread::numberedPlaceholders(sql), expected);
}

QTEST_GUILESS_MAIN(TestNameList)
#include "tst_namelist.moc"
