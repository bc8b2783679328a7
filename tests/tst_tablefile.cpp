/*
 * Writes small tables byte by byte into a temporary folder and checks what comes back when they
 * are opened. sniff turns a path into a Format; Reader takes both and hands out raw records, the
 * header among them, while Table keeps the header and units row apart and hands out the data rows.
 * Some tests sniff first, others pass a fixed Format so that parsing is checked without detection.
 * Refusals arrive as TransferError, whose Czech message is matched by a fragment. The tests share
 * nothing but the folder, so each writes its own file before reading.
 */
#include "codepages.h"
#include "tablefile.h"
#include "transfererror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace partanex;
using namespace partanex::tablefile;

// Lets addColumn and QFETCH carry an Encoding in a data table. The macro has to stand outside any
// namespace and ahead of the first use, hence the full name.
Q_DECLARE_METATYPE(partanex::tablefile::Encoding)

// Any table saved as text, read as a stream: the encoding and separator it
// comes in, its header, units row and rows, and the files that are no table.
class TestTableFile : public QObject
{
    Q_OBJECT

private slots:
    void detectsFormat_data();
    void detectsFormat();
    void readsRecords();
    void unitsRowAndBlankRows();
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
    void refusesAHundredMegabyteLine();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QTemporaryDir m_dir;
};

// Returns the full path; the file is closed, and so flushed, on leaving. WriteOnly truncates, so
// data rows that reuse a name each start from a fresh file. A failure aborts the whole run,
// because QVERIFY can't be used in a function that returns a value.
QString TestTableFile::write(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

namespace {

// The result is dereferenced unchecked, so pass only text that the code page can represent.
QByteArray encoded(const QString &text, int codePage)
{
    return *codepages::encode(text, codePage);
}

QStringList texts(const Record &r)
{
    QStringList t;
    for (const Field &f : r.fields)
        t << f.text;
    return t;
}

} // namespace

void TestTableFile::detectsFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("firstHeader");

    // Š, ť and ž have different bytes in Windows-1250 and ISO-8859-2 (Š is 8A or A9), which gives
    // detection something to tell them apart by. The á of the header is E1 in both, so the header
    // check alone would not notice a mix-up.
    const QString czech = QStringLiteral("Název;Napětí;Poznámka\nBC547;45;Šťastný žluťoučký kůň\n");
    QTest::newRow("UTF-8, semicolons") << czech.toUtf8() << Encoding::Utf8 << false << ";" << "Název";
    QTest::newRow("UTF-8 with BOM, commas") << QByteArray("\xEF\xBB\xBFName,Uce\nBC547,45\n") << Encoding::Utf8 << true
                                            << "," << "Name";
    QTest::newRow("Windows-1250") << encoded(czech, 1250) << Encoding::Windows1250 << false << ";" << "Název";
    QTest::newRow("ISO-8859-2") << encoded(czech, codepages::Iso88592) << Encoding::Iso88592 << false << ";"
                                << "Název";
    // 21 UTF-16 units make the 42 bytes. They are copied as they lie in memory, so the FF FE mark
    // is right only on a little-endian machine.
    QTest::newRow("UTF-16 with BOM, tabs")
        << QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"Název\tUce\r\nBC547\t45\r\n"), 42)
        << Encoding::Utf16LE << true << "\t" << "Název";
    // Each line has exactly one tab, while the commas number 0, 2 and 1.
    QTest::newRow("tabs beat commas inside fields")
        << QByteArray("Part\tDescription\nBC547\tNPN, 45 V, TO-92\nBC557\tPNP, 45 V\n") << Encoding::Utf8 << false << "\t"
        << "Part";
    // Each line also holds one semicolon, but inside quotes; the two commas outside them decide.
    QTest::newRow("quoted separators do not count")
        << QByteArray("\"a;b\",c,d\n\"x;y\",1,2\n") << Encoding::Utf8 << false << "," << "a;b";
    QTest::newRow("plain ASCII is UTF-8") << QByteArray("A,B\n1,2\n") << Encoding::Utf8 << false << "," << "A";
}

void TestTableFile::detectsFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Encoding, encoding);
    QFETCH(bool, bom);
    QFETCH(QString, separator);
    QFETCH(QString, firstHeader);
    const QString path = write(QStringLiteral("f.csv"), bytes);
    const Format f = sniff(path);
    QCOMPARE(f.encoding, encoding);
    QCOMPARE(f.bom, bom);
    QCOMPARE(QString(f.separator), separator);
    // Opening the table with the sniffed format shows that it is usable too: a byte order mark
    // left unskipped would stick to the first header.
    Table table(path, f);
    QCOMPARE(table.headers().first(), firstHeader);
}

void TestTableFile::readsRecords()
{
    // Quoted fields keep separators, doubled quotes and line breaks; a
    // record's row counts spreadsheet rows, not file lines.
    const QString path = write(QStringLiteral("r.csv"), "Name,Note,Value\r\n"
                                                        "\"BC547\",\"a \"\"quoted\"\", text\",45\r\n"
                                                        "\"two\nlines\",plain,\"\"\r\n"
                                                        "last,x,1");
    Reader reader(path, {Encoding::Utf8, false, QLatin1Char(',')});
    Record r;
    QVERIFY(reader.next(r));
    QCOMPARE(texts(r), (QStringList{"Name", "Note", "Value"}));
    QVERIFY(reader.next(r));
    QCOMPARE(texts(r), (QStringList{"BC547", "a \"quoted\", text", "45"}));
    QVERIFY(r.fields[0].quoted);
    QVERIFY(reader.next(r));
    QCOMPARE(texts(r), (QStringList{"two\nlines", "plain", ""}));
    QCOMPARE(r.row, 3);
    QCOMPARE(r.line, 3);
    // The flag tells a quoted empty field from one with nothing between its separators.
    QVERIFY(r.fields[2].quoted);
    QVERIFY(reader.next(r));
    QCOMPARE(r.row, 4);
    QCOMPARE(r.line, 5);
    QCOMPARE(texts(r), (QStringList{"last", "x", "1"}));
    // The last record has no line break and must still be delivered before the end is reported.
    QVERIFY(!reader.next(r));
    QCOMPARE(reader.bytesRead(), reader.size());
}

void TestTableFile::unitsRowAndBlankRows()
{
    const QString path = write(QStringLiteral("u.csv"), "Typ;Uce;Ic;hFE;Pouzdro;;\n"
                                                        ";[V];mA;-;;;\n"
                                                        "\n"
                                                        "BC547;45;100;110;TO-92;;\n"
                                                        ";;;;;;\n"
                                                        "BC557;45;100;110;TO-92\n");
    Table table(path, {Encoding::Utf8, false, QLatin1Char(';')});
    QCOMPARE(table.headers(), (QStringList{"Typ", "Uce", "Ic", "hFE", "Pouzdro", "(sloupec 6)", "(sloupec 7)"}));
    QVERIFY(table.hasUnitsRow());
    QCOMPARE(table.units(), (QStringList{"", "[V]", "mA", "-", "", "", ""}));
    Record r;
    QVERIFY(table.next(r));
    // The units row and the blank row 3 are passed over but still counted, so the first data
    // record is row 4, as a spreadsheet shows it.
    QCOMPARE(r.row, 4);
    QCOMPARE(texts(r).size(), 7);
    // Row 5 is blank; row 6 has five fields where the header has seven.
    QVERIFY_THROWS_EXCEPTION(TransferError, table.next(r));
}

void TestTableFile::refusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("ragged row") << QByteArray("A;B;C\n1;2;3\n4;5\n") << "řádek 3: má 2 polí, ale záhlaví 3";
    QTest::newRow("extra filled field") << QByteArray("A;B\n1;2;3\n") << "má 3 polí";
    QTest::newRow("unterminated quote") << QByteArray("A,B\n1,\"open\n2,3\n") << "nejsou do konce souboru uzavřeny";
    QTest::newRow("binary junk") << QByteArray("A,B\n\x01\x02\x03\x04,x\n") << "binární data";
    // The explicit length keeps the zero bytes; without it the array would end at the first one.
    QTest::newRow("nul bytes") << QByteArray("PK\x03\x04\0\0\0\0", 8) << "nulové bajty";
    QTest::newRow("control character later")
        << QByteArray("A,B\n") + QByteArray(70000, 'x') + QByteArray(",1\n\x07,2\n") << "U+0007";
    QTest::newRow("empty") << QByteArray() << "prázdný";
    // C3 opens a two-byte sequence that 28 can't continue. The 70,000 characters before it put the
    // fault deep in the file, so a look at the beginning alone would miss it.
    QTest::newRow("bad UTF-8 later")
        << QByteArray("A,B\n") + QByteArray(70000, 'x') + QByteArray(",1\n\xC3\x28,2\n") << "UTF-8";
}

void TestTableFile::refusesBrokenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const QString path = write(QStringLiteral("broken.csv"), bytes);
    // The refusal may come from sniff, from opening the table or from any later record; all three
    // count, as long as the message gives the reason and the file name.
    try {
        const Format f = sniff(path);
        Table table(path, f);
        Record r;
        while (table.next(r)) {
        }
        QFAIL("read without complaint");
    } catch (const TransferError &e) {
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("broken.csv")), qPrintable(e.message()));
    }
}

void TestTableFile::refusesAHundredMegabyteLine()
{
    // Read as a stream, the line is refused when it passes 1 MB, long before
    // its end; the file is never read whole.
    const QString path = m_dir.filePath(QStringLiteral("long.csv"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Name,Value\nBC547,");
        const QByteArray chunk(1 << 20, '7');
        for (int i = 0; i < 100; ++i)
            f.write(chunk);
        f.write("\n");
    }
    // Outside the try: sniffing this file must succeed, and so must reading its header, so that
    // the refusal is pinned to the second record.
    const Format f = sniff(path);
    Reader reader(path, f);
    Record r;
    QVERIFY(reader.next(r));
    try {
        reader.next(r);
        QFAIL("a 100 MB line was read");
    } catch (const TransferError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("delší než 1 MB")), qPrintable(e.message()));
    }
    // 4 MB leaves room for read-ahead beyond the 1 MB limit, yet is far below the 100 MB written.
    QVERIFY2(reader.bytesRead() < 4 * (1 << 20), qPrintable(QString::number(reader.bytesRead())));
    // The table behind it is refused as well, as the import opens it.
    QVERIFY_THROWS_EXCEPTION(TransferError, Table(path, f));
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestTableFile)
#include "tst_tablefile.moc"
