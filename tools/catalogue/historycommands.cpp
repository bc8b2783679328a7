/*
 * Implements two commands over the change history: one prints it as CSV, the other takes back a
 * whole batch. Each is offered as a Command whose run pointer leads to a function here. Both build
 * a Catalogue from the alias configuration, reduce the categories to one per database and stop
 * with an error when none of these has a history. After that runHistory() streams records straight
 * to the output, while runRevertBatch() leaves the work to the catalogue and only turns its
 * outcome into messages and an exit code.
 */
#include "historycommands.h"

#include "catalogue.h"
#include "csv.h"
#include "toolerror.h"

#include <QDateTime>
#include <QTimeZone>

namespace partanex::cataloguetool {

namespace {

// The options are constants because each is used twice, in the command's declaration and when its
// value is read; sharing the name keeps the two in step.
const Option TableOption{QStringLiteral("--table"), QStringLiteral("TABULKA"),
                         QStringLiteral("jen záznamy jedné tabulky: BT, UT, OA, CFOA, TA nebo jméno tabulky")};
const Option NameOption{QStringLiteral("--name"), QStringLiteral("NÁZEV"),
                        QStringLiteral("jen záznamy součástky tohoto názvu (přesně, i velikost písmen)")};
const Option SinceOption{QStringLiteral("--since"), QStringLiteral("DATUM"),
                         QStringLiteral("jen záznamy od tohoto okamžiku: 2024-05-01, 2024-05-01T14:30 (místní čas) "
                                        "nebo 2024-05-01T12:30Z (UTC)")};

// Accepts either the category code or the table name in any letter case. The result points into
// categories() and is not owned by the caller, so those elements must outlive the command.
const Category *chosenTable(const Arguments &arguments)
{
    // Null means that the option was not given and all tables are wanted; an unknown name throws
    // instead, so the two cannot be confused.
    if (!arguments.isSet(TableOption.name))
        return nullptr;
    const QString name = arguments.value(TableOption.name);
    // Collected during the search, so the list is complete exactly when nothing matched and the
    // error message needs it.
    QStringList known;
    for (const Category &c : categories()) {
        if (c.code.compare(name, Qt::CaseInsensitive) == 0 || c.table.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
        known.append(QStringLiteral("%1 (%2)").arg(c.code, c.table));
    }
    throw UsageError(QStringLiteral("Neznámá tabulka „%1“. Tabulky: %2.").arg(name, known.join(QStringLiteral(", "))));
}

// The moment --since names, in the history's own form (UTC, ISO 8601): a
// date is its local midnight, a time without a zone is local time.
QString chosenSince(const Arguments &arguments)
{
    // An empty string stands for no lower limit.
    if (!arguments.isSet(SinceOption.name))
        return {};
    const QString text = arguments.value(SinceOption.name).trimmed();
    // On a machine two hours ahead of UTC, 2024-05-01T14:30 ends up as 2024-05-01T12:30:00.000Z,
    // and so does 2024-05-01T12:30Z. A value copied from the Cas column is accepted as well, since
    // that column is written in the same form.
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        // startOfDay() gives the first moment that exists on that day, which is later than 00:00
        // where a clock change skips midnight.
        if (date.isValid())
            moment = date.startOfDay();
    }
    if (!moment.isValid())
        throw UsageError(QStringLiteral("„%1“ není datum ani čas: zadejte například 2024-05-01 nebo 2024-05-01T14:30.")
                             .arg(text));
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

// One category per database the aliases point at, in tab order; with a
// table, only that table's database.
QList<const Category *> databases(const AliasConfig &config, const Category *only)
{
    // The caller's choice is taken as it is; whether its database has a history is checked later.
    if (only)
        return {only};
    QList<const Category *> result;
    QStringList keys;
    for (const Category &c : categories()) {
        // Aliases with equal keys lead to the same database. If BT and UT share a key and OA has
        // another, the result is BT and OA. Without this step the shared history would be read and
        // printed once for each category.
        const QString key = config.target(c.alias()).key();
        if (!keys.contains(key)) {
            keys.append(key);
            result.append(&c);
        }
    }
    return result;
}

QString noHistory()
{
    return QStringLiteral("Katalog nemá historii změn. Doplní ji příkaz „partanex-catalogue upgrade“.");
}

int runHistory(const Arguments &arguments, Context &context)
{
    // Both options that can be mistyped are checked before the catalogue is created, so a usage
    // error appears before any output.
    const Category *table = chosenTable(arguments);
    const QString name = arguments.value(NameOption.name);
    const QString since = chosenSince(arguments);
    const AliasConfig config = context.aliasConfig();
    Catalogue catalogue(config);
    // A database without a history is left out quietly; only when none has one does the command
    // fail.
    QList<const Category *> withHistory;
    for (const Category *c : databases(config, table)) {
        if (catalogue.hasHistory(*c))
            withHistory.append(c);
    }
    if (withHistory.isEmpty())
        throw ToolError(noHistory());

    // RFC 4180, as the CSV export writes: UTF-8, commas, CRLF.
    const QChar comma = QLatin1Char(',');
    const QString end = QStringLiteral("\r\n");
    QTextStream &out = context.out;
    // The names must stay in the order in which the record is written below, twelve fields in both
    // places.
    out << QStringLiteral("Id,Cas,Uzivatel,Pocitac,Uzivatel_db,Relace,Tabulka,Nazev_soucastky,Operace,Davka,Pred,Po")
        << end;
    // The second argument of csv::field marks a missing value, which keeps it apart from a text
    // that is merely empty.
    const auto text = [&](const QString &value) { return csv::field(value, false, comma); };
    // A record may lack the row before or after the change. Such a row is written as missing, as
    // is one whose table belongs to no known category, because encodeRow() needs the category.
    const auto row = [&](const Category *of, const std::optional<PartRow> &r) {
        return r && of ? csv::field(history::encodeRow(*of, *r), false, comma) : csv::field({}, true, comma);
    };
    for (const Category *c : std::as_const(withHistory)) {
        // The category's own table name is passed on, not the user's spelling, which may differ in
        // case. An empty name means no narrowing.
        catalogue.forEachRecord(*c, table ? table->table : QString(), name, since, [&](const HistoryRecord &r) {
            // Stays null for a table that no category describes; the record is still printed,
            // without its two row fields.
            const Category *of = nullptr;
            for (const Category &candidate : categories()) {
                if (candidate.table == r.table)
                    of = &candidate;
            }
            out << r.id << comma << text(r.when.toUTC().toString(Qt::ISODateWithMs)) << comma << text(r.user) << comma
                << text(r.host) << comma
                << (r.databaseUser.isEmpty() ? csv::field({}, true, comma) : text(r.databaseUser)) << comma
                << text(r.session) << comma << text(r.table) << comma << text(r.name) << comma
                << text(history::operationWord(r.operation)) << comma << text(r.batch) << comma << row(of, r.before)
                << comma << row(of, r.after) << end;
        });
    }
    return Success;
}

// The batch is looked for in all databases, as the command has no table option. Success is
// returned only after a revert; an unknown batch throws and a conflict returns Failure.
int runRevertBatch(const Arguments &arguments, Context &context)
{
    const QString batch = arguments.argument(0).trimmed();
    const AliasConfig config = context.aliasConfig();
    Catalogue catalogue(config);
    bool anyHistory = false;
    // Once one database is found to have a history, the short circuit skips the check for the
    // rest.
    for (const Category *c : databases(config, nullptr))
        anyHistory = anyHistory || catalogue.hasHistory(*c);
    if (!anyHistory)
        throw ToolError(noHistory());
    const Catalogue::RevertOutcome outcome = catalogue.revertBatch(batch);
    // Zero records means that the batch is unknown, so this has to be tested before the conflicts
    // and the success message.
    if (outcome.records == 0)
        throw ToolError(QStringLiteral("Dávka „%1“ v historii změn není. Nic nebylo změněno.").arg(batch));
    // One conflicting part holds back the whole batch. Each is listed with the latest change to
    // it, or as changed outside the history when there is no such record.
    if (!outcome.conflicts.isEmpty()) {
        context.err << QStringLiteral("Dávku „%1“ nelze vrátit: tyto součástky se od ní změnily:").arg(batch)
                    << Qt::endl;
        for (const Catalogue::BatchConflict &conflict : outcome.conflicts) {
            context.err << QStringLiteral("  %1: „%2“ – %3")
                               .arg(conflict.table, conflict.name,
                                    conflict.latest ? QStringLiteral("%1 %2")
                                                          .arg(history::operationWord(conflict.latest->operation),
                                                               conflict.latest->byWhom())
                                                    : QStringLiteral("změněna mimo historii"))
                        << Qt::endl;
        }
        context.err << QStringLiteral("Nic nebylo změněno.") << Qt::endl;
        // Returned rather than thrown, because the explanation has already gone to the error
        // stream.
        return Failure;
    }
    context.out << QStringLiteral("Dávka „%1“ je vrácena: součástek %2 (záznamů dávky %3). Vrácení je v historii "
                                  "dávkou „%4“.")
                       .arg(batch)
                       .arg(outcome.reverted)
                       .arg(outcome.records)
                       .arg(outcome.batch)
                << Qt::endl;
    return Success;
}

} // namespace

Command historyCommand()
{
    return {.name = QStringLiteral("history"),
            .summary = QStringLiteral("Vypíše historii změn katalogu jako CSV (kdo, kdy a co změnil), nejstarší "
                                      "záznamy první."),
            .arguments = {},
            .options = {TableOption, NameOption, SinceOption},
            .run = &runHistory};
}

// The single argument declared here is the one that runRevertBatch() reads at index 0.
Command revertBatchCommand()
{
    return {.name = QStringLiteral("revert-batch"),
            .summary = QStringLiteral("Vrátí všechny změny jednoho importu nebo příkazu, pokud se žádná jeho "
                                      "součástka od té doby nezměnila."),
            .arguments = {{QStringLiteral("DÁVKA"), QStringLiteral("označení dávky ze sloupce Davka výpisu history")}},
            .options = {},
            .run = &runRevertBatch};
}

} // namespace partanex::cataloguetool
