#include "csvtransfer.h"

#include "codepages.h"
#include "fieldvalue.h"
#include "transfererror.h"
#include "transferfiles.h"

#include <QAnyStringView>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace partanex::csvtransfer {

namespace {

int lineOfOffset(const QByteArray &bytes, qsizetype offset)
{
    return int(bytes.left(offset).count('\n')) + 1;
}

QString decodeFile(const QByteArray &bytes, const QString &path, const csv::Dialect &dialect)
{
    if (dialect.codePage != 0) {
        qsizetype bad = 0;
        const auto text = codepages::decode(bytes, dialect.codePage, &bad);
        if (!text)
            throw TransferError(QStringLiteral("Soubor „%1“, řádek %2: bajt 0x%3 nemá v kódové stránce %4 žádný znak.")
                                    .arg(shownPath(path))
                                    .arg(lineOfOffset(bytes, bad))
                                    .arg(uchar(bytes[bad]), 2, 16, QLatin1Char('0'))
                                    .arg(dialect.codePage));
        return *text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw TransferError(QStringLiteral("Soubor „%1“ není v kódování UTF-8. Soubor uložený českým Excelem "
                                           "(středníky, kódování Windows-1250) načtěte s volbou --czech.")
                                .arg(shownPath(path)));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Maps the header's columns onto the descriptor's: the result holds, for each
// descriptor column, its position in the file.
QList<int> headerMapping(const Category &c, const csv::Record &header, const QString &path)
{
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
        const auto index = col - c.columns.constData();
        if (positions[index] >= 0)
            throw TransferError(QStringLiteral("Soubor „%1“, řádek 1, sloupec %2: sloupec „%3“ je v záhlaví podruhé.")
                                    .arg(shownPath(path))
                                    .arg(i + 1)
                                    .arg(col->name));
        positions[index] = i;
    }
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
        const QVariant &v = row.value(i);
        const bool missing = !v.isValid() || v.isNull();
        if (c.columns[i].kind == ColumnKind::Number && !missing) {
            bool ok = false;
            const double number = v.toDouble(&ok);
            fields.append(ok ? csv::number(number, dialect) : csv::field(v.toString(), false, dialect.separator));
        } else {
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
    QSaveFile m_file;
    qsizetype m_lines = 0;
};

} // namespace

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
    NotInListOrder() : Error(QStringLiteral("Řádky nepřišly v pořadí seznamu.")) {}
};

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
        if (!list.isEmpty()) {
            catalogue.forEachListedRow(c, rows, [&](const QVariantList &row) {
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
        QStringList distinct = names;
        distinct.removeDuplicates();
        const QList<QVariantList> read = catalogue.rowsNamed(c, distinct);
        // A name that another tool stored twice shows its first row, as the
        // table shows it.
        QHash<QString, qsizetype> byName;
        for (qsizetype i = read.size() - 1; i >= 0; --i)
            byName.insert(read[i].value(nameIndex).toString(), i);
        for (const QString &name : std::as_const(names)) {
            const qsizetype i = byName.value(name, -1);
            if (i < 0)
                continue;
            out.line(rowLine(c, read[i], dialect));
            ++written;
        }
        tell(written);
    }
    tell(written);
    out.finish();
    return written;
}

} // namespace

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

int exportListed(Catalogue &catalogue, const Category &c, const ListedRows &rows, const NameList &list,
                 const std::vector<int> &order, const QString &path, const csv::Dialect &dialect)
{
    return exportListed(catalogue, c, rows, *list.snapshot(), order, path, dialect);
}

IncomingTable readCategory(const Category &c, const QString &path, const csv::Dialect &dialect,
                           const Progress &progress)
{
    return parseCategory(c, readWholeFile(path), path, dialect, progress);
}

IncomingTable parseCategory(const Category &c, const QByteArray &bytes, const QString &path,
                            const csv::Dialect &dialect, const Progress &progress)
{
    const QString text = decodeFile(bytes, path, dialect);
    QList<csv::Record> records;
    try {
        records = csv::parse(text, dialect.separator);
    } catch (const csv::SyntaxError &e) {
        throw TransferError(QStringLiteral("Soubor „%1“, řádek souboru %2: %3. Nic nebylo načteno.")
                                .arg(shownPath(path))
                                .arg(e.line)
                                .arg(e.reason));
    }
    if (records.isEmpty())
        throw TransferError(QStringLiteral("Soubor „%1“ je prázdný: chybí záhlaví se jmény sloupců.").arg(shownPath(path)));
    const QList<int> positions = headerMapping(c, records.front(), path);

    IncomingTable table;
    table.category = &c;
    table.file = path;
    const auto tell = [&] {
        if (progress && isProgressRow(table.rowsRead))
            progress({ProgressStep::Phase::Reading, &c, table.rowsRead, records.size() - 1});
    };
    tell();
    for (int r = 1; r < records.size(); ++r) {
        const csv::Record &record = records[r];
        const int row = r + 1;  // as a spreadsheet numbers it, the header being row 1
        ++table.rowsRead;
        tell();
        if (record.fields.size() != records.front().fields.size()) {
            table.reject(row, {}, QStringLiteral("řádek má %1 polí, záhlaví %2 (řádek souboru %3)")
                                      .arg(record.fields.size())
                                      .arg(records.front().fields.size())
                                      .arg(record.line));
            continue;
        }
        addRow(table, row, [&](int i) {
            const Column &col = c.columns[i];
            const csv::Field &f = record.fields[positions[i]];
            return isMissing(col, f) ? FieldValue::missing(col) : FieldValue::fromText(col, f.text);
        });
    }
    return table;
}

} // namespace partanex::csvtransfer
