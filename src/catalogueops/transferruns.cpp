/*
 * Prepares and runs bulk transfers between files and the catalogue, and words their results for
 * the user. A folder import starts as a job pairing categories with the files found; running a job
 * reads every file into memory and only then passes all tables to one import object. An export
 * pairs each category with a file name in a folder and then writes one file per call. The
 * functions that make lines only turn an outcome into text.
 */
#include "transferruns.h"

#include "csvtransfer.h"
#include "paradoximport.h"
#include "toolerror.h"
#include "transfererror.h"
#include "transferfiles.h"

#include <QDir>
#include <QFileInfo>

namespace partanex::cataloguetool {

namespace {

// Files that are not found are listed in job.missing and do not stop the job; only a folder with
// none of them is refused. With two of five files present, the job has two files and three missing
// names. `noneFound` takes the folder as %1 and the expected names as %2.
ImportJob folderJob(const QString &folder, QString (*fileName)(const Category &c), const QString &noFolder,
                    const QString &noneFound)
{
    if (!QFileInfo(folder).isDir())
        throw ToolError(noFolder.arg(shownPath(folder)));
    ImportJob job;
    for (const Category &c : categories()) {
        const QString file = findInFolder(folder, fileName(c));
        if (file.isEmpty())
            job.missing.append(fileName(c));
        else
            job.files.append({&c, file});
    }
    if (job.files.isEmpty())
        throw ToolError(noneFound.arg(shownPath(folder), job.missing.join(QStringLiteral(", "))));
    return job;
}

} // namespace

ImportJob paradoxFolderJob(const QString &folder)
{
    ImportJob job = folderJob(folder, &paradoximport::fileName, QStringLiteral("Složka „%1“ neexistuje."),
                              QStringLiteral("Ve složce „%1“ není žádná z tabulek %2."));
    // folderJob() leaves the format alone, and runImport() chooses the reader by it.
    job.format = ImportJob::Format::Paradox;
    return job;
}

ImportJob csvFolderJob(const QString &folder, const csv::Dialect &dialect)
{
    ImportJob job = folderJob(folder, &csvtransfer::fileName,
                              QStringLiteral("Složka „%1“ neexistuje. Jeden soubor načtěte s volbou --category."),
                              QStringLiteral("Ve složce „%1“ není žádný ze souborů %2."));
    job.format = ImportJob::Format::Csv;
    job.dialect = dialect;
    return job;
}

const Category *categoryOfCsvFile(const QString &path)
{
    // Only the last suffix is removed: "bt.csv" is compared as "bt" and matches the code BT, while
    // "bt.old.csv" is compared as "bt.old".
    const QString base = QFileInfo(path).completeBaseName();
    for (const Category &c : categories()) {
        if (base.compare(c.table, Qt::CaseInsensitive) == 0 || base.compare(c.code, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

ImportOutcome runImport(Catalogue &catalogue, const ImportJob &job, const Progress &progress,
                        const std::function<void(const QString &file)> &reading)
{
    // A read-only catalogue is refused before any file is read.
    for (const CategoryFile &f : job.files)
        catalogue.refuseWrites(*f.category);
    QList<IncomingTable> tables;
    try {
        for (const CategoryFile &f : job.files) {
            if (reading)
                reading(f.path);
            if (job.format == ImportJob::Format::Paradox)
                tables.append(paradoximport::readCategory(*f.category, f.path, job.codePage, progress));
            else
                tables.append(csvtransfer::readCategory(*f.category, f.path, job.dialect, progress));
        }
    } catch (const ImportCancelled &) {
        // Cancelled while reading, before anything was passed on for writing, so the tables read
        // so far are simply dropped. Other exceptions go on to the caller.
        ImportOutcome outcome;
        outcome.cancelled = true;
        return outcome;
    }
    CatalogueImport import(catalogue, job.badRows, progress);
    return import.run(std::move(tables));
}

QStringList summaryLines(const ImportOutcome &outcome)
{
    QStringList lines;
    for (const TableSummary &s : outcome.summaries) {
        // A stopped import is reported with 0 written whatever s.written holds, and its skipped
        // rows are called faulty instead of left out.
        if (outcome.stopped)
            lines.append(QStringLiteral("%1: přečteno %2, chybných %3, zapsáno 0").arg(s.table).arg(s.read).arg(s.skipped));
        else
            lines.append(QStringLiteral("%1: přečteno %2, zapsáno %3, vynecháno %4")
                             .arg(s.table)
                             .arg(s.read)
                             .arg(s.written)
                             .arg(s.skipped));
    }
    return lines;
}

QString unlistedHeading(qsizetype parts)
{
    return QStringLiteral("Upozornění: zapsané součástky, jejichž typ nenabízí žádná položka výběru (%1). Data "
                          "zůstala, jak byla v souboru; v seznamu je uvidíte po zaškrtnutí „Všechny typy“ a najdete "
                          "je vyhledáváním.")
        .arg(parts);
}

QStringList unlistedLines(const ImportOutcome &outcome)
{
    // No heading without parts, so a caller can print the result unconditionally.
    if (outcome.unlisted.isEmpty())
        return {};
    QStringList lines{unlistedHeading(outcome.unlisted.size())};
    for (const UnlistedPart &p : outcome.unlisted)
        lines.append(QStringLiteral("  %1: %2 (%3)").arg(p.table, p.name, p.why));
    return lines;
}

QList<CategoryFile> csvFolderExport(const QString &folder)
{
    // mkpath() also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw ToolError(QStringLiteral("Složku „%1“ nelze vytvořit.").arg(shownPath(folder)));
    QList<CategoryFile> files;
    for (const Category &c : categories())
        files.append({&c, QDir(folder).filePath(csvtransfer::fileName(c))});
    return files;
}

QString exportFile(Catalogue &catalogue, const CategoryFile &file, const csv::Dialect &dialect,
                   const csvtransfer::RowProgress &progress)
{
    // An exception thrown here passes to the caller, so the line below is made only for an export
    // that returned its row count.
    const int rows = csvtransfer::exportCategory(catalogue, *file.category, file.path, dialect, progress);
    return QStringLiteral("%1: %2 řádků do „%3“").arg(file.category->table).arg(rows).arg(shownPath(file.path));
}

} // namespace partanex::cataloguetool
