#pragma once

#include "catalogue.h"
#include "catalogueimport.h"
#include "tableconvert.h"
#include "tablefile.h"
#include "tablemapping.h"

#include <QString>

#include <functional>
#include <optional>

// Any table into one category: the rows read as the mapping says, written
// as one transaction, all or nothing.
namespace partanex::tableimport {

// What becomes of a row whose name the catalogue already holds.
enum class Duplicates { Skip, Replace, Stop };

struct Job {
    QString path;
    tablefile::Format format;
    TableMapping mapping;
    Duplicates duplicates = Duplicates::Skip;
    // Everything but the commit: the outcome says what would be written.
    bool dryRun = false;
    // How number columns mark a value not given; empty: as the catalogue's
    // rows already do (notGivenOf()).
    QList<NotGiven> notGiven;
};

// Where the import stands: bytes of the file read, and rows written.
struct Step {
    qint64 bytes = 0;
    qint64 size = 0;
    qint64 rows = 0;
};
// Told every ProgressStepRows rows; a callback that throws ImportCancelled
// stops the import, and nothing is written.
using StepCallback = std::function<void(const Step &)>;

// Rows that cannot be read (a cell, a missing name or type) are left out and
// listed; so is a name the file repeats. A name already in the catalogue is
// left out and listed (Skip), replaces the stored part (Replace), or stops
// the import with nothing written (Stop). The file is read as a stream and
// written in batches inside one transaction, so memory does not grow with
// the file: the catalogue's names are held, and the names written go into
// a filter of fixed size, to tell the catalogue's parts from the file's
// repeats. A file that breaks on the way (a ragged row, a quote
// never closed) throws TransferError and nothing is written; so does an
// engine failure (StoreError). A read-only alias is refused before anything
// is read.
ImportOutcome run(Catalogue &catalogue, const Job &job, const StepCallback &step = {});

// The report's lines for the tool: rows read, written, replaced and left out.
QStringList summaryLines(const ImportOutcome &outcome, bool dryRun);

// At most this many problems and notes are listed; the rest are counted.
inline constexpr int MaxListed = 10000;

} // namespace partanex::tableimport
