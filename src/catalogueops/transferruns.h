#pragma once

#include "catalogue.h"
#include "catalogueimport.h"
#include "csv.h"
#include "csvtransfer.h"
#include "incoming.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The imports and exports as the catalogue tool's commands and the program's
// "Soubor" menu both run them, so that the two can never disagree about what
// goes into the catalogue.
namespace partanex::cataloguetool {

// One file of an import or export and the category it belongs to.
struct CategoryFile {
    const Category *category = nullptr;
    QString path;
};

// What an import reads, how, and what becomes of rows that cannot go in.
struct ImportJob {
    enum class Format { Paradox, Csv };
    Format format = Format::Paradox;
    QList<CategoryFile> files;
    QStringList missing;              // file names looked for in a folder and not there
    std::optional<int> codePage;      // Paradox: instead of the code page a table declares
    csv::Dialect dialect = csv::Dialect::standard();
    BadRows badRows = BadRows::Stop;
};

// The old program's tables in a folder, one per category, found without
// regard to letter case. Throws ToolError when the folder does not exist or
// holds none of them.
ImportJob paradoxFolderJob(const QString &folder);
// The <table>.csv files in a folder, likewise.
ImportJob csvFolderJob(const QString &folder, const csv::Dialect &dialect);
// The category a CSV file's name stands for ("<table>.csv" or "<code>.csv",
// in any letter case), or none.
const Category *categoryOfCsvFile(const QString &path);

// Reads every file of the job and then writes the tables (CatalogueImport:
// each table whole or not at all). `reading` is told each file before it is
// read. A read-only alias among the job's categories throws StoreError
// (Kind::ReadOnly) before any file is read; a file that cannot be read throws
// TransferError before anything is written; an engine failure throws StoreError or TransferError. A progress
// callback that throws ImportCancelled ends the run with `cancelled` set.
ImportOutcome runImport(Catalogue &catalogue, const ImportJob &job, const Progress &progress = {},
                        const std::function<void(const QString &file)> &reading = {});

// One line per table: rows read, written and skipped.
QStringList summaryLines(const ImportOutcome &outcome);
// The warning about written parts that no sub-type choice lists: a heading
// and a line per part; nothing when there are none.
QStringList unlistedLines(const ImportOutcome &outcome);
// The heading alone, which the program's report shows above its table.
QString unlistedHeading(qsizetype parts);

// Where an export of the whole catalogue writes: <folder>/<table>.csv, the
// folder made when missing (ToolError when it cannot be).
QList<CategoryFile> csvFolderExport(const QString &folder);
// Writes one category into its file; returns the line that reports it.
// `progress` hears how far it got and may stop it (csvtransfer::RowProgress).
QString exportFile(Catalogue &catalogue, const CategoryFile &file, const csv::Dialect &dialect,
                   const csvtransfer::RowProgress &progress = {});

} // namespace partanex::cataloguetool
