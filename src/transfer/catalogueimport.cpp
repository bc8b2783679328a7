#include "catalogueimport.h"

#include "storeerror.h"
#include "transfererror.h"

#include <QDir>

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

CatalogueImport::CatalogueImport(Catalogue &catalogue, BadRows badRows, Progress progress)
    : m_catalogue(catalogue), m_badRows(badRows), m_progress(std::move(progress))
{
}

void CatalogueImport::check(IncomingTable &table, const QSet<QString> &existing)
{
    const Category &c = *table.category;
    const int nameIndex = c.nameIndex();
    const int descriptionIndex = int(c.columnNames().indexOf(DescriptionColumn));

    QHash<QString, int> seen;  // name -> the row that brought it first
    QList<IncomingRow> accepted;
    accepted.reserve(table.rows.size());
    for (IncomingRow &row : table.rows) {
        const QVariant &nameValue = row.values.at(nameIndex);
        const QString name = nameValue.isNull() ? QString() : nameValue.toString();
        // Only a missing or empty name is refused, as the dialogs do: a name of
        // spaces is a name, and a catalogue that holds one must import again.
        if (name.isEmpty()) {
            table.reject(row.row, NameColumn, QStringLiteral("chybí název součástky"));
            continue;
        }
        if (descriptionIndex >= 0) {
            const QVariant &d = row.values.at(descriptionIndex);
            if (!d.isNull() && d.toString().size() > DescriptionMaxLength) {
                table.reject(row.row, DescriptionColumn,
                             QStringLiteral("popis má %1 znaků, katalog pojme nejvýše %2")
                                 .arg(d.toString().size())
                                 .arg(DescriptionMaxLength));
                continue;
            }
        }
        if (const auto it = seen.constFind(name); it != seen.constEnd()) {
            table.reject(row.row, NameColumn,
                         QStringLiteral("název „%1“ se v souboru opakuje (poprvé na řádku %2)").arg(name).arg(*it));
            continue;
        }
        if (existing.contains(name)) {
            table.reject(row.row, NameColumn, QStringLiteral("součástka „%1“ už v katalogu je").arg(name));
            continue;
        }
        seen.insert(name, row.row);
        accepted.append(std::move(row));
    }
    table.rows = std::move(accepted);
}

int CatalogueImport::write(const IncomingTable &table)
{
    const Category &c = *table.category;
    const qsizetype total = table.rows.size();
    try {
        Catalogue::Transaction transaction(m_catalogue, c);
        const auto tell = [&](qsizetype done) {
            if (m_progress && isProgressRow(done))
                m_progress({ProgressStep::Phase::Writing, &c, done, total});
        };
        tell(0);
        m_catalogue.insertRows(c, total, [&](qsizetype i) { return table.rows[i].values; }, tell);
        transaction.commit();
    } catch (const StoreError &e) {
        QString why = e.message();
        if (e.row() >= 0)
            why = QStringLiteral("řádek %1: %2").arg(table.rows[e.row()].row).arg(why);
        throw TransferError(QStringLiteral("Tabulka %1 ze souboru „%2“ nebyla zapsána, katalog zůstal beze změny: %3")
                                .arg(c.table, QDir::toNativeSeparators(table.file), why.trimmed()));
    }
    return int(total);
}

ImportOutcome CatalogueImport::run(QList<IncomingTable> tables)
{
    ImportOutcome outcome;
    for (const IncomingTable &table : std::as_const(tables))
        m_catalogue.refuseWrites(*table.category);
    for (IncomingTable &table : tables) {
        const Category &c = *table.category;
        m_catalogue.openTable(c);
        // Duplicates are judged against the catalogue as it was before this
        // run wrote anything.
        const QStringList names = m_catalogue.allNames(c);
        check(table, QSet<QString>(names.begin(), names.end()));
        outcome.problems.append(table.problems);
        outcome.summaries.append({c.table, table.file, table.rowsRead, 0, int(table.problems.size())});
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
        for (int i = 0; i < tables.size(); ++i)
            outcome.summaries[i].written = write(tables[i]);
    } catch (const ImportCancelled &) {
        // The table in progress was rolled back as its transaction went.
        outcome.cancelled = true;
    }
    return outcome;
}

} // namespace partanex
