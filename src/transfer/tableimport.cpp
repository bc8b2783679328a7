#include "tableimport.h"

#include "storeerror.h"
#include "transfererror.h"

#include <QSet>

#include <array>
#include <vector>

namespace partanex::tableimport {

namespace {

constexpr qsizetype BatchRows = 500;

// The import stops at the first name already in the catalogue.
struct Stopped {
    QString reason;
};

// The names this import wrote, in memory of a fixed size: a name it says no
// to was certainly not written; a yes (rarely wrong) is asked of the table.
class WrittenNames final
{
public:
    WrittenNames() : m_bits(Bits / 64, 0) {}

    void insert(const QString &name)
    {
        for (const size_t bit : bits(name))
            m_bits[bit / 64] |= quint64(1) << (bit % 64);
    }
    bool mayContain(const QString &name) const
    {
        for (const size_t bit : bits(name)) {
            if (!(m_bits[bit / 64] & (quint64(1) << (bit % 64))))
                return false;
        }
        return true;
    }

private:
    // 8 MiB: a million names give a wrong yes about once in 90,000.
    static constexpr size_t Bits = size_t(1) << 26;
    std::array<size_t, 4> bits(const QString &name) const
    {
        const size_t a = qHash(name, 0x9e3779b9U);
        const size_t b = qHash(name, 0x85ebca6bU) | 1;
        return {a % Bits, (a + b) % Bits, (a + 2 * b) % Bits, (a + 3 * b) % Bits};
    }
    std::vector<quint64> m_bits;
};

class Importer final
{
public:
    Importer(Catalogue &catalogue, const Job &job, const StepCallback &step)
        : m_catalogue(catalogue), m_job(job), m_category(*job.mapping.category), m_step(step)
    {
    }

    ImportOutcome run()
    {
        const Category &c = m_category;
        m_catalogue.refuseWrites(c);
        m_catalogue.openTable(c);
        QList<NotGiven> notGiven = m_job.notGiven;
        if (notGiven.isEmpty())
            notGiven = notGivenOf(m_catalogue.notGivenCounts(c));
        tablefile::Table table(m_job.path, m_job.format);
        const RowConverter converter(m_job.mapping, table.headers(), table.units(), notGiven);
        // Which names were there before: a name found in the table later
        // that is not among them came from an earlier row of this file.
        const QStringList names = m_catalogue.allNames(c);
        m_before = QSet<QString>(names.cbegin(), names.cend());

        m_outcome.summaries.append({c.table, m_job.path, 0, 0, 0, 0});
        // The whole import is one batch of the change history, so that
        // revert-batch takes it back.
        const Catalogue::Batch batch(m_catalogue);
        m_outcome.batch = batch.id();
        try {
            Catalogue::Transaction transaction(m_catalogue, c);
            tell(table);
            tablefile::Record record;
            while (table.next(record)) {
                ++summary().read;
                ConvertedRow row = converter.convert(record);
                for (const CellIssue &n : std::as_const(row.notes))
                    note(row.row, n);
                if (!row.ok()) {
                    for (const CellIssue &p : std::as_const(row.problems))
                        problem(row.row, p.column, p.text);
                    ++summary().skipped;
                } else {
                    m_batch.append(std::move(row));
                    if (m_batch.size() >= BatchRows)
                        flush();
                }
                if (summary().read % ProgressStepRows == 0)
                    tell(table);
            }
            flush();
            tell(table);
            if (m_job.dryRun)
                transaction.rollback();
            else
                transaction.commit();
        } catch (const Stopped &s) {
            m_outcome.stopped = true;
            m_outcome.stopReason = s.reason;
            summary().written = 0;
            summary().replaced = 0;
        } catch (const ImportCancelled &) {
            m_outcome.cancelled = true;
            summary().written = 0;
            summary().replaced = 0;
        }
        return m_outcome;
    }

private:
    TableSummary &summary() { return m_outcome.summaries.front(); }

    void tell(const tablefile::Table &table)
    {
        if (m_step)
            m_step({table.bytesRead(), table.size(), summary().written});
    }

    void problem(int row, int column, const QString &reason)
    {
        if (m_outcome.problems.size() >= MaxListed) {
            ++m_outcome.unlistedProblems;
            return;
        }
        const QString name = column >= 0 ? m_category.columns.value(column).name : QString();
        m_outcome.problems.append({m_category.table, m_job.path, row, name, reason});
    }

    void note(int row, const CellIssue &n)
    {
        if (m_outcome.notes.size() >= MaxListed) {
            ++m_outcome.unlistedNotes;
            return;
        }
        m_outcome.notes.append({m_category.table, m_job.path, row, m_category.columns.value(n.column).name, n.text});
    }

    // Writes a batch: new names are inserted; for names found in the
    // table, the catalogue's own follow the user's choice and the file's
    // repeats are left out. Looked up in the transaction, so a part another
    // desk stores meanwhile meets the table's unique name and fails the whole
    // import rather than being overwritten unseen.
    void flush()
    {
        if (m_batch.isEmpty())
            return;
        const Category &c = m_category;
        const int nameIndex = c.nameIndex();
        // Only names the catalogue held or this import may have written are
        // looked up; in a file of new parts, none.
        QStringList names;
        for (const ConvertedRow &r : std::as_const(m_batch)) {
            const QString name = r.values[nameIndex].toString();
            if (m_before.contains(name) || m_written.mayContain(name))
                names.append(name);
        }
        QSet<QString> found;
        if (!names.isEmpty()) {
            for (const QVariantList &stored : m_catalogue.rowsNamed(c, names))
                found.insert(stored.value(nameIndex).toString());
        }

        QList<const ConvertedRow *> inserts;
        QSet<QString> seen;
        for (const ConvertedRow &r : std::as_const(m_batch)) {
            const QString name = r.values[nameIndex].toString();
            const bool repeated = seen.contains(name);
            seen.insert(name);
            if (!repeated && !found.contains(name)) {
                inserts.append(&r);
                continue;
            }
            if (repeated || !m_before.contains(name) || m_replaced.contains(name)) {
                problem(r.row, nameIndex, QStringLiteral("název „%1“ se v souboru opakuje; platí jeho první řádek").arg(name));
                ++summary().skipped;
                continue;
            }
            switch (m_job.duplicates) {
            case Duplicates::Skip:
                problem(r.row, nameIndex, QStringLiteral("součástka „%1“ už v katalogu je, ponechána beze změny").arg(name));
                ++summary().skipped;
                break;
            case Duplicates::Stop:
                problem(r.row, nameIndex, QStringLiteral("součástka „%1“ už v katalogu je").arg(name));
                throw Stopped{QStringLiteral("Import zastaven na řádku %1: součástka „%2“ už v katalogu je. "
                                             "Do katalogu nebylo nic zapsáno.")
                                  .arg(r.row)
                                  .arg(name)};
            case Duplicates::Replace: {
                QVariantList values = r.values;
                values.removeAt(nameIndex);
                m_replaced.insert(name);
                // Another desk may have deleted it since the look-up.
                if (m_catalogue.changePart(c, name, values) == 0) {
                    inserts.append(&r);
                } else {
                    ++summary().written;
                    ++summary().replaced;
                }
                break;
            }
            }
        }
        try {
            if (!inserts.isEmpty())
                m_catalogue.insertRows(c, inserts.size(), [&](qsizetype i) { return inserts[i]->values; });
        } catch (const StoreError &e) {
            if (e.row() >= 0 && e.row() < inserts.size())
                throw StoreError(QStringLiteral("Řádek %1 souboru: %2").arg(inserts[e.row()]->row).arg(e.message()),
                                 e.kind());
            throw;
        }
        summary().written += int(inserts.size());
        for (const ConvertedRow *r : std::as_const(inserts))
            m_written.insert(r->values[nameIndex].toString());
        m_batch.clear();
    }

    Catalogue &m_catalogue;
    const Job &m_job;
    const Category &m_category;
    const StepCallback &m_step;
    ImportOutcome m_outcome;
    QList<ConvertedRow> m_batch;
    QSet<QString> m_before;
    QSet<QString> m_replaced;
    WrittenNames m_written;
};

} // namespace

ImportOutcome run(Catalogue &catalogue, const Job &job, const StepCallback &step)
{
    return Importer(catalogue, job, step).run();
}

QStringList summaryLines(const ImportOutcome &outcome, bool dryRun)
{
    QStringList lines;
    for (const TableSummary &s : outcome.summaries) {
        QString line = dryRun ? QStringLiteral("%1: přečteno %2, zapsalo by se %3, vynecháno %4")
                              : QStringLiteral("%1: přečteno %2, zapsáno %3, vynecháno %4");
        line = line.arg(s.table).arg(s.read).arg(s.written).arg(s.skipped);
        if (s.replaced > 0)
            line += QStringLiteral(" (z toho nahrazeno %1)").arg(s.replaced);
        lines.append(line);
    }
    return lines;
}

} // namespace partanex::tableimport
