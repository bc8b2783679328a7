/*
 * Moves whole catalogues or single categories between the database and files. Each run function
 * turns its arguments into a list of files paired with categories: the imports wrap it in an
 * ImportJob and hand it to importTables, which runs it and reports the outcome, while the export
 * writes its files one after another. Whether the path argument means a folder or one file depends
 * on the --category option alone. Options are interpreted before the catalogue is opened, so a
 * wrong value is refused first.
 */
#include "transfercommands.h"

#include "catalogue.h"
#include "toolerror.h"
#include "transferfiles.h"
#include "transferruns.h"

#include <algorithm>
#include <optional>

namespace partanex::cataloguetool {

namespace {

const Option SkipBad{QStringLiteral("--skip-bad"), {},
                     QStringLiteral("vynechá řádky, které nelze importovat; bez ní se při jediném takovém řádku "
                                    "nezapíše nic")};
const Option CategoryOption{QStringLiteral("--category"), QStringLiteral("KATEGORIE"),
                            QStringLiteral("jen jedna kategorie: BT, UT, OA, CFOA, TA nebo jméno její tabulky")};
const Option CodePage{QStringLiteral("--codepage"), QStringLiteral("1250|852|1252"),
                      QStringLiteral("kódová stránka textů, když ji tabulka neudává nebo udává neznámou")};
const Option CzechWrite{QStringLiteral("--czech"), {},
                        QStringLiteral("zapíše soubory pro český Excel (středníky, desetinná čárka, Windows-1250), "
                                       "jinak UTF-8 s čárkami")};
const Option CzechRead{QStringLiteral("--czech"), {},
                       QStringLiteral("čte soubory českého Excelu (středníky, desetinná čárka, Windows-1250)")};

// The category --category names, by code or table name; none without the option.
const Category *chosenCategory(const Arguments &arguments)
{
    // Null is a valid answer here, not a failure: the callers take it as the whole folder.
    if (!arguments.isSet(CategoryOption.name))
        return nullptr;
    const QString name = arguments.value(CategoryOption.name);
    QStringList known;
    for (const Category &c : categories()) {
        // Either name matches regardless of case. The pointer returned is to the entry in
        // categories() itself, so the files of a job can keep it.
        if (c.code.compare(name, Qt::CaseInsensitive) == 0 || c.table.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
        known.append(QStringLiteral("%1 (%2)").arg(c.code, c.table));
    }
    throw UsageError(QStringLiteral("Neznámá kategorie „%1“. Kategorie: %2.").arg(name, known.join(QStringLiteral(", "))));
}

// Keeps "not given" apart from any number: nullopt leaves the job without a code page chosen by
// the user. Text that is not an integer, such as "cp852", is refused here.
std::optional<int> chosenCodePage(const Arguments &arguments)
{
    if (!arguments.isSet(CodePage.name))
        return std::nullopt;
    bool ok = false;
    const int codePage = arguments.value(CodePage.name).toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("„%1“ není číslo kódové stránky.").arg(arguments.value(CodePage.name)));
    return codePage;
}

// Serves reading and writing alike. CzechRead and CzechWrite differ only in their help text and
// share the name --czech, so looking up one finds the other; giving them different names would
// break the export.
csv::Dialect chosenDialect(const Arguments &arguments)
{
    return arguments.isSet(CzechRead.name) ? csv::Dialect::czech() : csv::Dialect::standard();
}

// The tool prints a line every ProgressEvery rows.
Progress progressTo(QTextStream &err)
{
    // The stream is captured by reference, so it has to outlive the returned function. In
    // importTables it belongs to the context, which lasts for the whole run.
    return [&err](const ProgressStep &step) {
        // Zero is excluded because it divides by ProgressEvery without a remainder and would print
        // a line before the first row.
        if (step.done > 0 && step.done % ProgressEvery == 0)
            err << step.line() << Qt::endl;
    };
}

// Reads and writes the tables and tells what happened; the shared tail of
// both imports.
int importTables(ImportJob job, const Arguments &arguments, Context &context)
{
    QTextStream &out = context.out;
    QTextStream &err = context.err;
    if (!job.missing.isEmpty())
        out << QStringLiteral("Ve složce chybí: %1; tyto tabulky se neimportují.").arg(job.missing.join(QStringLiteral(", ")))
            << Qt::endl;
    // Set here for both formats, so whatever the caller left in badRows is overwritten. Stopping
    // is the default and skipping has to be asked for.
    job.badRows = arguments.isSet(SkipBad.name) ? BadRows::Skip : BadRows::Stop;
    Catalogue catalogue(context.aliasConfig());
    // A single file was named by the user and needs no announcement; files found in a folder are
    // announced as each is read. The Paradox import does not offer --category, so it counts as a
    // folder.
    const bool fromFolder = !arguments.isSet(CategoryOption.name);
    const ImportOutcome outcome = runImport(catalogue, job, progressTo(err), [&](const QString &file) {
        if (fromFolder)
            out << QStringLiteral("Čtu „%1“…").arg(shownPath(file)) << Qt::endl;
    });
    if (!outcome.problems.isEmpty()) {
        err << QStringLiteral("Řádky, které nelze importovat (%1):").arg(outcome.problems.size()) << Qt::endl;
        for (const RowProblem &p : outcome.problems)
            err << QStringLiteral("  ") << p.describe() << Qt::endl;
    }
    // The rows at fault have been listed just above, which is what the message refers to.
    if (outcome.stopped)
        err << QStringLiteral("Import zastaven, do katalogu nebylo nic zapsáno. Opravte uvedené řádky, nebo "
                              "import spusťte s volbou --skip-bad, která je vynechá.")
            << Qt::endl;
    for (const QString &line : summaryLines(outcome))
        out << line << Qt::endl;
    for (const QString &line : unlistedLines(outcome))
        err << line << Qt::endl;
    // Where the change history recorded the rows, the batch undoes them.
    const bool written = std::any_of(outcome.summaries.cbegin(), outcome.summaries.cend(),
                                     [](const TableSummary &s) { return s.written > 0; });
    // The history is looked up for the first file's category only, and the answer is taken for the
    // whole run. The list has to be tested for emptiness before first() is called.
    if (written && !job.files.isEmpty() && catalogue.hasHistory(*job.files.first().category))
        out << QStringLiteral("Dávka v historii změn: %1 (vrátí ji příkaz partanex-catalogue revert-batch %1)")
                   .arg(outcome.batch)
            << Qt::endl;
    // Rows left out with --skip-bad do not count as a failure: the result is Failure only when the
    // import was stopped.
    return outcome.stopped ? Failure : Success;
}

int runImportParadox(const Arguments &arguments, Context &context)
{
    // Read before the folder is examined, so a bad code page is reported first even when the
    // folder is wrong too.
    const std::optional<int> codePage = chosenCodePage(arguments);
    ImportJob job = paradoxFolderJob(arguments.argument(0));
    job.codePage = codePage;
    return importTables(std::move(job), arguments, context);
}

int runExportCsv(const Arguments &arguments, Context &context)
{
    const csv::Dialect dialect = chosenDialect(arguments);
    const QString target = arguments.argument(0);
    QList<CategoryFile> files;
    // With a category the target is the path of one file; without one it is a folder, and
    // csvFolderExport decides the files in it.
    if (const Category *c = chosenCategory(arguments))
        files.append({c, target});
    else
        files = csvFolderExport(target);
    Catalogue catalogue(context.aliasConfig());
    // The files are written in the order of the list, with a line printed after each one. An
    // exception ends the loop, so the files after it are not attempted.
    for (const CategoryFile &file : std::as_const(files))
        context.out << exportFile(catalogue, file, dialect) << Qt::endl;
    return Success;
}

int runImportCsv(const Arguments &arguments, Context &context)
{
    const csv::Dialect dialect = chosenDialect(arguments);
    const QString source = arguments.argument(0);
    if (const Category *c = chosenCategory(arguments)) {
        // One named file needs no search of a folder, so the job is built by hand. Nothing is put
        // in its missing list, and importTables then has no absent tables to report.
        ImportJob job;
        job.format = ImportJob::Format::Csv;
        job.dialect = dialect;
        job.files.append({c, source});
        return importTables(std::move(job), arguments, context);
    }
    // In a folder not every table has to be present; those the job lists as missing are named to
    // the user and the others are imported.
    return importTables(csvFolderJob(source, dialect), arguments, context);
}

} // namespace

Command importParadoxCommand()
{
    return {.name = QStringLiteral("import-paradox"),
            .summary = QStringLiteral("Převezme do katalogu tabulky Paradoxu (.DB) starého programu."),
            .arguments = {{QStringLiteral("SLOŽKA"),
                           QStringLiteral("složka s tabulkami <tabulka>.DB (na velikosti písmen nezáleží)")}},
            .options = {SkipBad, CodePage},
            .run = &runImportParadox};
}

Command exportCsvCommand()
{
    return {.name = QStringLiteral("export-csv"),
            .summary = QStringLiteral("Uloží katalog nebo jednu jeho kategorii do CSV."),
            .arguments = {{QStringLiteral("CÍL"),
                           QStringLiteral("složka pro soubory <tabulka>.csv všech pěti kategorií, "
                                          "s volbou --category soubor jedné kategorie")}},
            .options = {CzechWrite, CategoryOption},
            .run = &runExportCsv};
}

// Takes the reading variant of --czech, whereas the export takes the writing one, so that the help
// of each command describes its own direction.
Command importCsvCommand()
{
    return {.name = QStringLiteral("import-csv"),
            .summary = QStringLiteral("Načte do katalogu soubory CSV, celý katalog nebo jednu jeho kategorii."),
            .arguments = {{QStringLiteral("ZDROJ"),
                           QStringLiteral("složka se soubory <tabulka>.csv, které v ní jsou, "
                                          "s volbou --category soubor jedné kategorie")}},
            .options = {CzechRead, SkipBad, CategoryOption},
            .run = &runImportCsv};
}

} // namespace partanex::cataloguetool
