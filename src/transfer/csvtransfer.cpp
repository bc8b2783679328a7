/*
 * Moves a catalogue table to a CSV file and back. On export each row becomes one line of text,
 * which a writer encodes and appends to a file that takes its final name only when every row is
 * in. On import a stream reads the file in pieces, decodes them, takes complete records from the
 * CSV reader and converts each into values in the descriptor's column order. A fault of the file
 * itself (header, quoting, encoding) ends the read with a TransferError, while a fault of one row
 * is added to a problem list and the read goes on. The whole-file readers are loops over that same
 * stream.
 */
#include "csvtransfer.h"

#include "codepages.h"
#include "fieldvalue.h"
#include "transfererror.h"
#include "transferfiles.h"

#include <QBuffer>
#include <QFile>
#include <QAnyStringView>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace partanex::csvtransfer {

namespace {

// Maps the header's columns onto the descriptor's: the result holds, for each
// descriptor column, its position in the file.
QList<int> headerMapping(const Category &c, const csv::Record &header, const QString &path)
{
    // -1 marks a column the header has not named yet; both checks below rest on it. For columns A,
    // B, C and a header C;A;B the result is {1, 2, 0}: A is field 1 of the file, B field 2, C
    // field 0.
    QList<int> positions(c.columns.size(), -1);
    for (int i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields[i].text.trimmed();
        const Column *col = c.column(name);
        if (!col)
            throw TransferError(QStringLiteral("Soubor „%1“, řádek 1, sloupec %2: tabulka %3 nemá sloupec „%4“. "
                                               "Záhlaví musí obsahovat právě sloupce %5.")
                                    .arg(shownPath(path))
                                    .arg(i + 1)
                                    .arg(c.table, name, c.columnNames().join(QStringLiteral(", "))));
        // The column's index comes from pointer subtraction, so column() has to return a pointer
        // into c.columns itself, not to a copy.
        const auto index = col - c.columns.constData();
        if (positions[index] >= 0)
            throw TransferError(QStringLiteral("Soubor „%1“, řádek 1, sloupec %2: sloupec „%3“ je v záhlaví podruhé.")
                                    .arg(shownPath(path))
                                    .arg(i + 1)
                                    .arg(col->name));
        positions[index] = i;
    }
    // Unknown and repeated names have thrown by now, so once this loop passes, the header names
    // each column exactly once and `positions` is a permutation.
    for (int i = 0; i < c.columns.size(); ++i) {
        if (positions[i] < 0)
            throw TransferError(QStringLiteral("Soubor „%1“, řádek 1: v záhlaví chybí sloupec „%2“ tabulky %3.")
                                    .arg(shownPath(path), c.columns[i].name, c.table));
    }
    return positions;
}

// A spreadsheet shows a missing number as a blank cell, quoted or not; a
// missing text is an unquoted empty field, "" being an empty text.
bool isMissing(const Column &column, const csv::Field &f)
{
    // Trimming applies to numbers alone: a cell of spaces is a missing number, but in a text
    // column those spaces are a value.
    if (column.kind == ColumnKind::Number)
        return f.text.trimmed().isEmpty();
    return f.text.isEmpty() && !f.quoted;
}

} // namespace

QString fileName(const Category &c)
{
    return c.table + QStringLiteral(".csv");
}

namespace {

QString headerLine(const Category &c, const csv::Dialect &dialect)
{
    QStringList header;
    for (const Column &col : c.columns)
        header.append(csv::field(col.name, false, dialect.separator));
    return header.join(dialect.separator);
}

QString rowLine(const Category &c, const QVariantList &row, const csv::Dialect &dialect)
{
    QStringList fields;
    for (int i = 0; i < c.columns.size(); ++i) {
        // value(i) gives an invalid QVariant beyond the row's end, so a row shorter than the
        // columns is filled up with missing fields and the line still matches the header.
        const QVariant &v = row.value(i);
        const bool missing = !v.isValid() || v.isNull();
        if (c.columns[i].kind == ColumnKind::Number && !missing) {
            bool ok = false;
            const double number = v.toDouble(&ok);
            // The number goes out unquoted, which works because the decimal mark and the separator
            // differ in both dialects: 2.5 is written 2.5 between commas or 2,5 between
            // semicolons. A value in a number column that does not convert is kept as text instead
            // of being lost.
            fields.append(ok ? csv::number(number, dialect) : csv::field(v.toString(), false, dialect.separator));
        } else {
            // The flag keeps null and empty text apart: a null followed by an empty text comes out
            // as ;"" in the semicolon form, and isMissing() tells them apart again for text
            // columns.
            fields.append(csv::field(missing ? QString() : v.toString(), missing, dialect.separator));
        }
    }
    return fields.join(dialect.separator);
}

const QString LineEnd = QStringLiteral("\r\n");

} // namespace

namespace {

// Writes a file line by line in the dialect's encoding; the file appears only
// once finish() has written it whole.
class LineWriter final
{
public:
    LineWriter(const Category &c, const QString &path, const csv::Dialect &dialect)
        : m_category(c), m_path(path), m_dialect(dialect), m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            fail();
    }

    void line(const QString &text)
    {
        ++m_lines;
        const QString whole = text + LineEnd;
        QByteArray bytes;
        // The line is encoded whole before any of it is written. A character the code page lacks
        // ends the export with an exception; nothing is replaced by a substitute character.
        if (m_dialect.codePage != 0) {
            qsizetype bad = 0;
            const auto encoded = codepages::encode(whole, m_dialect.codePage, &bad);
            if (!encoded)
                throw TransferError(QStringLiteral("Tabulku %1 nelze zapsat v kódové stránce %2: znak „%3“ (řádek %4 "
                                                   "souboru „%5“) v ní není. Exportujte bez volby --czech (UTF-8).")
                                        .arg(m_category.table)
                                        .arg(m_dialect.codePage)
                                        .arg(whole[bad])
                                        .arg(m_lines + QStringView(whole).left(bad).count(QLatin1Char('\n')))
                                        .arg(shownPath(m_path)));
            bytes = *encoded;
        } else {
            bytes = whole.toUtf8();
        }
        if (m_file.write(bytes) != bytes.size())
            fail();
    }

    void finish()
    {
        // QSaveFile remembers an earlier write error and then refuses to commit, so this check
        // also covers buffered data that failed after line() returned.
        if (!m_file.commit())
            fail();
    }

private:
    [[noreturn]] void fail()
    {
        throw TransferError(QStringLiteral("Soubor „%1“ nelze zapsat: %2").arg(shownPath(m_path), m_file.errorString()));
    }

    const Category &m_category;
    QString m_path;
    csv::Dialect m_dialect;
    // Writes to a temporary file, which the destructor discards unless commit() was called. An
    // exception or an early return in the export functions therefore leaves a previous file at
    // this path as it was.
    QSaveFile m_file;
    qsizetype m_lines = 0;
};

} // namespace

// Returns the number of data rows, without the header; an empty table still gives a file with its
// header line.
int exportCategory(Catalogue &catalogue, const Category &c, const QString &path, const csv::Dialect &dialect,
                   const RowProgress &progress)
{
    LineWriter out(c, path, dialect);
    out.line(headerLine(c, dialect));
    int rows = 0;
    // Every row of the table: the listed-rows read with a condition that
    // holds for all of them, streamed by the engine row by row.
    catalogue.forEachListedRow(c, ListedRows{QStringLiteral("1 = 1"), {}}, [&](const QVariantList &row) {
        out.line(rowLine(c, row, dialect));
        ++rows;
        // Tells round thousands only: 2500 rows report 1000 and 2000, and the total reaches the
        // caller as the return value.
        if (progress && rows % 1000 == 0)
            progress(rows);
    });
    out.finish();
    return rows;
}

namespace {

// The engine gave the listed rows back in another order than the list's.
class NotInListOrder final : public Error
{
public:
    // Thrown inside the row callback to break off a read under way; writeAsRead() catches it and
    // turns it into an empty result.
    NotInListOrder() : Error(QStringLiteral("Řádky nepřišly v pořadí seznamu.")) {}
};

// True when `order` is simply 0, 1, 2 and so on over the whole list. For three names {0, 1, 2}
// passes, while {0, 2, 1} and the shorter {0, 1} do not.
bool isListOrder(const std::vector<int> &order, const Names &list)
{
    if (qsizetype(order.size()) != list.count())
        return false;
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] != int(i))
            return false;
    }
    return true;
}

// The rows in the list's order as one read returns them, which is the usual
// case: the list's own condition read again. Nothing when the engine returns
// them otherwise (a row changed or deleted meanwhile); the file is then not
// written.
std::optional<int> writeAsRead(Catalogue &catalogue, const Category &c, const ListedRows &rows, const Names &list,
                               const QString &path, const csv::Dialect &dialect,
                               const std::function<void(int)> &tell)
{
    LineWriter out(c, path, dialect);
    out.line(headerLine(c, dialect));
    int written = 0;
    const int nameIndex = c.nameIndex();
    try {
        // With no names there is nothing to compare rows against, so the read is left out and the
        // file holds the header alone.
        if (!list.isEmpty()) {
            catalogue.forEachListedRow(c, rows, [&](const QVariantList &row) {
                // The count is tested first because list.utf8() must not be asked for a position
                // past the end. Each row is compared before it is written: for the list A, B, C a
                // read that gives A, C stops at the second row.
                if (written >= list.count() || !QAnyStringView::equal(list.utf8(written), row.value(nameIndex).toString()))
                    throw NotInListOrder();
                out.line(rowLine(c, row, dialect));
                if (++written % 1000 == 0)
                    tell(written);
            });
        }
    } catch (const NotInListOrder &) {
        return std::nullopt;
    }
    // Rows missing from the end raise no mismatch above, as when three names are listed and only
    // the first two come back. The test has to precede finish(), which would put the short file in
    // place.
    if (written != list.count())
        return std::nullopt;
    tell(written);
    out.finish();
    return written;
}

// The rows in any order: a block of names at a time, read by name through
// the name's index, each block's lines written in the order asked for.
int writeByName(Catalogue &catalogue, const Category &c, const Names &list, const std::vector<int> &order,
                const QString &path, const csv::Dialect &dialect, const std::function<void(int)> &tell)
{
    // Bounds both the names asked for in one read and the rows held in memory: 2500 names are read
    // as 1000, 1000 and 500.
    constexpr size_t BlockNames = 1000;
    LineWriter out(c, path, dialect);
    out.line(headerLine(c, dialect));
    int written = 0;
    const int nameIndex = c.nameIndex();
    for (size_t first = 0; first < order.size(); first += BlockNames) {
        const size_t last = std::min(order.size(), first + BlockNames);
        QStringList names;
        for (size_t k = first; k < last; ++k)
            names.append(list.at(order[k]));
        // A name that stands twice in a block is asked for once but still written twice, since the
        // lines below follow `names`.
        QStringList distinct = names;
        distinct.removeDuplicates();
        const QList<QVariantList> read = catalogue.rowsNamed(c, distinct);
        // A name that another tool stored twice shows its first row, as the
        // table shows it.
        QHash<QString, qsizetype> byName;
        // Runs backwards because insert() overwrites: for two rows of one name at 0 and 1, 1 goes
        // in first and 0 then replaces it.
        for (qsizetype i = read.size() - 1; i >= 0; --i)
            byName.insert(read[i].value(nameIndex).toString(), i);
        for (const QString &name : std::as_const(names)) {
            const qsizetype i = byName.value(name, -1);
            // A name the read did not return gets no line, so the result can be smaller than
            // order.size().
            if (i < 0)
                continue;
            out.line(rowLine(c, read[i], dialect));
            ++written;
        }
        tell(written);
    }
    // Needed for an empty order, where the loop never runs and progress would otherwise hear
    // nothing.
    tell(written);
    out.finish();
    return written;
}

} // namespace

// Tries the single read when the list's own order is asked for, and goes by name when the order
// differs or that read no longer matches the list. The second attempt starts the file afresh, so
// progress may fall back, for example from 3000 to 1000.
int exportListed(Catalogue &catalogue, const Category &c, const ListedRows &rows, const Names &list,
                 const std::vector<int> &order, const QString &path, const csv::Dialect &dialect,
                 const RowProgress &progress)
{
    const auto tell = [&](int written) {
        if (progress)
            progress(written);
    };
    if (isListOrder(order, list)) {
        if (const std::optional<int> written = writeAsRead(catalogue, c, rows, list, path, dialect, tell))
            return *written;
    }
    return writeByName(catalogue, c, list, order, path, dialect, tell);
}

// Takes one snapshot of the names, which lasts until the call returns; the positions in `order`
// are applied to that snapshot. No progress is reported.
int exportListed(Catalogue &catalogue, const Category &c, const ListedRows &rows, const NameList &list,
                 const std::vector<int> &order, const QString &path, const csv::Dialect &dialect)
{
    return exportListed(catalogue, c, rows, *list.snapshot(), order, path, dialect);
}

namespace {

// A CSV file read a piece at a time: decoded as the dialect says, split into
// records, each data record converted into the category's columns. The
// header is read (and checked) when the stream opens and on every rewind.
class CsvStream final : public RowStream
{
public:
    CsvStream(const Category &c, std::unique_ptr<QIODevice> device, const QString &path, const csv::Dialect &dialect,
              Progress progress)
        : RowStream(c, path), m_device(std::move(device)), m_dialect(dialect), m_progress(std::move(progress)),
          m_reader(dialect.separator)
    {
        // Reading the header here means that a wrong header throws while the stream is being
        // opened, not at the first next().
        start();
    }

    // Returns the next row that converts. Bad rows are appended to `problems` and passed over, so
    // an empty result means the end of the file and not a bad row.
    std::optional<IncomingRow> next(QList<RowProblem> &problems) override
    {
        for (;;) {
            std::optional<csv::Record> record = pull();
            if (!record)
                return std::nullopt;
            // Counted before the row is checked, so rejected rows use up a number too: if the
            // first data record (row 2) is bad, the next good one is still row 3.
            const int row = ++m_recordsAfterHeader + 1;  // as a spreadsheet numbers it, the header being row 1
            ++m_rowsRead;
            if (m_progress && isProgressRow(m_rowsRead))
                m_progress({ProgressStep::Phase::Reading, m_category, m_rowsRead, -1});
            const auto reject = [&](const QString &column, const QString &reason) {
                problems.append({m_category->table, m_file, row, column, reason});
            };
            // Has to come before the conversion, which indexes the record by header positions and
            // would run past the end of a shorter one. The message gives the file line as well,
            // because line breaks inside quotes make it differ from the row number.
            if (record->fields.size() != m_headerFields) {
                reject({}, QStringLiteral("řádek má %1 polí, záhlaví %2 (řádek souboru %3)")
                               .arg(record->fields.size())
                               .arg(m_headerFields)
                               .arg(record->line));
                continue;
            }
            IncomingRow incoming{row, {}};
            incoming.values.reserve(m_category->columns.size());
            bool good = true;
            // Stops at the first column that fails, so a row adds at most one problem. Values are
            // appended in the descriptor's order, whatever the order in the file.
            for (int i = 0; i < m_category->columns.size() && good; ++i) {
                const Column &col = m_category->columns[i];
                const csv::Field &f = record->fields[m_positions[i]];
                FieldValue converted = isMissing(col, f) ? FieldValue::missing(col) : FieldValue::fromText(col, f.text);
                if (!converted.problem.isEmpty()) {
                    reject(col.name, converted.problem);
                    good = false;
                } else {
                    incoming.values.append(std::move(converted.value));
                }
            }
            if (good)
                return incoming;
        }
    }

    void rewind() override
    {
        if (!m_device->seek(0))
            throw TransferError(QStringLiteral("Soubor „%1“ nelze číst znovu: %2").arg(shownPath(m_file), m_device->errorString()));
        start();
    }

private:
    void start()
    {
        // Everything a pass builds up is set back before the header is read. A fresh reader and
        // decoder drop leftover text and half-read characters, and the zeroed counters give each
        // row the same number in a second pass, on which an import that remembers bad rows by
        // number depends.
        m_reader = csv::RecordReader(m_dialect.separator);
        // The flag makes the decoder hand over a leading byte order mark as a character; decode()
        // then removes it.
        m_utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        m_ended = false;
        m_firstPiece = true;
        m_lines = 1;
        m_rowsRead = 0;
        m_recordsAfterHeader = 0;
        if (m_progress)
            m_progress({ProgressStep::Phase::Reading, m_category, 0, -1});
        const std::optional<csv::Record> header = pull();
        if (!header)
            throw TransferError(QStringLiteral("Soubor „%1“ je prázdný: chybí záhlaví se jmény sloupců.").arg(shownPath(m_file)));
        m_positions = headerMapping(*m_category, *header, m_file);
        m_headerFields = int(header->fields.size());
    }

    // The next record, reading and decoding more of the file as it needs.
    std::optional<csv::Record> pull()
    {
        // Takes what is already buffered before reading more. An empty answer from the reader can
        // mean "feed me" or "finished", and m_ended tells the two apart.
        for (;;) {
            try {
                if (std::optional<csv::Record> r = m_reader.next())
                    return r;
            } catch (const csv::SyntaxError &e) {
                // Unlike a bad row, broken quoting leaves no way to tell where the next record
                // starts, so the whole read ends here.
                throw TransferError(QStringLiteral("Soubor „%1“, řádek souboru %2: %3. Nic nebylo načteno.")
                                        .arg(shownPath(m_file))
                                        .arg(e.line)
                                        .arg(e.reason));
            }
            if (m_ended)
                return std::nullopt;
            const QByteArray bytes = m_device->read(PieceBytes);
            if (bytes.isEmpty()) {
                m_reader.finish();
                m_ended = true;
                // Goes round once more because a last record without a line break is complete only
                // after finish(): a file ending in a;b yields that record now.
                continue;
            }
            m_reader.feed(decode(bytes));
        }
    }

    QString decode(const QByteArray &bytes)
    {
        QString text;
        // In an 8-bit code page a piece can be decoded by itself. A UTF-8 character may be split
        // between two pieces, so m_utf8 lives across calls and keeps the first bytes until the
        // rest arrive: č is C4 8D, and a piece ending in C4 gives it with the next one.
        if (m_dialect.codePage != 0) {
            qsizetype bad = 0;
            std::optional<QString> decoded = codepages::decode(bytes, m_dialect.codePage, &bad);
            if (!decoded)
                throw TransferError(QStringLiteral("Soubor „%1“, řádek %2: bajt 0x%3 nemá v kódové stránce %4 žádný znak.")
                                        .arg(shownPath(m_file))
                                        .arg(m_lines + bytes.left(bad).count('\n'))
                                        .arg(uchar(bytes[bad]), 2, 16, QLatin1Char('0'))
                                        .arg(m_dialect.codePage));
            text = std::move(*decoded);
        } else {
            text = m_utf8.decode(bytes);
            if (m_utf8.hasError())
                notUtf8();
        }
        // Moves to the line on which the next piece starts: three line feeds in the first piece
        // make it 4. It must follow the decoding, whose error message adds the line feeds of the
        // current piece itself.
        m_lines += int(bytes.count('\n'));
        // Left in place, the mark would become part of the first column's name and headerMapping()
        // would reject the header.
        if (m_firstPiece && text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        m_firstPiece = false;
        return text;
    }

    [[noreturn]] void notUtf8() const
    {
        throw TransferError(QStringLiteral("Soubor „%1“ není v kódování UTF-8. Soubor uložený českým Excelem "
                                           "(středníky, kódování Windows-1250) načtěte s volbou --czech.")
                                .arg(shownPath(m_file)));
    }

    static constexpr qint64 PieceBytes = 1 << 16;

    std::unique_ptr<QIODevice> m_device;
    csv::Dialect m_dialect;
    Progress m_progress;
    csv::RecordReader m_reader;
    QStringDecoder m_utf8;
    bool m_firstPiece = true;
    bool m_ended = false;
    int m_lines = 1;
    int m_recordsAfterHeader = 0;
    int m_headerFields = 0;
    QList<int> m_positions;
};

// Every row of a stream, as the whole-file readers return them.
IncomingTable drain(RowStream &stream)
{
    IncomingTable table;
    // Only a pointer is kept, so the category has to outlive the table.
    table.category = &stream.category();
    table.file = stream.file();
    while (std::optional<IncomingRow> row = stream.next(table.problems))
        table.rows.append(std::move(*row));
    // Read after the loop, when the count is final. It includes rejected rows, so it can exceed
    // rows.size().
    table.rowsRead = stream.rowsRead();
    return table;
}

} // namespace

// The stream comes back with its header checked, standing before the first data row. Throws
// TransferError when the file does not open or its header is wrong.
std::unique_ptr<RowStream> openCategory(const Category &c, const QString &path, const csv::Dialect &dialect,
                                        const Progress &progress)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("Soubor „%1“ nelze otevřít: %2").arg(shownPath(path), file->errorString()));
    return std::make_unique<CsvStream>(c, std::move(file), path, dialect, progress);
}

IncomingTable readCategory(const Category &c, const QString &path, const csv::Dialect &dialect,
                           const Progress &progress)
{
    return drain(*openCategory(c, path, dialect, progress));
}

// Here `path` only names the source in messages and problems; no file is opened.
IncomingTable parseCategory(const Category &c, const QByteArray &bytes, const QString &path,
                            const csv::Dialect &dialect, const Progress &progress)
{
    auto buffer = std::make_unique<QBuffer>();
    // The buffer holds its own share of the bytes and can seek, so the stream works on it just as
    // on a file.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    CsvStream stream(c, std::move(buffer), path, dialect, progress);
    return drain(stream);
}

} // namespace partanex::csvtransfer
