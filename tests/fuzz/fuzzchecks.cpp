/*
 * Turns raw fuzz input into calls of the program's readers for numbers, alias files, CSV, Paradox
 * and general tables, and checks properties that must hold whatever the bytes are. Each entry
 * function returns a list of the properties it found broken; an empty list means that all of them
 * held. Helpers append to the list they are handed, so one input can report several findings. A
 * refusal by a reader is a normal outcome, but its message is checked too. aliasFile() reuses one
 * static folder, file name and counter, so it must not run concurrently with itself.
 */
#include "fuzzchecks.h"

#include "aliases.h"
#include "codepages.h"
#include "csv.h"
#include "csvtransfer.h"
#include "numberreader.h"
#include "paradoximport.h"
#include "storeerror.h"
#include "tableconvert.h"
#include "tablefile.h"
#include "tableguess.h"
#include "tablemapping.h"
#include "transfererror.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <bit>
#include <cmath>
#include <cstring>

namespace partanex::fuzzcheck {

namespace {

// Reads an input piece by piece; past its end every read gives zeros.
class Bytes final
{
public:
    explicit Bytes(QByteArrayView bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }
    uchar byte() { return atEnd() ? 0 : uchar(m_bytes[m_pos++]); }

    // Gives fewer than n bytes when the input runs short, so callers must use the size of the
    // piece. The piece is a view into the input and copies nothing.
    QByteArrayView take(qsizetype n)
    {
        n = std::min(n, m_bytes.size() - m_pos);
        const QByteArrayView piece = m_bytes.sliced(m_pos, n);
        m_pos += n;
        return piece;
    }

    double number()
    {
        // Zeroed first because take() may return fewer than eight bytes: the rest of the double is
        // then zero instead of undefined. The bytes are taken in the host's own order, so the same
        // input can mean another number on a machine of other endianness.
        char raw[8] = {};
        const QByteArrayView piece = take(8);
        std::memcpy(raw, piece.data(), size_t(piece.size()));
        return std::bit_cast<double>(raw);
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

QString shown(double v)
{
    // Seventeen significant digits are enough to tell any two different doubles apart, so a report
    // never shows two unequal values as the same text.
    return QString::number(v, 'g', 17);
}

bool sameDouble(double a, double b)
{
    // Compares bits rather than values: 0.0 and -0.0 differ here although == calls them equal, and
    // a NaN equals itself when its bits are the same.
    return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b);
}

// ---- the number reader ----------------------------------------------------

const QStringList &knownUnits()
{
    // The order and number of entries matter to the callers: numberReader() takes a byte modulo
    // 13, one more than the twelve units here, to leave a case for a free unit, and tableImport()
    // skips the first entry.
    static const QStringList units{QString(),           QStringLiteral("V"),    QStringLiteral("MHz"),
                                   QStringLiteral("A"), QStringLiteral("W"),    QStringLiteral("-"),
                                   QStringLiteral("dB"), QStringLiteral("V/us"), QStringLiteral("mA"),
                                   QStringLiteral("kOhm"), QStringLiteral("Ohm"), QStringLiteral("MOhm")};
    return units;
}

// Writes the value as the box text, reads that text in the same unit and demands exactly the same
// number, with no tolerance. Callers must pass a finite value: a NaN is unequal to itself and
// would be reported even after a perfect reading. The preview text must exist for every value that
// gets here.
void boxTextReadsBack(double value, const QString &unit, QStringList &broken)
{
    const QString text = numberBoxText(value);
    const NumberReading back = readNumber(text, unit);
    if (!back.accepted() || *back.value != value)
        broken << QStringLiteral("box text „%1“ of %2 read back as %3 (%4) in [%5]")
                      .arg(text, shown(value), shown(back.value.value_or(0)), back.reason, unit);
    if (numberPreviewText(value, unit).isEmpty())
        broken << QStringLiteral("no preview for %1").arg(shown(value));
}

// ---- tables read from files ----------------------------------------------

// What every reader promises of the rows it accepts: one value per column
// of the category, of the column's kind, numbers finite; every row read is
// either accepted or listed once as a problem.
void tableInvariants(const Category &c, const IncomingTable &table, const QString &path, QStringList &broken)
{
    // The category is compared by address, so the table has to point to the very object the reader
    // was given; an equal copy would not do.
    if (table.category != &c || table.file != path)
        broken << QStringLiteral("%1: table names another category or file").arg(c.code);
    if (table.rowsRead != table.rows.size() + table.problems.size())
        broken << QStringLiteral("%1: %2 rows read, %3 accepted, %4 problems")
                      .arg(c.code)
                      .arg(table.rowsRead)
                      .arg(table.rows.size())
                      .arg(table.problems.size());
    QSet<int> rowNumbers;
    for (const IncomingRow &row : table.rows) {
        rowNumbers.insert(row.row);
        if (row.values.size() != c.columns.size()) {
            broken << QStringLiteral("%1 row %2: %3 values for %4 columns")
                          .arg(c.code)
                          .arg(row.row)
                          .arg(row.values.size())
                          .arg(c.columns.size());
            // The loop below indexes the values by column, so a row of the wrong length must be
            // left out of it.
            continue;
        }
        for (int i = 0; i < c.columns.size(); ++i) {
            const QVariant &v = row.values[i];
            const bool number = c.columns[i].kind == ColumnKind::Number;
            const auto expected = number ? QMetaType::Double : QMetaType::QString;
            // The type is checked before null: a missing number still has to be a null of type
            // double, and a missing text a null string. Only a number that is present is then
            // tested for being finite.
            if (v.typeId() != expected)
                broken << QStringLiteral("%1 row %2, %3: a %4 value").arg(c.code).arg(row.row).arg(c.columns[i].name, QString::fromLatin1(v.typeName()));
            else if (number && !v.isNull() && !std::isfinite(v.toDouble()))
                broken << QStringLiteral("%1 row %2, %3: %4").arg(c.code).arg(row.row).arg(c.columns[i].name, shown(v.toDouble()));
        }
    }
    for (const RowProblem &p : table.problems) {
        rowNumbers.insert(p.row);
        if (p.file != path || p.reason.isEmpty())
            broken << QStringLiteral("%1: a problem without file or reason: %2").arg(c.code, p.describe());
    }
    // Accepted rows and problems share one set, so a row number that occurs twice makes the set
    // smaller than the count. Rows 2 and 3 accepted and a problem in row 3 give three rows read
    // but only two distinct numbers.
    if (rowNumbers.size() != table.rowsRead)
        broken << QStringLiteral("%1: %2 distinct row numbers for %3 rows read").arg(c.code).arg(rowNumbers.size()).arg(table.rowsRead);
}

// A text of the dialect's code page, from raw bytes: UTF-8 as decoded (bad
// sequences become U+FFFD), Windows-1250 with its five undefined bytes as "?".
QString dialectText(QByteArrayView bytes, const csv::Dialect &dialect)
{
    if (dialect.codePage == 0)
        return QString::fromUtf8(bytes);
    QByteArray copy = bytes.toByteArray();
    // Each failed decoding must report the offset of a byte it could not decode. That byte becomes
    // a question mark and the whole text is tried again, so every turn leaves one undecodable byte
    // fewer and the loop ends.
    for (;;) {
        qsizetype bad = 0;
        if (const auto text = codepages::decode(copy, dialect.codePage, &bad))
            return *text;
        copy[bad] = '?';
    }
}

// Rows made of the input's bytes are written as the CSV export writes them,
// then read back: every value must come back as it was.
void csvRoundTrip(const Category &c, const csv::Dialect &dialect, Bytes in, QStringList &broken)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QStringList header;
    for (const Column &col : c.columns)
        header << csv::field(col.name, false, dialect.separator);
    QString text = header.join(dialect.separator) + lineEnd;
    QList<QVariantList> written;
    // At most 16 rows keep a long input quick. When the input ends in the middle of a row, the
    // remaining reads give zero, and since 0 % 5 is 0 the remaining columns become missing values.
    // An empty input still tests a file with only a header.
    while (!in.atEnd() && written.size() < 16) {
        QVariantList values;
        QStringList fields;
        for (const Column &col : c.columns) {
            const bool missing = in.byte() % 5 == 0;
            if (col.kind == ColumnKind::Number) {
                // The eight bytes are consumed even if the value is to be missing, so that flag
                // does not shift where the next column starts. Infinities and NaN are written as
                // missing, because a reader may only return finite numbers.
                const double v = in.number();
                if (missing || !std::isfinite(v)) {
                    values << missingValue(col.kind);
                    fields << csv::field({}, true, dialect.separator);
                } else {
                    values << v;
                    fields << csv::number(v, dialect);
                }
            } else {
                // The length byte gives 0 to 23 raw bytes; they are decoded from the dialect's own
                // code page so that the text can be written in it again.
                const QString t = missing ? QString() : dialectText(in.take(in.byte() % 24), dialect);
                // A text that is present but empty is recorded as a non-null string, so the
                // comparison at the end can tell it from a missing one. csv::field() gets the
                // missing flag for the same distinction.
                values << (missing ? missingValue(col.kind) : QVariant(t.isNull() ? QStringLiteral("") : t));
                fields << csv::field(t, missing, dialect.separator);
            }
        }
        written << values;
        text += fields.join(dialect.separator) + lineEnd;
    }

    QByteArray bytes = text.toUtf8();
    if (dialect.codePage != 0) {
        const auto encoded = codepages::encode(text, dialect.codePage);
        // The cells were decoded from this same code page, so a failure to encode them is a broken
        // property and not merely an unsuitable input.
        if (!encoded) {
            broken << QStringLiteral("CSV: a text of code page %1 cannot be written in it").arg(dialect.codePage);
            return;
        }
        bytes = *encoded;
    }
    const QString path = QStringLiteral("roundtrip.csv");
    IncomingTable back;
    try {
        back = csvtransfer::parseCategory(c, bytes, path, dialect);
    } catch (const TransferError &e) {
        // Unlike in csvFile(), where arbitrary bytes may be refused, a refusal here is itself a
        // finding: the text was put together by the program's own CSV functions.
        broken << QStringLiteral("CSV written by the writer refused: %1").arg(e.message());
        return;
    }
    tableInvariants(c, back, path, broken);
    if (!back.problems.isEmpty())
        broken << QStringLiteral("CSV written by the writer has problems: %1").arg(back.problems.front().describe());
    // The comparison below pairs rows by index, so it makes sense only when the counts agree.
    if (back.rows.size() != written.size()) {
        broken << QStringLiteral("CSV: %1 rows written, %2 read back").arg(written.size()).arg(back.rows.size());
        return;
    }
    for (int r = 0; r < written.size(); ++r) {
        for (int i = 0; i < c.columns.size(); ++i) {
            const QVariant &was = written[r][i];
            // value(i) gives an invalid variant when the row is too short, so a wrong length,
            // already reported by tableInvariants(), does not read past the end here.
            const QVariant &now = back.rows[r].values.value(i);
            // Missing must come back as missing and present as present before contents are
            // compared. Numbers are compared with ==, so a zero that loses its sign still passes.
            bool same = was.isNull() == now.isNull();
            if (same && !was.isNull())
                same = c.columns[i].kind == ColumnKind::Number ? was.toDouble() == now.toDouble()
                                                               : was.toString() == now.toString();
            // The header is row 1 of the file, so the first written row, with r = 0, is reported
            // as row 2.
            if (!same)
                broken << QStringLiteral("CSV row %1, %2: wrote %3, read %4")
                              .arg(r + 2)
                              .arg(c.columns[i].name, was.isNull() ? QStringLiteral("(missing)") : was.toString(),
                                   now.isNull() ? QStringLiteral("(missing)") : now.toString());
        }
    }
}

// ---- alias files ----------------------------------------------------------

// Stands for a password: no input holds it (an input that does is not
// checked for it), so finding it anywhere but under "password" is a leak.
const QString PasswordMark = QStringLiteral("Tajne-heslo-7Qx9");

QString settingText(const QVariant &v)
{
    // QSettings returns an unquoted ini value with commas as a string list, and toString() on a
    // list of several items gives an empty string. Joining the items keeps their text searchable.
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
}

// Judges a target that AliasConfig has accepted against `view`, a separate reading of the same
// file by QSettings. The section and password rules look at the view, the others at the target
// itself. The search for the mark is made only when the caller has established that it occurs
// nowhere but under password keys, since otherwise a path or host could hold it legitimately.
void checkTarget(const QString &alias, const DatabaseTarget &t, QSettings &view, bool markOnlyInPasswords,
                 QStringList &broken)
{
    if (!view.childGroups().contains(alias))
        broken << QStringLiteral("%1 accepted without a section of its own").arg(alias);
    if (view.contains(alias + QStringLiteral("/password")) && t.driver == DatabaseTarget::Driver::PostgreSQL)
        broken << QStringLiteral("%1 accepted with a password in the file").arg(alias);
    // All texts of the target go into one string, so a single search covers the descriptions as
    // well as the separate fields.
    const QString all = QStringList{t.describe(), t.key(), t.path, t.host, t.database, t.user}.join(QLatin1Char('|'));
    if (markOnlyInPasswords && all.contains(PasswordMark))
        broken << QStringLiteral("%1: the password shows in the target: %2").arg(alias, all);
    if (t.driver == DatabaseTarget::Driver::SQLite && (t.path.isEmpty() || QFileInfo(t.path).isRelative()))
        broken << QStringLiteral("%1: SQLite without an absolute path: „%2“").arg(alias, t.path);
    if (t.driver == DatabaseTarget::Driver::PostgreSQL && (t.port <= 0 || t.port > 65535 || t.database.isEmpty()))
        broken << QStringLiteral("%1: PostgreSQL without a port or database: %2").arg(alias, t.describe());
}

} // namespace

QStringList numberReader(QByteArrayView input)
{
    QStringList broken;
    if (input.isEmpty())
        return broken;
    const uchar pick = uchar(input[0]);
    QString text = QString::fromUtf8(input.sliced(1));
    QString unit;
    // Remainders 0 to 11 choose a known unit; 12 takes the unit from the input itself. A first
    // byte of 14 gives 1, which is V. A first byte of 25 gives 12, and the text "mA" followed by a
    // new line and "5" is then read as 5 in mA; without a new line the whole text stays the
    // number.
    const bool knownUnit = pick % 13 < knownUnits().size();
    if (knownUnit) {
        unit = knownUnits()[pick % 13];
    } else if (const qsizetype line = text.indexOf(QLatin1Char('\n')); line >= 0) {
        unit = text.left(line);
        text.remove(0, line + 1);
    }

    const NumberReading r = readNumber(text, unit);
    // A reading states its outcome in three ways, by accepted(), by the refusal code and by the
    // reason text, and all three must agree.
    if (r.accepted() != (r.refusal == NumberRefusal::None) || r.accepted() != r.reason.isEmpty())
        broken << QStringLiteral("„%1“ [%2]: accepted %3 with refusal %4 and reason „%5“")
                      .arg(text, unit)
                      .arg(r.accepted())
                      .arg(int(r.refusal))
                      .arg(r.reason);
    // Spaces around never change a reading.
    const NumberReading padded = readNumber(QStringLiteral(" ") + text + QStringLiteral("\t"), unit);
    if (padded.refusal != r.refusal || (r.accepted() && !sameDouble(*padded.value, *r.value)))
        broken << QStringLiteral("„%1“ [%2] reads otherwise with spaces around").arg(text, unit);
    if (r.accepted()) {
        if (!std::isfinite(*r.value))
            broken << QStringLiteral("„%1“ [%2] accepted as %3").arg(text, unit, shown(*r.value));
        else
            boxTextReadsBack(*r.value, unit, broken);
    }
    // Besides the text, the eight bytes after the first are taken as a double, which reaches
    // values that random text would seldom spell. That needs nine bytes in all. A value that is
    // not finite must have an empty box text.
    if (input.size() >= 9) {
        const double raw = Bytes(input.sliced(1)).number();
        if (std::isfinite(raw))
            boxTextReadsBack(raw, unit, broken);
        else if (!numberBoxText(raw).isEmpty())
            broken << QStringLiteral("a box text for %1").arg(shown(raw));
    }
    // The hint shows no form that the same column refuses.
    if (knownUnit) {
        for (const QString &example : numberExamples(unit)) {
            if (!readNumber(example, unit).accepted())
                broken << QStringLiteral("example „%1“ refused in [%2]").arg(example, unit);
        }
    }
    return broken;
}

QStringList aliasFile(QByteArrayView input)
{
    QStringList broken;
    if (input.isEmpty())
        return broken;
    static QTemporaryDir folder;
    static qint64 serial = 0;
    const QString path = folder.filePath(QStringLiteral("aliases.ini"));

    const uchar withPassword = uchar(input[0]);
    QByteArray bytes = input.sliced(1).toByteArray();
    // Worked out before the password sections are added below, as these put the mark in on
    // purpose. A match in any case of letters counts, and it switches off the leak checks for this
    // input.
    const bool markChecked = !QString::fromUtf8(bytes).contains(PasswordMark, Qt::CaseInsensitive);
    for (int i = 0; i < categories().size(); ++i) {
        // Bit i adds a password section for category i: a first byte of 5, binary 101, adds one
        // for the first and the third category. The leading new line keeps the section header from
        // being joined to an unfinished last line of the input.
        if (withPassword & (1 << i))
            bytes += "\n[" + categories()[i].alias().toUtf8() + "]\npassword=" + PasswordMark.toUtf8() + "\n";
    }
    {
        // QSettings keeps a file it has read until its size or time changes:
        // every input gets a time of its own. (One name rather than a name
        // per input, whose cache entries would pile up.)
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()
            || !file.setFileTime(QDateTime::fromSecsSinceEpoch(1'000'000'000 + ++serial, Qt::UTC),
                                 QFileDevice::FileModificationTime)) {
            broken << QStringLiteral("cannot write %1").arg(path);
            return broken;
        }
    }

    // The QFile has left its scope by now, so its contents are flushed and the file is closed
    // before either reader opens it.
    QSettings view(path, QSettings::IniFormat);
    // The mark is a password only where nothing but a password key holds it:
    // an escape sequence in another value can spell it too.
    bool markOnlyInPasswords = markChecked;
    for (const QString &key : view.allKeys()) {
        if (key.contains(PasswordMark, Qt::CaseInsensitive)
            || (!key.endsWith(QStringLiteral("/password")) && key != QStringLiteral("password")
                && settingText(view.value(key)).contains(PasswordMark)))
            markOnlyInPasswords = false;
    }

    const AliasConfig config = AliasConfig::fromFile(path);
    int accepted = 0;
    for (const Category &c : categories()) {
        try {
            checkTarget(c.alias(), config.target(c.alias()), view, markOnlyInPasswords, broken);
            // Reached only when target() returned without throwing, so this counts the accepted
            // categories for the check after the loop.
            ++accepted;
        } catch (const StoreError &e) {
            if (!e.message().contains(c.alias()))
                broken << QStringLiteral("refusal does not name %1: %2").arg(c.alias(), e.message());
            if (markOnlyInPasswords && e.message().contains(PasswordMark))
                broken << QStringLiteral("the password shows in a refusal: %1").arg(e.message());
        } catch (...) {
            // Any other exception becomes a finding instead of leaving the function, so the
            // remaining categories are still checked.
            broken << QStringLiteral("%1: an exception other than StoreError").arg(c.alias());
        }
    }
    // An accepted file names every alias: none is taken from a default.
    if (accepted == categories().size() && view.childGroups().size() < categories().size())
        broken << QStringLiteral("accepted with %1 sections").arg(view.childGroups().size());
    return broken;
}

QStringList csvFile(QByteArrayView input)
{
    QStringList broken;
    if (input.isEmpty())
        return broken;
    // A first byte of 0x83 is 131: 131 % 5 is 1, the second category, and its top bit is set,
    // which selects the Czech dialect. The bytes after it serve twice, first as a CSV file that
    // may be refused, then as raw material for csvRoundTrip(), which has to succeed.
    const Category &c = categories().at(uchar(input[0]) % 5);
    const csv::Dialect dialect = (uchar(input[0]) & 0x80) ? csv::Dialect::czech() : csv::Dialect::standard();
    const QByteArrayView rest = input.sliced(1);
    const QString path = QStringLiteral("fuzz.csv");
    try {
        tableInvariants(c, csvtransfer::parseCategory(c, rest.toByteArray(), path, dialect), path, broken);
    } catch (const TransferError &e) {
        if (!e.message().contains(path))
            broken << QStringLiteral("CSV refusal does not name the file: %1").arg(e.message());
    }
    csvRoundTrip(c, dialect, Bytes(rest), broken);
    return broken;
}

// The whole input is the file, with no byte set aside for choices, so a real table can serve as an
// input unchanged. Each category tries to read it, and an empty input is tried as well. Both a
// refusal and an open question about the code page are acceptable, provided that they name the
// file.
QStringList paradoxFile(QByteArrayView input)
{
    QStringList broken;
    const QByteArray bytes = input.toByteArray();
    const QString path = QStringLiteral("fuzz.DB");
    for (const Category &c : categories()) {
        try {
            tableInvariants(c, paradoximport::parseCategory(c, bytes, path), path, broken);
        } catch (const TransferError &e) {
            if (!e.message().contains(path))
                broken << QStringLiteral("Paradox refusal does not name the file: %1").arg(e.message());
        } catch (const CodePageError &e) {
            // An unknown or missing code page is a question for the user, who
            // may name one; it names the file like any refusal.
            if (!e.message().contains(path) || e.file() != path)
                broken << QStringLiteral("code page question does not name the file: %1").arg(e.message());
        }
    }
    return broken;
}

namespace {

// ---- any table --------------------------------------------------------

const QString FuzzTable = QStringLiteral("fuzz.csv");

void mappingInvariants(const TableMapping &m, qsizetype headers, QStringList &broken)
{
    const Category &c = *m.category;
    QSet<int> used;
    for (int i = 0; i < c.columns.size(); ++i) {
        const int s = m.source(i);
        const bool flag = c.columns[i].kind == ColumnKind::Flag;
        // The lowest source allowed depends on the kind of column: only a flag may go down to
        // TableMapping::Always, the others stop at TableMapping::None. The upper limit is the
        // number of headers, so every real source is a valid index.
        if (s >= headers || s < (flag ? TableMapping::Always : TableMapping::None))
            broken << QStringLiteral("%1: source %2 of %3 headers").arg(c.columns[i].name).arg(s).arg(headers);
        // Flags are left out because several of them may share a header; any other column must
        // have its header to itself.
        if (!flag && s >= 0) {
            if (used.contains(s))
                broken << QStringLiteral("%1: source %2 used twice").arg(c.columns[i].name).arg(s);
            used.insert(s);
        }
    }
    for (const int s : m.descriptionParts) {
        if (s < 0 || s >= headers)
            broken << QStringLiteral("description part %1 of %2 headers").arg(s).arg(headers);
    }
    if (m.subTypeExtra < TableMapping::None || m.subTypeExtra >= headers)
        broken << QStringLiteral("sub-type extra %1 of %2 headers").arg(m.subTypeExtra).arg(headers);
}

void rowInvariants(const Category &c, const ConvertedRow &row, QStringList &broken)
{
    // Without one value per column the indexing further down would go wrong, so nothing more of
    // this row is checked.
    if (row.values.size() != c.columns.size()) {
        broken << QStringLiteral("row %1: %2 values").arg(row.row).arg(row.values.size());
        return;
    }
    for (const CellIssue &p : row.problems) {
        if (p.text.isEmpty() || p.column < 0 || p.column >= c.columns.size())
            broken << QStringLiteral("row %1: a problem without reason or column").arg(row.row);
    }
    // Problems are checked for every row, but values only for a row without problems: a refused
    // one promises nothing about what it holds.
    if (!row.ok())
        return;
    const QStringList items = c.subTypeColumn() ? c.selectors.front().items : QStringList();
    for (int i = 0; i < c.columns.size(); ++i) {
        const Column &col = c.columns[i];
        const QVariant &v = row.values[i];
        const auto expected = col.kind == ColumnKind::Number ? QMetaType::Double : QMetaType::QString;
        if (v.typeId() != expected) {
            broken << QStringLiteral("row %1, %2: a %3 value").arg(row.row).arg(col.name, QString::fromLatin1(v.typeName()));
            continue;
        }
        // Numbers in a converted row are magnitudes, so a negative one is wrong unless it is
        // exactly NotGivenValue. A null passes, as a number may be missing.
        if (col.kind == ColumnKind::Number && !v.isNull()
            && (!std::isfinite(v.toDouble()) || (v.toDouble() < 0 && v.toDouble() != NotGivenValue)))
            broken << QStringLiteral("row %1, %2: %3").arg(row.row).arg(col.name, shown(v.toDouble()));
        if (col.kind == ColumnKind::Description && v.toString().size() > DescriptionMaxLength)
            broken << QStringLiteral("row %1: a description of %2").arg(row.row).arg(v.toString().size());
        if (col.kind == ColumnKind::Flag && v.toString() != FlagSet && v.toString() != FlagClear)
            broken << QStringLiteral("row %1, %2: flag „%3“").arg(row.row).arg(col.name, v.toString());
        if (col.kind == ColumnKind::SubType && !items.contains(v.toString()))
            broken << QStringLiteral("row %1: type „%2“").arg(row.row).arg(v.toString());
        if (col.kind == ColumnKind::Name && v.toString().isEmpty())
            broken << QStringLiteral("row %1: no name").arg(row.row);
    }
}

// The file: read as detected, guessed, converted, its mapping written and
// read back.
void tableFile(const Category &c, const QByteArray &bytes, QStringList &broken)
{
    tablefile::Format format;
    try {
        format = tablefile::sniffBytes(bytes, true, FuzzTable);
    } catch (const TransferError &e) {
        if (!e.message().contains(FuzzTable))
            broken << QStringLiteral("a refused format names no file: %1").arg(e.message());
        return;
    }
    QStringList headers;
    QList<tablefile::Record> records;
    QStringList units;
    try {
        tablefile::Table table(bytes, FuzzTable, format);
        headers = table.headers();
        units = table.units();
        tablefile::Record r;
        int last = 0;
        while (records.size() < 60 && table.next(r)) {
            // Row numbers must rise strictly, though they may have gaps. As `last` starts at 0,
            // the first record must have row 1 or higher.
            if (r.fields.size() != headers.size() || r.row <= last)
                broken << QStringLiteral("row %1 after %2: %3 fields for %4 headers")
                              .arg(r.row)
                              .arg(last)
                              .arg(r.fields.size())
                              .arg(headers.size());
            last = r.row;
            records.append(r);
        }
    } catch (const TransferError &e) {
        if (!e.message().contains(FuzzTable))
            broken << QStringLiteral("a refused table names no file: %1").arg(e.message());
        // The table may be refused after some records were read. Those records and the headers
        // stay usable, so the checks go on with them; only without headers is there nothing to
        // guess from.
        if (headers.isEmpty())
            return;
    }
    QList<QStringList> rows;
    for (const tablefile::Record &r : std::as_const(records)) {
        QStringList fields;
        for (const tablefile::Field &f : r.fields)
            fields << f.text;
        rows << fields;
    }
    const tableguess::Sample sample = tableguess::sampleOf(headers, units, rows);
    const Category &guessed = tableguess::guessCategory(sample);
    // The category picked by the input forces mappings onto tables that may not suit it, while the
    // guessed one follows the path of a plausible import. Both must give valid mappings and rows.
    for (const Category *category : {&c, &guessed}) {
        const TableMapping m = tableguess::guessMapping(*category, sample);
        mappingInvariants(m, headers.size(), broken);
        const RowConverter converter(m, headers, units, {});
        for (const tablefile::Record &r : std::as_const(records))
            rowInvariants(*category, converter.convert(r), broken);
        // The mapping is written to its file form and read back against the same headers: it must
        // be equal and raise no warnings.
        const MappingFile back = readMappingFile(writeMappingFile(m, headers, format), headers);
        if (!(back.mapping == m) || !back.warnings.isEmpty())
            broken << QStringLiteral("%1: the mapping file reads back otherwise: %2")
                          .arg(category->code, back.warnings.join(QStringLiteral("; ")));
    }
    // Any text of the file read as a cell: refused with a reason, not given,
    // or a magnitude (the catalogue's -10 aside).
    for (const QStringList &row : std::as_const(rows)) {
        for (const QString &field : row) {
            const CellReading r = readCell(field, {QStringLiteral("V"), {}, RangeEnd::Lower, true});
            if (r.kind == CellReading::Kind::Refused && r.reason.isEmpty())
                broken << QStringLiteral("„%1“ refused without a reason").arg(field);
            if (r.kind == CellReading::Kind::Value
                && (!std::isfinite(r.value) || (r.value < 0 && r.value != NotGivenValue)))
                broken << QStringLiteral("„%1“ read as %2").arg(field, shown(r.value));
        }
    }
}

// A double written as an export writes it comes back: with its unit and
// conditions after "@", with a note, as a range's kept end, as a supply.
void cellReadsBack(double value, const QString &unit, QStringList &broken)
{
    if (!std::isfinite(value))
        return;
    const double magnitude = std::fabs(value);
    const QString box = numberBoxText(value);
    const QString spelled = unit == QLatin1String("-") ? QString() : QLatin1Char(' ') + unit;
    const CellRules rules{unit, {}, RangeEnd::Lower, false};
    // A minus sign is normally dropped in reading, so -10 V is expected back as 10. The exception
    // is NotGivenValue with no unit spelled out, which happens for the unit "-": it keeps its sign
    // and means that no value was given.
    const bool bareTen = value == NotGivenValue && spelled.isEmpty();
    for (const QString &text : {box + spelled + QStringLiteral(" @ 2mA, 5V"), box + spelled + QStringLiteral(" (Ta)")}) {
        const CellReading r = readCell(text, rules);
        if (r.kind != CellReading::Kind::Value || r.value != (bareTen ? value : magnitude))
            broken << QStringLiteral("cell „%1“ [%2] read as %3 (%4)").arg(text, unit, shown(r.value), r.reason);
    }
    // The limit keeps the doubled end of the range far from overflow. With 3 and V the text is the
    // range from 3 to 6 V, and RangeEnd::Upper must give 6.
    if (magnitude < 1e300 && !bareTen) {
        const QString other = numberBoxText(magnitude * 2);
        const CellReading upper = readCell(box + QStringLiteral(" ~ ") + other + spelled, {unit, {}, RangeEnd::Upper, false});
        if (!upper.accepted() || upper.value != magnitude * 2)
            broken << QStringLiteral("range to %1 [%2] read as %3 (%4)").arg(other, unit, shown(upper.value), upper.reason);
    }
    // A symmetric supply is read as its whole span: ±15 V must give 30. The doubled value is
    // tested first because it can overflow to infinity, which could not be read back as a number.
    if (unit == QLatin1String("V") && std::isfinite(magnitude * 2)) {
        const CellReading supply = readCell(QStringLiteral("\u00b1") + numberBoxText(magnitude) + QStringLiteral(" V"),
                                            {unit, {}, RangeEnd::Upper, true});
        if (!supply.accepted() || supply.value != magnitude * 2)
            broken << QStringLiteral("±%1 V read as %2").arg(numberBoxText(magnitude), shown(supply.value));
    }
}

// The category's own column names or captions, in an order the input
// picks, between headers made of the input that name nothing: each is
// guessed back as its column.
void headersReadBack(const Category &c, bool captions, QByteArrayView seed, QStringList &broken)
{
    QStringList headers;
    QList<int> columns;
    for (int i = 0; i < c.columns.size(); ++i) {
        const Column &col = c.columns[i];
        // Flag and sub-type columns keep their plain names even when captions are asked for.
        const bool caption = captions && col.kind != ColumnKind::Flag && col.kind != ColumnKind::SubType;
        headers << (caption ? col.label() : col.name);
        columns << i;
    }
    Bytes bytes(seed);
    // A shuffle from the end, each position swapping with one at or before it. Both lists are
    // swapped alike, so columns[h] always tells which column headers[h] came from. When the seed
    // runs out, byte() gives 0 and the swaps go on with the first position, which is still a valid
    // order.
    for (qsizetype i = headers.size() - 1; i > 0; --i) {
        const qsizetype j = bytes.byte() % (i + 1);
        headers.swapItemsAt(i, j);
        columns.swapItemsAt(i, j);
    }
    // Up to three foreign headers are inserted, at any place including the end, for which the
    // index runs up to size() itself. Their column is -1, so the check below expects nothing of
    // them.
    for (int k = 0; k < 3 && !bytes.atEnd(); ++k) {
        const qsizetype at = bytes.byte() % (headers.size() + 1);
        headers.insert(at, QStringLiteral("zz") + QString::fromLatin1(bytes.take(4).toByteArray().toHex()));
        columns.insert(at, -1);
    }
    // The sample has neither units nor rows, so the guess must succeed on the header texts alone.
    const TableMapping m = tableguess::guessMapping(c, tableguess::sampleOf(headers, {}, {}));
    for (qsizetype h = 0; h < headers.size(); ++h) {
        if (columns[h] >= 0 && m.source(columns[h]) != h)
            broken << QStringLiteral("%1: header „%2“ guessed as %3").arg(c.code, headers[h]).arg(m.source(columns[h]));
    }
}

} // namespace

QStringList tableImport(QByteArrayView input)
{
    QStringList broken;
    if (input.isEmpty())
        return broken;
    Bytes bytes(input);
    const uchar pick = bytes.byte();
    // The low three bits pick the category and the next bit chooses captions: 11, binary 1011,
    // gives index 3 before the modulo, and captions. Bytes 1 to 8 are the double, byte 9 is the
    // unit, and the file starts at byte 10.
    const Category &c = categories()[(pick & 7) % categories().size()];
    const double value = bytes.number();
    // Without its first entry the list has eleven units, so a unit byte of 12 gives index 1, which
    // is MHz.
    const QString unit = knownUnits().mid(1).value(bytes.byte() % (knownUnits().size() - 1));
    cellReadsBack(value, unit, broken);
    // The seed is up to 16 bytes after the first. It overlaps the double, the unit and the start
    // of the file, so changing one of those also changes the header order.
    headersReadBack(c, pick & 8, input.sliced(1, std::min<qsizetype>(16, input.size() - 1)), broken);
    // The minimum keeps sliced() within bounds when the input has fewer than ten bytes; the file
    // is then empty.
    tableFile(c, input.sliced(std::min<qsizetype>(10, input.size())).toByteArray(), broken);
    return broken;
}

} // namespace partanex::fuzzcheck
