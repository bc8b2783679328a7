#pragma once

#include "catalogue.h"
#include "incoming.h"

#include <QList>
#include <QSet>
#include <QString>

namespace partanex {

struct TableSummary {
    QString table;
    QString file;
    int read = 0;
    int written = 0;
    int skipped = 0;
};

struct ImportOutcome {
    QList<TableSummary> summaries;
    QList<RowProblem> problems;
    // True when rows could not go in and the user chose to stop: then nothing
    // at all was written.
    bool stopped = false;
    // True when the user stopped the run: the tables whose summaries say so
    // were written, the one in progress was rolled back, the rest not begun.
    bool cancelled = false;
    // The change history's batch of the rows written (where the catalogue
    // keeps a history): `partanex-catalogue revert-batch` undoes them.
    QString batch;
};

// Writes tables read from files into the catalogue. Every table goes in as a
// whole or not at all, in one transaction of its own. Before anything is
// written, every row of every table is checked (a name given, unique in its
// file and in the catalogue, a description that fits); with BadRows::Stop a
// single bad row anywhere means nothing is written, so that the user can
// mend the files and run the import again from the start. A progress
// callback that throws ImportCancelled ends the run with `cancelled` set.
class CatalogueImport final
{
public:
    CatalogueImport(Catalogue &catalogue, BadRows badRows, Progress progress = {});

    ImportOutcome run(QList<IncomingTable> tables);

private:
    void check(IncomingTable &table, const QSet<QString> &existing);
    int write(const IncomingTable &table);

    Catalogue &m_catalogue;
    BadRows m_badRows;
    Progress m_progress;
};

} // namespace partanex
