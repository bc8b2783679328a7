/*
 * Parses the arguments of three catalogue subcommands, runs them, and turns the result into
 * messages and an exit code. Each command fills an Arguments through parse(), answers wrong usage
 * or --help at once, and does the rest inside guarded(), which maps exceptions to Failed. Both
 * imports gather IncomingTable values from files and hand them to importTables(), so the Catalogue
 * is constructed only after the reading is over. The export builds a job list first and then works
 * it off against one Catalogue. Summaries go to out, errors and Progress lines to err.
 */
#include "transfercommands.h"

#include "catalogue.h"
#include "catalogueimport.h"
#include "csvtransfer.h"
#include "transferfiles.h"
#include "paradoximport.h"
#include "storeerror.h"
#include "transfererror.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace partanex::tool {

namespace {

// The guarded() bodies write int(Failed) and int(Done) because their other returns are int, and a
// lambda with a deduced return type needs them all to agree.
enum Exit { Done = 0, Failed = 1, Usage = 2 };

// Bit flags, so that one int tells parse() which options a command accepts. For export-csv the
// mask is 2 | 8 = 10; 10 & 1 is 0, so --skip-bad falls through to the unknown option error there.
enum Option { SkipBad = 1, Czech = 2, CodePage = 4, CategoryOption = 8 };

struct Arguments {
    bool skipBad = false;
    bool czech = false;
    bool help = false;
    // Stays empty without --codepage, which lets the reader tell "not given" from a number.
    std::optional<int> codePage;
    QString category;
    QString path;
};

// Returns an error text, empty when the arguments are fine.
QString parse(const QStringList &args, int allowed, Arguments &a)
{
    // Goes left to right and stops at the first error. Help does not end the scan, so "-h --foo"
    // is still wrong usage.
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QStringLiteral("-h") || arg == QStringLiteral("--help")) {
            a.help = true;
        } else if (arg == QStringLiteral("--skip-bad") && (allowed & SkipBad)) {
            a.skipBad = true;
        } else if (arg == QStringLiteral("--czech") && (allowed & Czech)) {
            a.czech = true;
        } else if (arg == QStringLiteral("--codepage") && (allowed & CodePage)) {
            // Moving i on consumes the value: with "--codepage 852 data", i goes from 0 to 1 for
            // 852, and the loop resumes at data, which becomes the path.
            if (++i >= args.size())
                return QStringLiteral("Volba --codepage potřebuje číslo kódové stránky.");
            bool ok = false;
            // toInt() gives 0 on failure, so only ok tells a bad number from a typed 0.
            a.codePage = args[i].toInt(&ok);
            if (!ok)
                return QStringLiteral("„%1“ není číslo kódové stránky.").arg(args[i]);
        } else if (arg == QStringLiteral("--category") && (allowed & CategoryOption)) {
            if (++i >= args.size())
                return QStringLiteral("Volba --category potřebuje kategorii (BT, UT, OA, CFOA, TA).");
            // Kept as typed; the command looks it up later with findCategory().
            a.category = args[i];
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            // A lone "-" has size 1 and therefore counts as a path.
            return QStringLiteral("Neznámá volba „%1“.").arg(arg);
        } else if (a.path.isEmpty()) {
            a.path = arg;
        } else {
            return QStringLiteral("Přebytečný argument „%1“.").arg(arg);
        }
    }
    if (!a.help && a.path.isEmpty())
        return QStringLiteral("Chybí cesta.");
    return {};
}

// Matches either the code or the table name, ignoring case, and returns null when neither fits.
// The pointer aims into the list behind categories(), so that list must outlive it.
const Category *findCategory(const QString &name)
{
    for (const Category &c : categories()) {
        if (c.code.compare(name, Qt::CaseInsensitive) == 0 || c.table.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QString unknownCategory(const QString &name)
{
    QStringList known;
    for (const Category &c : categories())
        known.append(QStringLiteral("%1 (%2)").arg(c.code, c.table));
    // Both texts go into one arg() call, which substitutes in a single pass, so a "%2" inside the
    // typed name stays as it is.
    return QStringLiteral("Neznámá kategorie „%1“. Kategorie: %2.").arg(name, known.join(QStringLiteral(", ")));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The returned callback holds err by reference and must not outlive that stream. Qt::endl flushes
// after each line, so progress shows while the work is still running.
Progress progressTo(QTextStream &err)
{
    return [&err](const QString &line) { err << line << Qt::endl; };
}

// Writes the tables and tells what happened; the shared tail of both imports.
int importTables(const AliasConfig &config, QList<IncomingTable> tables, bool skipBad, QTextStream &out,
                 QTextStream &err)
{
    Catalogue catalogue(config);
    CatalogueImport import(catalogue, skipBad ? BadRows::Skip : BadRows::Stop, progressTo(err));
    const ImportOutcome outcome = import.run(std::move(tables));
    // Problems are listed whether the run stopped or went on, so --skip-bad does not silence them.
    if (!outcome.problems.isEmpty()) {
        err << QStringLiteral("Řádky, které nelze importovat (%1):").arg(outcome.problems.size()) << Qt::endl;
        for (const RowProblem &p : outcome.problems)
            err << QStringLiteral("  ") << p.describe() << Qt::endl;
    }
    if (outcome.stopped) {
        err << QStringLiteral("Import zastaven, do katalogu nebylo nic zapsáno. Opravte uvedené řádky, nebo "
                              "import spusťte s volbou --skip-bad, která je vynechá.")
            << Qt::endl;
        // Prints a fixed 0 instead of s.written, so these lines agree with the message above
        // whatever that field holds after a stop.
        for (const TableSummary &s : outcome.summaries)
            out << QStringLiteral("%1: přečteno %2, chybných %3, zapsáno 0").arg(s.table).arg(s.read).arg(s.skipped)
                << Qt::endl;
        return Failed;
    }
    for (const TableSummary &s : outcome.summaries)
        out << QStringLiteral("%1: přečteno %2, zapsáno %3, vynecháno %4").arg(s.table).arg(s.read).arg(s.written).arg(s.skipped)
            << Qt::endl;
    // Rows left out under --skip-bad still end in Done; only the counts and the problem list show
    // them.
    return Done;
}

// Runs a command body, turning every error into its message and exit code.
template<typename Body>
int guarded(QTextStream &err, Body body)
{
    try {
        // The body's own result passes through unchanged, so a usageError() inside it still ends
        // as 2.
        return body();
    } catch (const TransferError &e) {
        err << e.message() << Qt::endl;
    } catch (const StoreError &e) {
        // Handlers are tried from the top, so the general std::exception one has to stay last to
        // leave both specific types their own message() text.
        err << e.message() << Qt::endl;
    } catch (const std::exception &e) {
        err << QStringLiteral("Neočekávaná chyba: %1").arg(QString::fromLocal8Bit(e.what())) << Qt::endl;
    }
    return Failed;
}

int usageError(QTextStream &err, const QString &problem, const QString &usage)
{
    err << problem << Qt::endl << QStringLiteral("Použití: ") << usage << Qt::endl;
    return Usage;
}

template<typename Command>
int onConsole(const QStringList &args, Command command)
{
    // Both streams live until command returns, which the progressTo() callbacks depend on. The
    // configuration is loaded before the command looks at its arguments, so that happens for
    // --help too.
    QTextStream out(stdout);
    QTextStream err(stderr);
    return command(args, AliasConfig::load(), out, err);
}

} // namespace

QString importParadoxUsage()
{
    return QStringLiteral("partanex-catalogue import-paradox [--skip-bad] [--codepage 1250|852|1252] SLOŽKA");
}

QString exportCsvUsage()
{
    return QStringLiteral("partanex-catalogue export-csv [--czech] [--category KATEGORIE] CÍL");
}

QString importCsvUsage()
{
    return QStringLiteral("partanex-catalogue import-csv [--czech] [--skip-bad] [--category KATEGORIE] ZDROJ");
}

int importParadoxCommand(const QStringList &args, const AliasConfig &config, QTextStream &out, QTextStream &err)
{
    Arguments a;
    if (const QString problem = parse(args, SkipBad | CodePage, a); !problem.isEmpty())
        return usageError(err, problem, importParadoxUsage());
    if (a.help) {
        out << QStringLiteral("Použití: ") << importParadoxUsage() << Qt::endl
            << QStringLiteral("Importuje tabulky Paradoxu ze SLOŽKY do katalogu. --skip-bad vynechá řádky, které "
                              "nelze importovat; bez ní se při jediném takovém řádku nezapíše nic. --codepage určí "
                              "kódovou stránku textů, když ji tabulka neudává.")
            << Qt::endl;
        return Done;
    }
    return guarded(err, [&] {
        if (!QFileInfo(a.path).isDir()) {
            err << QStringLiteral("Složka „%1“ neexistuje.").arg(shown(a.path)) << Qt::endl;
            return int(Failed);
        }
        QList<IncomingTable> tables;
        QStringList missing;
        for (const Category &c : categories()) {
            // An empty result means the file was not found. That is tolerated for a single table;
            // one table found is enough to go on.
            const QString file = findInFolder(a.path, paradoximport::fileName(c));
            if (file.isEmpty()) {
                missing.append(paradoximport::fileName(c));
                continue;
            }
            out << QStringLiteral("Čtu „%1“…").arg(shown(file)) << Qt::endl;
            tables.append(paradoximport::readCategory(c, file, a.codePage, progressTo(err)));
        }
        // Nothing was read, so missing names the file of every category here. Returning now also
        // means that no Catalogue is constructed.
        if (tables.isEmpty()) {
            err << QStringLiteral("Ve složce „%1“ není žádná z tabulek %2.")
                       .arg(shown(a.path), missing.join(QStringLiteral(", ")))
                << Qt::endl;
            return int(Failed);
        }
        if (!missing.isEmpty())
            out << QStringLiteral("Ve složce chybí: %1; tyto tabulky se neimportují.").arg(missing.join(QStringLiteral(", ")))
                << Qt::endl;
        return importTables(config, std::move(tables), a.skipBad, out, err);
    });
}

int exportCsvCommand(const QStringList &args, const AliasConfig &config, QTextStream &out, QTextStream &err)
{
    Arguments a;
    if (const QString problem = parse(args, Czech | CategoryOption, a); !problem.isEmpty())
        return usageError(err, problem, exportCsvUsage());
    if (a.help) {
        out << QStringLiteral("Použití: ") << exportCsvUsage() << Qt::endl
            << QStringLiteral("S --category zapíše jednu kategorii do souboru CÍL, jinak všech pět do složky CÍL "
                              "(soubory <tabulka>.csv). --czech zapíše soubory pro český Excel (středníky, desetinná "
                              "čárka, Windows-1250), jinak UTF-8 s čárkami.")
            << Qt::endl;
        return Done;
    }
    const csv::Dialect dialect = a.czech ? csv::Dialect::czech() : csv::Dialect::standard();
    return guarded(err, [&] {
        // Reduces both forms to pairs of category and target file: with --category the path is the
        // file itself, otherwise it is a folder that gets one file per category.
        QList<std::pair<const Category *, QString>> jobs;
        if (!a.category.isEmpty()) {
            const Category *c = findCategory(a.category);
            if (!c)
                return usageError(err, unknownCategory(a.category), exportCsvUsage());
            jobs.append({c, a.path});
        } else {
            // mkpath() also creates missing parents and succeeds when the folder already exists,
            // so exporting again into the same folder gets past this check.
            if (!QDir().mkpath(a.path)) {
                err << QStringLiteral("Složku „%1“ nelze vytvořit.").arg(shown(a.path)) << Qt::endl;
                return int(Failed);
            }
            for (const Category &c : categories())
                jobs.append({&c, QDir(a.path).filePath(csvtransfer::fileName(c))});
        }
        Catalogue catalogue(config);
        // An exception from one export leaves the loop, and the remaining categories are not
        // exported. The lines already printed show which ones were finished.
        for (const auto &[c, path] : jobs) {
            const int rows = csvtransfer::exportCategory(catalogue, *c, path, dialect);
            // Chained arg() calls rescan the text inserted so far, so the path goes last, where a
            // "%1" in a folder name can no longer be replaced.
            out << QStringLiteral("%1: %2 řádků do „%3“").arg(c->table).arg(rows).arg(shown(path)) << Qt::endl;
        }
        return int(Done);
    });
}

int importCsvCommand(const QStringList &args, const AliasConfig &config, QTextStream &out, QTextStream &err)
{
    Arguments a;
    if (const QString problem = parse(args, Czech | SkipBad | CategoryOption, a); !problem.isEmpty())
        return usageError(err, problem, importCsvUsage());
    if (a.help) {
        out << QStringLiteral("Použití: ") << importCsvUsage() << Qt::endl
            << QStringLiteral("S --category načte jednu kategorii ze souboru ZDROJ, jinak ze složky ZDROJ soubory "
                              "<tabulka>.csv, které v ní jsou. --czech čte soubory českého Excelu (středníky, "
                              "desetinná čárka, Windows-1250). --skip-bad vynechá řádky, které nelze importovat; bez "
                              "ní se při jediném takovém řádku nezapíše nic.")
            << Qt::endl;
        return Done;
    }
    // The dialect depends on --czech alone and is not detected from the file, so files exported
    // with --czech need it here as well.
    const csv::Dialect dialect = a.czech ? csv::Dialect::czech() : csv::Dialect::standard();
    return guarded(err, [&] {
        QList<IncomingTable> tables;
        if (!a.category.isEmpty()) {
            const Category *c = findCategory(a.category);
            // Must come before *c is used, since findCategory() returns null for an unknown name.
            if (!c)
                return usageError(err, unknownCategory(a.category), importCsvUsage());
            tables.append(csvtransfer::readCategory(*c, a.path, dialect, progressTo(err)));
        } else {
            if (!QFileInfo(a.path).isDir()) {
                err << QStringLiteral("Složka „%1“ neexistuje. Jeden soubor načtěte s volbou --category.")
                           .arg(shown(a.path))
                    << Qt::endl;
                return int(Failed);
            }
            QStringList missing;
            for (const Category &c : categories()) {
                // Looks for the same csvtransfer::fileName() that the folder export writes, so an
                // exported folder can be read back as it is.
                const QString file = findInFolder(a.path, csvtransfer::fileName(c));
                if (file.isEmpty()) {
                    missing.append(csvtransfer::fileName(c));
                    continue;
                }
                out << QStringLiteral("Čtu „%1“…").arg(shown(file)) << Qt::endl;
                tables.append(csvtransfer::readCategory(c, file, dialect, progressTo(err)));
            }
            if (tables.isEmpty()) {
                err << QStringLiteral("Ve složce „%1“ není žádný ze souborů %2.")
                           .arg(shown(a.path), missing.join(QStringLiteral(", ")))
                    << Qt::endl;
                return int(Failed);
            }
            if (!missing.isEmpty())
                out << QStringLiteral("Ve složce chybí: %1; tyto tabulky se neimportují.")
                           .arg(missing.join(QStringLiteral(", ")))
                    << Qt::endl;
        }
        // Both forms meet here with at least one table; all of them go into a single run, so a
        // stop concerns the whole set.
        return importTables(config, std::move(tables), a.skipBad, out, err);
    });
}

int importParadoxCommand(const QStringList &args)
{
    // The command name is overloaded, so the template could not deduce Command from it; the lambda
    // picks the four-argument form.
    return onConsole(args, [](const QStringList &a, const AliasConfig &c, QTextStream &o, QTextStream &e) {
        return importParadoxCommand(a, c, o, e);
    });
}

int exportCsvCommand(const QStringList &args)
{
    return onConsole(args, [](const QStringList &a, const AliasConfig &c, QTextStream &o, QTextStream &e) {
        return exportCsvCommand(a, c, o, e);
    });
}

int importCsvCommand(const QStringList &args)
{
    return onConsole(args, [](const QStringList &a, const AliasConfig &c, QTextStream &o, QTextStream &e) {
        return importCsvCommand(a, c, o, e);
    });
}

} // namespace partanex::tool
