/*
 * Imports one delimited text file of any layout into a single category. The file's format is
 * sniffed first, a short sample is read, and the columns are then either mapped by a mapping file
 * or guessed from that sample. The chosen mapping is printed before the catalogue is opened, after
 * which tableimport::run does the import and the outcome is reported. The format, the sample and
 * the mapping have to agree with each other, so a change of format means reading the sample and
 * the mapping again.
 */
#include "tableimportcommand.h"

#include "catalogue.h"
#include "tableguess.h"
#include "tableimport.h"
#include "toolerror.h"
#include "transferfiles.h"

namespace partanex::cataloguetool {

namespace {

const Option CategoryOption{QStringLiteral("--category"), QStringLiteral("KATEGORIE"),
                            QStringLiteral("kategorie, do které se řádky zapíší: BT, UT, OA, CFOA, TA nebo jméno "
                                           "její tabulky (povinná)")};
const Option MapOption{QStringLiteral("--map"), QStringLiteral("MAPOVÁNÍ.ini"),
                       QStringLiteral("mapování sloupců (jak je uloží „Uložit mapování“ programu); bez něj se "
                                      "sloupce odhadnou ze záhlaví a hodnot")};
const Option DuplicatesOption{QStringLiteral("--duplicates"), QStringLiteral("skip|replace|stop"),
                              QStringLiteral("součástka, která už v katalogu je: přeskočí se (výchozí), nahradí, "
                                             "nebo import zastaví a nic se nezapíše")};
const Option DryRunOption{QStringLiteral("--dry-run"), {},
                          QStringLiteral("jen vypíše, co by se zapsalo; do katalogu nezapíše nic")};

// Rows read to guess the columns from, as the program's preview shows them.
constexpr int SampleRows = 50;

// Accepts the code or the table name in either case, so "bt" finds BT. The result refers to the
// entry in categories() itself. The names in known are gathered along the way and are complete
// only when nothing matched, which is when the message needs them.
const Category &requiredCategory(const Arguments &arguments)
{
    if (!arguments.isSet(CategoryOption.name))
        throw UsageError(QStringLiteral("Chybí volba --category: do které kategorie se má tabulka importovat?"));
    const QString name = arguments.value(CategoryOption.name);
    QStringList known;
    for (const Category &c : categories()) {
        if (c.code.compare(name, Qt::CaseInsensitive) == 0 || c.table.compare(name, Qt::CaseInsensitive) == 0)
            return c;
        known.append(QStringLiteral("%1 (%2)").arg(c.code, c.table));
    }
    throw UsageError(QStringLiteral("Neznámá kategorie „%1“. Kategorie: %2.").arg(name, known.join(QStringLiteral(", "))));
}

// Leaving the option out is the same as giving skip. Unlike the category, the value is compared
// with its case, so "Skip" is refused.
tableimport::Duplicates chosenDuplicates(const Arguments &arguments)
{
    const QString value = arguments.isSet(DuplicatesOption.name) ? arguments.value(DuplicatesOption.name)
                                                                 : QStringLiteral("skip");
    if (value == QLatin1String("skip"))
        return tableimport::Duplicates::Skip;
    if (value == QLatin1String("replace"))
        return tableimport::Duplicates::Replace;
    if (value == QLatin1String("stop"))
        return tableimport::Duplicates::Stop;
    throw UsageError(QStringLiteral("Volba --duplicates přijímá skip, replace nebo stop, ne „%1“.").arg(value));
}

struct Opened {
    QStringList headers;
    QStringList units;
    QList<QStringList> rows;
};

// Reads the headers, the units and at most SampleRows records; a shorter file gives fewer rows.
// The table is local and closes on return, so the import later opens the file by its path again.
Opened openTable(const QString &path, const tablefile::Format &format)
{
    tablefile::Table table(path, format);
    Opened o{table.headers(), table.units(), {}};
    tablefile::Record record;
    // The count is tested before next(), so that once 50 rows are held no further record is read.
    while (o.rows.size() < SampleRows && table.next(record)) {
        QStringList fields;
        for (const tablefile::Field &f : std::as_const(record.fields))
            fields.append(f.text);
        o.rows.append(fields);
    }
    return o;
}

// Words a column's source for the printed mapping. Always is compared before the test for a
// negative number, so it gets its own wording whatever its value. An index past the last header
// yields empty quotes, since value() does not fail out of range.
QString sourceText(int source, const QStringList &headers)
{
    if (source == TableMapping::Always)
        return QStringLiteral("ano u všech řádků");
    if (source < 0)
        return QStringLiteral("(nezadáno)");
    return QStringLiteral("„%1“").arg(headers.value(source));
}

void printMapping(QTextStream &out, const TableMapping &m, const QStringList &headers, const tablefile::Format &format)
{
    out << QStringLiteral("Kódování %1, oddělovač %2. Mapování sloupců do %3:")
               .arg(tablefile::encodingName(format.encoding, format.bom), tablefile::separatorName(format.separator),
                    m.category->table)
        << Qt::endl;
    for (int i = 0; i < m.category->columns.size(); ++i) {
        const Column &col = m.category->columns[i];
        QString line = QStringLiteral("  %1 ← %2").arg(col.label(), sourceText(m.source(i), headers));
        // The subtype can be put together from two source columns; the second is shown only when
        // its index is not negative.
        if (col.kind == ColumnKind::SubType && m.subTypeExtra >= 0)
            line += QStringLiteral(" + %1").arg(sourceText(m.subTypeExtra, headers));
        out << line << Qt::endl;
    }
    for (qsizetype i = 0; i < m.descriptionParts.size(); ++i) {
        const int source = m.descriptionParts[i];
        // The list of labels may be shorter than the list of parts: value() then gives an empty
        // string, and the label is derived from the column's header just as for a label left
        // empty.
        QString label = m.descriptionLabels.value(i);
        if (label.isEmpty())
            label = tableguess::descriptionLabel(headers.value(source));
        out << QStringLiteral("  Popis += %1: %2").arg(label, sourceText(source, headers)) << Qt::endl;
    }
}

void printIssues(QTextStream &err, const QString &caption, const QList<RowProblem> &issues, int unlisted)
{
    if (issues.isEmpty())
        return;
    err << caption.arg(issues.size() + unlisted) << Qt::endl;
    for (const RowProblem &p : issues)
        err << QStringLiteral("  ") << p.describe() << Qt::endl;
    if (unlisted > 0)
        err << QStringLiteral("  … a dalších %1 neuvedených").arg(unlisted) << Qt::endl;
}

int runImportTable(const Arguments &arguments, Context &context)
{
    // The options are checked before the file or the catalogue is opened, so a mistyped one is
    // refused before any work is done.
    const Category &c = requiredCategory(arguments);
    const tableimport::Duplicates duplicates = chosenDuplicates(arguments);
    const bool dryRun = arguments.isSet(DryRunOption.name);
    const QString path = arguments.argument(0);

    tablefile::Format format = tablefile::sniff(path);
    Opened table = openTable(path, format);
    TableMapping mapping;
    if (arguments.isSet(MapOption.name)) {
        const QString mapPath = arguments.value(MapOption.name);
        // The headers are needed to load the mapping, so the table has already been opened in the
        // sniffed format at this point.
        MappingFile file = loadMappingFile(mapPath, table.headers, &c);
        // The mapping may know the file's encoding or separator better.
        const tablefile::Format named{file.encoding.value_or(format.encoding), format.bom,
                                      file.separator.value_or(format.separator)};
        // A different encoding or separator changes how the header line splits and reads, so both
        // the sample and the mapping are loaded again. If a comma was sniffed and the mapping
        // names a semicolon, the first headers were cut in the wrong places. The warnings of the
        // first load are dropped with it, as only those of the second apply.
        if (!(named == format)) {
            format = named;
            table = openTable(path, format);
            file = loadMappingFile(mapPath, table.headers, &c);
        }
        for (const QString &w : std::as_const(file.warnings))
            context.err << QStringLiteral("Mapování: ") << w << Qt::endl;
        mapping = file.mapping;
    } else {
        mapping = tableguess::guessMapping(c, tableguess::sampleOf(table.headers, table.units, table.rows));
    }
    printMapping(context.out, mapping, table.headers, format);

    Catalogue catalogue(context.aliasConfig());
    tableimport::Job job{path, format, mapping, duplicates, dryRun, {}};
    qint64 told = 0;
    const ImportOutcome outcome = tableimport::run(catalogue, job, [&](const tableimport::Step &step) {
        // Steps need not land on multiples of ProgressEvery, so told is rounded down to one. If
        // ProgressEvery were 1000, a step at 2300 would print and set told to 2000, and the next
        // line would come at 3000 or soon after, not at 3300.
        if (step.rows >= told + ProgressEvery) {
            told = step.rows - step.rows % ProgressEvery;
            context.err << QStringLiteral("%1: zapsáno %2 řádků").arg(c.table).arg(step.rows) << Qt::endl;
        }
    });
    printIssues(context.err, QStringLiteral("Řádky, které nelze importovat (%1):"), outcome.problems,
                outcome.unlistedProblems);
    printIssues(context.err, QStringLiteral("Poznámky k hodnotám (%1):"), outcome.notes, outcome.unlistedNotes);
    if (outcome.stopped)
        context.err << outcome.stopReason << Qt::endl;
    for (const QString &line : tableimport::summaryLines(outcome, dryRun))
        context.out << line << Qt::endl;
    if (dryRun)
        context.out << QStringLiteral("Zkouška nanečisto (--dry-run): do katalogu nebylo nic zapsáno.") << Qt::endl;
    // The batch is worth naming only when this run changed the catalogue. The test for an empty
    // list has to come before first(), which needs an element.
    const bool written = !dryRun && !outcome.stopped && !outcome.cancelled && !outcome.summaries.isEmpty() &&
                         outcome.summaries.first().written > 0;
    // Without a history there is no batch to revert. The text holds %1 twice, and the single arg()
    // fills both places.
    if (written && catalogue.hasHistory(c))
        context.out << QStringLiteral("Dávka v historii změn: %1 (vrátí ji příkaz partanex-catalogue revert-batch %1)")
                           .arg(outcome.batch)
                    << Qt::endl;
    // Problem rows and notes alone do not make the command fail; a stopped import does.
    return outcome.stopped ? Failure : Success;
}

} // namespace

// The options listed here are the same constants whose names the functions above look up, so the
// accepted spelling and the one queried cannot drift apart.
Command importTableCommand()
{
    return {.name = QStringLiteral("import-table"),
            .summary = QStringLiteral("Načte do jedné kategorie libovolnou tabulku nebo export distributora (CSV) "
                                      "s odhadnutým nebo zadaným mapováním sloupců."),
            .arguments = {{QStringLiteral("SOUBOR"),
                           QStringLiteral("tabulka v CSV (čárky, středníky nebo tabulátory; UTF-8, Windows-1250 "
                                          "nebo ISO-8859-2, zjistí se samo)")}},
            .options = {CategoryOption, MapOption, DuplicatesOption, DryRunOption},
            .run = &runImportTable};
}

} // namespace partanex::cataloguetool
