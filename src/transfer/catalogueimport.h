#pragma once

#include "catalogue.h"
#include "incoming.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace partanex {

struct TableSummary {
    QString table;
    QString file;
    int read = 0;
    int written = 0;
    int skipped = 0;
    int replaced = 0;  // of those written, parts that were in the catalogue and were replaced
};

// A written part that no choice of its tab's sub-type selectors lists.
struct UnlistedPart {
    QString table;
    QString name;
    QString why;  // unlistedBecause()
};

struct ImportOutcome {
    QList<TableSummary> summaries;
    QList<RowProblem> problems;
    // Parts written as they were read, whose sub-type values no selector
    // item lists: only "Všechny typy" and the search reach them. At most
    // UnlistedShown of them; `unlistedCount` counts them all.
    QList<UnlistedPart> unlisted;
    qsizetype unlistedCount = 0;
    static constexpr qsizetype UnlistedShown = 1000;
    // True when rows could not go in and the user chose to stop: then nothing
    // at all was written.
    bool stopped = false;
    // True when the user stopped the run: the tables whose summaries say so
    // were written, the one in progress was rolled back, the rest not begun.
    bool cancelled = false;
    // The change history's batch of the rows written (where the catalogue
    // keeps a history): `partanex-catalogue revert-batch` undoes them.
    QString batch;
    // Why an import that stops at its own rule stopped ("Zastavit import" at
    // a name already in the catalogue); then nothing was written and running
    // it again without the bad rows is no answer.
    QString stopReason;
    // What reading the values chose or left out, row by row (a range's end,
    // a description cut short): the rows went in.
    QList<RowProblem> notes;
    // Problems and notes beyond those listed, only counted, so that a file
    // of any length is reported in bounded memory.
    int unlistedProblems = 0;
    int unlistedNotes = 0;
};

// Writes tables read from files into the catalogue. Every table goes in as a
// whole or not at all, in one transaction of its own. Before anything is
// written, every row of every table is checked (a name given, unique in its
// file and in the catalogue, a description that fits); with BadRows::Stop a
// single bad row anywhere means nothing is written, so that the user can
// mend the files and run the import again from the start. A progress
// callback that throws ImportCancelled ends the run with `cancelled` set.
//
// The files are read as streams, twice: once to check every row, once to
// write the good ones. No file's rows are ever held at once; the check keeps
// a 128-bit key per name (the catalogue's, the file's), so a million rows
// take some 40 MB whatever their size.
class CatalogueImport final
{
public:
    CatalogueImport(Catalogue &catalogue, BadRows badRows, Progress progress = {});

    ImportOutcome run(std::vector<std::unique_ptr<RowStream>> streams);
    // Tables already read whole.
    ImportOutcome run(QList<IncomingTable> tables);

private:
    // The first pass: the problems of the stream's rows, in row order.
    QList<RowProblem> check(RowStream &stream);
    // The second: writes every row whose number `bad` does not hold.
    int write(RowStream &stream, const QSet<int> &bad, int rows, ImportOutcome &outcome);

    Catalogue &m_catalogue;
    BadRows m_badRows;
    Progress m_progress;
};

} // namespace partanex
