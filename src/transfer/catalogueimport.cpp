#include "catalogueimport.h"

#include "storeerror.h"
#include "values.h"
#include "transfererror.h"

#include <QDir>
#include <QHash>

#include <algorithm>

#include <utility>

namespace partanex {

QString ProgressStep::line() const
{
    const QString verb = phase == Phase::Reading ? QStringLiteral("načteno") : QStringLiteral("zapsáno");
    if (total < 0)
        return QStringLiteral("%1: %2 %3 řádků").arg(category->table, verb).arg(done);
    return QStringLiteral("%1: %2 %3 z %4 řádků").arg(category->table, verb).arg(done).arg(total);
}

QString RowProblem::describe() const
{
    QString where = QStringLiteral("%1 (%2), řádek %3").arg(table, QDir::toNativeSeparators(file)).arg(row);
    if (!column.isEmpty())
        where += QStringLiteral(", sloupec %1").arg(column);
    return where + QStringLiteral(": ") + reason;
}

void IncomingTable::reject(int row, const QString &column, const QString &reason)
{
    problems.append({category ? category->table : QString(), file, row, column, reason});
}

TableStream::TableStream(IncomingTable table)
    : RowStream(*table.category, table.file), m_table(std::move(table))
{
}

std::optional<IncomingRow> TableStream::next(QList<RowProblem> &problems)
{
    // What the reader could not convert comes with the first row.
    if (!m_problemsTold) {
        problems.append(m_table.problems);
        m_problemsTold = true;
        m_rowsRead = m_table.rowsRead;
    }
    if (m_next >= m_table.rows.size())
        return std::nullopt;
    return m_table.rows[m_next++];
}

void TableStream::rewind()
{
    m_next = 0;
    m_problemsTold = false;
    m_rowsRead = 0;
}

namespace {

// A name as 128 bits: two independent 64-bit hashes of its bytes. Two
// different names share a key with odds of about 1 in 10^38 per pair, far
// below any disk's error rate; holding keys instead of names keeps a check
// of a million names small.
struct NameKey {
    quint64 a = 0;
    quint64 b = 0;
    auto operator<=>(const NameKey &) const = default;
};

NameKey keyOf(QByteArrayView utf8)
{
    return {quint64(qHash(utf8, size_t(0x9e3779b97f4a7c15ULL))), quint64(qHash(utf8, size_t(0xc2b2ae3d27d4eb4fULL)))};
}

QString nameOf(const Category &c, const IncomingRow &row)
{
    const QVariant &value = row.values.at(c.nameIndex());
    return value.isNull() ? QString() : value.toString();
}

} // namespace

CatalogueImport::CatalogueImport(Catalogue &catalogue, BadRows badRows, Progress progress)
    : m_catalogue(catalogue), m_badRows(badRows), m_progress(std::move(progress))
{
}

QList<RowProblem> CatalogueImport::check(RowStream &stream)
{
    const Category &c = stream.category();
    const int descriptionIndex = int(c.columnNames().indexOf(DescriptionColumn));

    // Duplicates are judged against the catalogue as it was before this run
    // wrote anything.
    std::vector<NameKey> existing;
    {
        const Names stored = m_catalogue.allNameBytes(c);
        existing.reserve(size_t(stored.count()));
        for (qsizetype i = 0; i < stored.count(); ++i) {
            const QUtf8StringView name = stored.utf8(i);
            existing.push_back(keyOf(QByteArrayView(name.data(), name.size())));
        }
    }
    std::sort(existing.begin(), existing.end());

    QList<RowProblem> problems;
    const auto reject = [&](int row, const QString &column, const QString &reason) {
        problems.append({c.table, stream.file(), row, column, reason});
    };
    // The rows that may go in, by the key of their name, for the file's own
    // duplicates.
    std::vector<std::pair<NameKey, int>> candidates;
    while (const std::optional<IncomingRow> row = stream.next(problems)) {
        const QString name = nameOf(c, *row);
        // Only a missing or empty name is refused, as the dialogs do: a name
        // of spaces is a name, and a catalogue that holds one must import
        // again.
        if (name.isEmpty()) {
            reject(row->row, NameColumn, QStringLiteral("chybí název součástky"));
            continue;
        }
        if (descriptionIndex >= 0) {
            const QVariant &d = row->values.at(descriptionIndex);
            if (!d.isNull() && d.toString().size() > DescriptionMaxLength) {
                reject(row->row, DescriptionColumn,
                       QStringLiteral("popis má %1 znaků, katalog pojme nejvýše %2")
                           .arg(d.toString().size())
                           .arg(DescriptionMaxLength));
                continue;
            }
        }
        const NameKey key = keyOf(name.toUtf8());
        if (std::binary_search(existing.begin(), existing.end(), key)) {
            reject(row->row, NameColumn, QStringLiteral("součástka „%1“ už v katalogu je").arg(name));
            continue;
        }
        candidates.push_back({key, row->row});
    }
    existing = {};

    // A name the file holds twice goes in from its first row; the others are
    // named in a pass of their own, which only a file with repeats needs.
    std::sort(candidates.begin(), candidates.end());
    QHash<int, int> repeatOf;  // row -> the first row of its name
    for (size_t i = 1; i < candidates.size(); ++i) {
        if (candidates[i].first == candidates[i - 1].first)
            repeatOf.insert(candidates[i].second, repeatOf.value(candidates[i - 1].second, candidates[i - 1].second));
    }
    candidates = {};
    if (!repeatOf.isEmpty()) {
        stream.rewind();
        QList<RowProblem> again;
        while (const std::optional<IncomingRow> row = stream.next(again)) {
            if (const auto it = repeatOf.constFind(row->row); it != repeatOf.constEnd())
                reject(row->row, NameColumn,
                       QStringLiteral("název „%1“ se v souboru opakuje (poprvé na řádku %2)").arg(nameOf(c, *row)).arg(*it));
        }
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const RowProblem &x, const RowProblem &y) { return x.row < y.row; });
    return problems;
}

int CatalogueImport::write(RowStream &stream, const QSet<int> &bad, int rows, ImportOutcome &outcome)
{
    const Category &c = stream.category();
    stream.rewind();
    QList<UnlistedPart> unlisted;
    qsizetype unlistedCount = 0;
    int sending = 0;  // the file row of the row being inserted, for a refusal's message
    try {
        Catalogue::Transaction transaction(m_catalogue, c);
        const auto tell = [&](qsizetype done) {
            if (m_progress && isProgressRow(done))
                m_progress({ProgressStep::Phase::Writing, &c, done, rows});
        };
        tell(0);
        QList<RowProblem> again;
        m_catalogue.insertRows(
            c, rows,
            [&](qsizetype) {
                for (;;) {
                    std::optional<IncomingRow> row = stream.next(again);
                    if (!row)
                        throw TransferError(QStringLiteral("Soubor „%1“ se během importu změnil: řádky, které "
                                                           "prošly kontrolou, v něm už nejsou.")
                                                .arg(QDir::toNativeSeparators(stream.file())));
                    if (bad.contains(row->row))
                        continue;
                    sending = row->row;
                    const QString why = unlistedBecause(c, row->values);
                    if (!why.isEmpty()) {
                        if (unlisted.size() < ImportOutcome::UnlistedShown)
                            unlisted.append({c.table, nameOf(c, *row), why});
                        ++unlistedCount;
                    }
                    return row->values;
                }
            },
            tell);
        transaction.commit();
    } catch (const StoreError &e) {
        QString why = e.message();
        if (e.row() >= 0)
            why = QStringLiteral("řádek %1: %2").arg(sending).arg(why);
        throw TransferError(QStringLiteral("Tabulka %1 ze souboru „%2“ nebyla zapsána, katalog zůstal beze změny: %3")
                                .arg(c.table, QDir::toNativeSeparators(stream.file()), why.trimmed()));
    }
    for (const UnlistedPart &p : std::as_const(unlisted)) {
        if (outcome.unlisted.size() < ImportOutcome::UnlistedShown)
            outcome.unlisted.append(p);
    }
    outcome.unlistedCount += unlistedCount;
    return rows;
}

ImportOutcome CatalogueImport::run(QList<IncomingTable> tables)
{
    std::vector<std::unique_ptr<RowStream>> streams;
    for (IncomingTable &t : tables)
        streams.push_back(std::make_unique<TableStream>(std::move(t)));
    return run(std::move(streams));
}

ImportOutcome CatalogueImport::run(std::vector<std::unique_ptr<RowStream>> streams)
{
    ImportOutcome outcome;
    for (const auto &stream : streams)
        m_catalogue.refuseWrites(stream->category());
    QList<QSet<int>> bad;
    QList<int> good;
    try {
        for (const auto &stream : streams) {
            const Category &c = stream->category();
            m_catalogue.openTable(c);
            const QList<RowProblem> problems = check(*stream);
            QSet<int> rows;
            for (const RowProblem &p : problems)
                rows.insert(p.row);
            outcome.problems.append(problems);
            outcome.summaries.append({c.table, stream->file(), stream->rowsRead(), 0, int(rows.size())});
            bad.append(rows);
            good.append(stream->rowsRead() - int(rows.size()));
        }
    } catch (const ImportCancelled &) {
        // Nothing was written yet.
        outcome.cancelled = true;
        outcome.summaries.clear();
        return outcome;
    }
    if (!outcome.problems.isEmpty() && m_badRows == BadRows::Stop) {
        outcome.stopped = true;
        return outcome;
    }
    // The whole import is one batch of the change history, whichever tables
    // it writes: one id undoes all of it.
    const Catalogue::Batch batch(m_catalogue);
    outcome.batch = batch.id();
    try {
        for (size_t i = 0; i < streams.size(); ++i)
            outcome.summaries[qsizetype(i)].written = write(*streams[i], bad[qsizetype(i)], good[qsizetype(i)], outcome);
    } catch (const ImportCancelled &) {
        // The table in progress was rolled back as its transaction went.
        outcome.cancelled = true;
    }
    return outcome;
}

} // namespace partanex
