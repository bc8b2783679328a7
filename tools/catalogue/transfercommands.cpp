#include "transfercommands.h"

#include "catalogue.h"
#include "catalogueimport.h"
#include "csvtransfer.h"
#include "paradoximport.h"
#include "toolerror.h"
#include "transferfiles.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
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
    if (!arguments.isSet(CategoryOption.name))
        return nullptr;
    const QString name = arguments.value(CategoryOption.name);
    QStringList known;
    for (const Category &c : categories()) {
        if (c.code.compare(name, Qt::CaseInsensitive) == 0 || c.table.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
        known.append(QStringLiteral("%1 (%2)").arg(c.code, c.table));
    }
    throw UsageError(QStringLiteral("Neznámá kategorie „%1“. Kategorie: %2.").arg(name, known.join(QStringLiteral(", "))));
}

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

csv::Dialect chosenDialect(const Arguments &arguments)
{
    return arguments.isSet(CzechRead.name) ? csv::Dialect::czech() : csv::Dialect::standard();
}

Progress progressTo(QTextStream &err)
{
    return [&err](const QString &line) { err << line << Qt::endl; };
}

// How an import finds and reads its categories' files in a folder.
struct FolderImport {
    QString (*fileName)(const Category &c);
    std::function<IncomingTable(const Category &c, const QString &file)> read;
    QString noFolder;   // %1: the folder
    QString noneFound;  // %1: the folder, %2: the files looked for
};

// Reads each category's file that the folder holds and says which are missing;
// a folder with none of them is a failure.
QList<IncomingTable> readFolder(const QString &folder, const FolderImport &import, Context &context)
{
    if (!QFileInfo(folder).isDir())
        throw ToolError(import.noFolder.arg(shownPath(folder)));
    QList<IncomingTable> tables;
    QStringList missing;
    for (const Category &c : categories()) {
        const QString file = findInFolder(folder, import.fileName(c));
        if (file.isEmpty()) {
            missing.append(import.fileName(c));
            continue;
        }
        context.out << QStringLiteral("Čtu „%1“…").arg(shownPath(file)) << Qt::endl;
        tables.append(import.read(c, file));
    }
    if (tables.isEmpty())
        throw ToolError(import.noneFound.arg(shownPath(folder), missing.join(QStringLiteral(", "))));
    if (!missing.isEmpty())
        context.out << QStringLiteral("Ve složce chybí: %1; tyto tabulky se neimportují.").arg(missing.join(QStringLiteral(", ")))
                    << Qt::endl;
    return tables;
}

// Writes the tables and tells what happened; the shared tail of both imports.
int importTables(QList<IncomingTable> tables, const Arguments &arguments, Context &context)
{
    Catalogue catalogue(context.aliasConfig());
    CatalogueImport import(catalogue, arguments.isSet(SkipBad.name) ? BadRows::Skip : BadRows::Stop,
                           progressTo(context.err));
    const ImportOutcome outcome = import.run(std::move(tables));
    QTextStream &out = context.out;
    QTextStream &err = context.err;
    if (!outcome.problems.isEmpty()) {
        err << QStringLiteral("Řádky, které nelze importovat (%1):").arg(outcome.problems.size()) << Qt::endl;
        for (const RowProblem &p : outcome.problems)
            err << QStringLiteral("  ") << p.describe() << Qt::endl;
    }
    if (outcome.stopped) {
        err << QStringLiteral("Import zastaven, do katalogu nebylo nic zapsáno. Opravte uvedené řádky, nebo "
                              "import spusťte s volbou --skip-bad, která je vynechá.")
            << Qt::endl;
        for (const TableSummary &s : outcome.summaries)
            out << QStringLiteral("%1: přečteno %2, chybných %3, zapsáno 0").arg(s.table).arg(s.read).arg(s.skipped)
                << Qt::endl;
        return Failure;
    }
    for (const TableSummary &s : outcome.summaries)
        out << QStringLiteral("%1: přečteno %2, zapsáno %3, vynecháno %4").arg(s.table).arg(s.read).arg(s.written).arg(s.skipped)
            << Qt::endl;
    return Success;
}

int runImportParadox(const Arguments &arguments, Context &context)
{
    const std::optional<int> codePage = chosenCodePage(arguments);
    const FolderImport paradox{
        &paradoximport::fileName,
        [&](const Category &c, const QString &file) {
            return paradoximport::readCategory(c, file, codePage, progressTo(context.err));
        },
        QStringLiteral("Složka „%1“ neexistuje."),
        QStringLiteral("Ve složce „%1“ není žádná z tabulek %2.")};
    return importTables(readFolder(arguments.argument(0), paradox, context), arguments, context);
}

int runExportCsv(const Arguments &arguments, Context &context)
{
    const csv::Dialect dialect = chosenDialect(arguments);
    const QString target = arguments.argument(0);
    QList<std::pair<const Category *, QString>> jobs;
    if (const Category *c = chosenCategory(arguments)) {
        jobs.append({c, target});
    } else {
        if (!QDir().mkpath(target))
            throw ToolError(QStringLiteral("Složku „%1“ nelze vytvořit.").arg(shownPath(target)));
        for (const Category &c : categories())
            jobs.append({&c, QDir(target).filePath(csvtransfer::fileName(c))});
    }
    Catalogue catalogue(context.aliasConfig());
    for (const auto &[c, path] : jobs) {
        const int rows = csvtransfer::exportCategory(catalogue, *c, path, dialect);
        context.out << QStringLiteral("%1: %2 řádků do „%3“").arg(c->table).arg(rows).arg(shownPath(path)) << Qt::endl;
    }
    return Success;
}

int runImportCsv(const Arguments &arguments, Context &context)
{
    const csv::Dialect dialect = chosenDialect(arguments);
    const QString source = arguments.argument(0);
    const auto read = [&](const Category &c, const QString &file) {
        return csvtransfer::readCategory(c, file, dialect, progressTo(context.err));
    };
    if (const Category *c = chosenCategory(arguments))
        return importTables({read(*c, source)}, arguments, context);
    const FolderImport csvFiles{
        &csvtransfer::fileName, read,
        QStringLiteral("Složka „%1“ neexistuje. Jeden soubor načtěte s volbou --category."),
        QStringLiteral("Ve složce „%1“ není žádný ze souborů %2.")};
    return importTables(readFolder(source, csvFiles, context), arguments, context);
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
