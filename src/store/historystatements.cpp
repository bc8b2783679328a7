#include "historystatements.h"

#include <QHash>
#include <QPair>

#include <functional>
#include <mutex>

namespace partanex::historystatements {

namespace {

// The order is a contract: readers take the fields by position, and the count must equal
// RecordColumns. deletedRecords() splits this text at a comma and one space, so the separators
// must stay exactly so.
const QString Columns = QStringLiteral(
    "Id, Cas, Uzivatel, Pocitac, Uzivatel_db, Relace, Tabulka, Nazev_soucastky, Operace, Davka, Pred, Po");
// Id is left out because the engine assigns it. Every SELECT or VALUES put after this text must
// supply the other eleven columns in this order.
const QString RecordTarget = QStringLiteral(
    "INSERT INTO Historie (Cas, Uzivatel, Pocitac, Uzivatel_db, Relace, Tabulka, Nazev_soucastky, Operace, Davka, "
    "Pred, Po)");

// A write's text depends on its category and its kind alone, and a change's
// is thousands of characters: each is made once per category.
QString keptText(const Category &c, int kind, const std::function<QString()> &make)
{
    static std::mutex mutex;
    static QHash<QPair<QString, int>, QString> texts;
    const QPair<QString, int> key{c.table, kind};
    {
        const std::lock_guard lock(mutex);
        const auto found = texts.constFind(key);
        if (found != texts.cend())
            return *found;
    }
    const QString text = make();
    const std::lock_guard lock(mutex);
    texts.insert(key, text);
    return text;
}

enum TextKind { Insert, Delete, ChangeByName, ChangeIfAsLoaded, Rename, Import };

// marks(3) gives "?, ?, ?".
QString marks(qsizetype n)
{
    QStringList list;
    for (qsizetype i = 0; i < n; ++i)
        list.append(QStringLiteral("?"));
    return list.join(QStringLiteral(", "));
}

// Names come in descriptor order, the order of a PartRow, so the list lines up with marks() and
// with a bound row.
QString columnList(const Category &c, const QString &qualifier = {})
{
    QStringList names;
    for (const Column &col : c.columns)
        names.append(qualifier.isEmpty() ? col.name : qualifier + QLatin1Char('.') + col.name);
    return names.join(QStringLiteral(", "));
}

// The row as a JSON object, built by PostgreSQL: numbers in its shortest
// exact form, which reads back as the same double.
QString rowJson(const Category &c, const QString &qualifier)
{
    QStringList pairs;
    // With the qualifier "old", a column Uce gives the pair 'Uce', old.Uce. The quoted key keeps
    // the descriptor's spelling, by which decodeRow() looks it up.
    for (const Column &col : c.columns)
        pairs.append(QStringLiteral("'%1', %2.%1").arg(col.name, qualifier));
    // The cast to text is needed: PostgreSQL has no equality for its json type, and recordedTail()
    // compares the two sides.
    return QStringLiteral("json_build_object(%1)::text").arg(pairs.join(QStringLiteral(", ")));
}

QVariantList stampValues(const Stamp &s)
{
    // These fill the first four placeholders of a record. The database user stands between host
    // and session in the column list, but it is written into the SQL and never bound.
    return {s.when, s.user, s.host, s.session};
}

// The record of each row a data-modifying CTE returns (its columns pred, po
// and nazev), the notification, and the result: a row per record (its id,
// old and new row), or one row without a record, each with the rows
// written and the stored rows' JSON array where the statement gives one.
QString recordedTail(const QString &source, const QString &firstColumn, const QString &stored)
{
    return QStringLiteral(
               ", rec AS (%1 SELECT ?, ?, ?, session_user, ?, ?, nazev, ?, ?, pred, po FROM %2 "
               "WHERE pred IS DISTINCT FROM po RETURNING Id, Pred, Po), "
               "ntf AS (SELECT pg_notify(?, ? || ' ' || n) FROM (SELECT count(*) AS n FROM rec) c WHERE n > 0) "
               "SELECT %3, rec.Id, rec.Pred, rec.Po, %4, (SELECT count(*) FROM ntf) "
               "FROM (SELECT 1) one LEFT JOIN rec ON true ORDER BY rec.Id")
        .arg(RecordTarget, source, firstColumn, stored);
}

QVariantList tailValues(const QString &table, const Stamp &stamp)
{
    QVariantList values = stampValues(stamp);
    // Nine values for the nine placeholders of recordedTail(): seven for the record, then the
    // channel and the start of the payload. The server appends the count, which gives the "table
    // session count" that parseNotification() splits.
    values << table << stamp.operation << stamp.batch << history::Channel << table + QLatin1Char(' ') + stamp.session;
    return values;
}

} // namespace

QStringList createTable(Driver driver)
{
    const QString id = driver == Driver::SQLite ? QStringLiteral("Id INTEGER PRIMARY KEY")
                                                 : QStringLiteral("Id BIGSERIAL PRIMARY KEY");
    // The order matters: the indexes need the table created by the first statement.
    return {
        QStringLiteral("CREATE TABLE Historie (%1, Cas TEXT NOT NULL, Uzivatel TEXT NOT NULL, Pocitac TEXT NOT NULL, "
                       "Uzivatel_db TEXT, Relace TEXT NOT NULL, Tabulka TEXT NOT NULL, Nazev_soucastky TEXT NOT NULL, "
                       "Operace TEXT NOT NULL, Davka TEXT NOT NULL, Pred TEXT, Po TEXT)")
            .arg(id),
        // A part's records, newest first, and a name's newest deletion.
        QStringLiteral("CREATE INDEX Historie_soucastka ON Historie (Tabulka, Nazev_soucastky, Id)"),
        // A table's records page by page.
        QStringLiteral("CREATE INDEX Historie_tabulka ON Historie (Tabulka, Id)"),
        QStringLiteral("CREATE INDEX Historie_davka ON Historie (Davka)"),
    };
}

Statement lockedRows(const Category &c, const QString &name, Driver driver)
{
    // SQLite has no FOR UPDATE clause. On PostgreSQL the lock lasts only as long as the
    // transaction, so the caller must have one open for the later write to rely on the row.
    return {QStringLiteral("SELECT %1 FROM %2 WHERE Nazev_soucastky = ?%3")
                .arg(columnList(c), c.table,
                     driver == Driver::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString()),
            {name}};
}

Statement insertReturning(const Category &c, const PartRow &row)
{
    // The row needs exactly one value per column, in descriptor order. RETURNING gives the values
    // as the engine stored them, which may differ in type from those sent.
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %2")
                .arg(c.table, columnList(c), marks(c.columns.size())),
            row};
}

Statement updateReturning(const Category &c, const QString &name, const PartRow &row)
{
    QStringList assignments;
    for (const Column &col : c.columns)
        assignments.append(col.name + QStringLiteral(" = ?"));
    QVariantList values = row;
    // The name to look for is bound last because WHERE follows SET. The row carries a name of its
    // own, so this statement can also rename the part.
    values.append(name);
    return {QStringLiteral("UPDATE %1 SET %2 WHERE Nazev_soucastky = ? RETURNING %3")
                .arg(c.table, assignments.join(QStringLiteral(", ")), columnList(c)),
            values};
}

Statement changeReturning(const Category &c, const QString &name, const QVariantList &valuesWithoutName)
{
    Statement s = statements::update(c, valuesWithoutName, name);
    s.sql += QStringLiteral(" RETURNING ") + columnList(c);
    return s;
}

Statement rename(const Category &c, const QString &name, const QString &newName)
{
    // The new name is bound first: its placeholder in SET precedes the one in WHERE.
    return {QStringLiteral("UPDATE %1 SET Nazev_soucastky = ? WHERE Nazev_soucastky = ?").arg(c.table), {newName, name}};
}

Statement renameReturning(const Category &c, const QString &name, const QString &newName)
{
    Statement s = rename(c, name, newName);
    s.sql += QStringLiteral(" RETURNING ") + columnList(c);
    return s;
}

Statement record(Driver driver, const Stamp &stamp, const QString &table, const QString &name, const QString &before,
                 const QString &after)
{
    // PostgreSQL names the role the desk logged in as; SQLite has none.
    const QString databaseUser = driver == Driver::PostgreSQL ? QStringLiteral("session_user") : QStringLiteral("NULL");
    // Ten placeholders for eleven columns, as the database user is SQL text here; recordValues()
    // gives the ten in this order.
    return {QStringLiteral("%1 VALUES (?, ?, ?, %2, ?, ?, ?, ?, ?, ?, ?) RETURNING Id").arg(RecordTarget, databaseUser),
            recordValues(stamp, table, name, before, after)};
}

QVariantList recordValues(const Stamp &stamp, const QString &table, const QString &name, const QString &before,
                          const QString &after)
{
    QVariantList values = stampValues(stamp);
    // An empty side must be stored as NULL, not as an empty text: deletedRecords() recognises a
    // deletion by Po IS NULL. The null variant keeps the string type for the binding.
    values << table << name << stamp.operation << stamp.batch
           << (before.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(before))
           << (after.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(after));
    return values;
}

QString notificationPayload(const QString &table, const QString &session, qsizetype count)
{
    // A space separates the parts, so neither the table nor the session may contain one. Three
    // records give, for example, "Diody s1 3".
    return QStringLiteral("%1 %2 %3").arg(table, session).arg(count);
}

std::optional<Notification> parseNotification(const QString &payload)
{
    const QStringList parts = payload.split(QLatin1Char(' '));
    // Anything but three parts with a positive whole number at the end is refused, so a foreign
    // payload on the channel gives nullopt.
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    const qsizetype count = parts[2].toLongLong(&ok);
    if (!ok || count <= 0)
        return std::nullopt;
    return Notification{parts[0], parts[1], count};
}

Statement notify(const QString &table, const QString &session, qsizetype count)
{
    // Needed after record() and importRecorded(), which announce nothing themselves; the
    // statements built with recordedTail() already do.
    return {QStringLiteral("SELECT pg_notify(?, ?)"),
            {history::Channel, notificationPayload(table, session, count)}};
}

Statement insertRecorded(const Category &c, const PartRow &row, const Stamp &stamp)
{
    QVariantList values = row;
    values += tailValues(c.table, stamp);
    return {keptText(c, Insert,
                     [&] {
                         return QStringLiteral("WITH ins AS (INSERT INTO %1 (%2) VALUES (%3) RETURNING NULL::text AS "
                                               "pred, %4 AS po, %1.Nazev_soucastky AS nazev)")
                                    .arg(c.table, columnList(c), marks(c.columns.size()), rowJson(c, c.table))
                                + recordedTail(QStringLiteral("ins"), QStringLiteral("(SELECT count(*) FROM ins)"),
                                               QStringLiteral("NULL"));
                     }),
            values};
}

Statement deleteRecorded(const Category &c, const QString &name, const Stamp &stamp)
{
    QVariantList values{name};
    values += tailValues(c.table, stamp);
    return {keptText(c, Delete,
                     [&] {
                         return QStringLiteral("WITH del AS (DELETE FROM %1 WHERE Nazev_soucastky = ? RETURNING %2 "
                                               "AS pred, NULL::text AS po, %1.Nazev_soucastky AS nazev)")
                                    .arg(c.table, rowJson(c, c.table))
                                + recordedTail(QStringLiteral("del"), QStringLiteral("(SELECT count(*) FROM del)"),
                                               QStringLiteral("NULL"));
                     }),
            values};
}

Statement updateRecorded(const Category &c, const QString &name, const QVariantList &valuesWithoutName,
                         const std::optional<PartRow> &expected, const Stamp &stamp)
{
    QStringList assignments;
    for (const Column &col : c.columns) {
        if (col.kind != ColumnKind::Name)
            assignments.append(QStringLiteral("%1 = ?").arg(col.name));
    }
    if (!expected) {
        // The row is locked before it is read, so that the record's old
        // values are the ones the change replaced; they come from the
        // locked row, which is the newest committed one.
        //
        // The locked row is asked for by subqueries, not joined: an UPDATE
        // joined to another row source carries that source's whole row along
        // (to check it again should the row have changed meanwhile), and such
        // a row is an anonymous record type to register. Once a server
        // process has run a parallel read (a large table's count of parts is
        // one), it registers them in memory shared with its workers, and the
        // first one makes that memory a new segment: half a millisecond at
        // the first save of each connection.
        const QString sql = keptText(c, ChangeByName, [&] {
            return QStringLiteral("WITH old AS (SELECT %1, %2 AS j FROM %3 WHERE Nazev_soucastky = ? FOR UPDATE), "
                                  "upd AS (UPDATE %3 SET %4 WHERE %3.Nazev_soucastky = (SELECT old.Nazev_soucastky "
                                  "FROM old) RETURNING (SELECT old.j FROM old) AS pred, %2 AS po, "
                                  "%3.Nazev_soucastky AS nazev)")
                       .arg(columnList(c), rowJson(c, c.table), c.table, assignments.join(QStringLiteral(", ")))
                   + recordedTail(QStringLiteral("upd"), QStringLiteral("(SELECT count(*) FROM upd)"),
                                  QStringLiteral("(SELECT json_agg(j) FROM old)::text"));
        });
        QVariantList values{name};
        values += valuesWithoutName;
        values += tailValues(c.table, stamp);
        return {sql, values};
    }

    // A change of the row as the dialog loaded it: the UPDATE itself finds
    // the row by its name and its loaded values, so the comparison and the
    // write are one step. A row another desk is changing is waited for and
    // compared as that desk left it (the server checks the newest version
    // again before it writes). The record's old values are the loaded ones,
    // which the comparison has shown to be the stored ones: the same text,
    // the same number (as everywhere in the program, 0 and -0 are one).
    // Each is typed as its column by the CASE, so that the record spells it
    // as the column's own value would be spelt.
    //
    // When no row was written the stored row, if any, is read locked, which
    // waits for a desk still writing it and gives its newest version: the
    // dialog shows what differs from what it loaded.
    const QString sql = keptText(c, ChangeIfAsLoaded, [&] {
        QStringList condition;
        QStringList before;
        for (const Column &col : c.columns) {
            if (col.kind == ColumnKind::Name) {
                before.append(QStringLiteral("'%1', %2.%1").arg(col.name, c.table));
                continue;
            }
            condition.append(QStringLiteral("%1.%2 IS NOT DISTINCT FROM ?").arg(c.table, col.name));
            before.append(QStringLiteral("'%1', CASE WHEN false THEN %2.%1 ELSE ? END").arg(col.name, c.table));
        }
        return QStringLiteral("WITH upd AS (UPDATE %1 SET %2 WHERE %1.Nazev_soucastky = ? AND %3 RETURNING "
                              "json_build_object(%4)::text AS pred, %5 AS po, %1.Nazev_soucastky AS nazev)")
                   .arg(c.table, assignments.join(QStringLiteral(", ")), condition.join(QStringLiteral(" AND ")),
                        before.join(QStringLiteral(", ")), rowJson(c, c.table))
               + recordedTail(QStringLiteral("upd"), QStringLiteral("(SELECT count(*) FROM upd)"),
                              QStringLiteral("CASE WHEN NOT EXISTS (SELECT 1 FROM upd) THEN (SELECT json_agg(j) "
                                             "FROM (SELECT %1 AS j FROM %2 WHERE Nazev_soucastky = ? FOR SHARE) s)"
                                             "::text END")
                                  .arg(rowJson(c, c.table), c.table));
    });
    QVariantList values = valuesWithoutName;
    values.append(name);
    QVariantList loaded;
    for (qsizetype i = 0; i < c.columns.size(); ++i) {
        const Column &col = c.columns[i];
        if (col.kind == ColumnKind::Name)
            continue;
        const QVariant v = history::normalized(expected->value(i));
        values.append(v);
        loaded.append(v);
    }
    values += loaded;
    values += tailValues(c.table, stamp);
    values.append(name);
    return {sql, values};
}

Statement renameRecorded(const Category &c, const QString &name, const QString &newName, const Stamp &stamp)
{
    // Both names' rows locked, as the change by name locks its row: the
    // part to be renamed as it stands now, and a part of the new name as
    // it stands once a desk renaming or deleting it at the same moment is
    // done. A name no committed row bears locks nothing; a desk that adds
    // it meanwhile makes the UPDATE wait for that desk and then fail on the
    // unique name.
    const QString sql = keptText(c, Rename, [&] {
        return QStringLiteral("WITH old AS (SELECT %1.Nazev_soucastky AS n, %2 AS j FROM %1 WHERE Nazev_soucastky = ? "
                              "FOR UPDATE), "
                              "taken AS (SELECT %2 AS j FROM %1 WHERE Nazev_soucastky = ? FOR UPDATE), "
                              "upd AS (UPDATE %1 SET Nazev_soucastky = ? WHERE %1.Nazev_soucastky = (SELECT n FROM old) "
                              "AND NOT EXISTS (SELECT 1 FROM taken) RETURNING (SELECT old.j FROM old) AS pred, "
                              "%2 AS po, %1.Nazev_soucastky AS nazev)")
                   .arg(c.table, rowJson(c, c.table))
               + recordedTail(QStringLiteral("upd"), QStringLiteral("(SELECT count(*) FROM upd)"),
                              QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM old) THEN (SELECT json_agg(j) FROM taken)"
                                             "::text END"));
    });
    QVariantList values{name, newName, newName};
    values += tailValues(c.table, stamp);
    return {sql, values};
}

QVariantList importValues(const Category &c, const Stamp &stamp)
{
    QVariantList values = stampValues(stamp);
    // Seven values, the same for every row of one import. There is no channel among them, because
    // importRecorded() does not notify.
    values << c.table << stamp.operation << stamp.batch;
    return values;
}

Statement importRecorded(const Category &c, const PartRow &row, const Stamp &stamp)
{
    QVariantList values = row;
    values += importValues(c, stamp);
    return {keptText(c, Import,
                     [&] {
                         return QStringLiteral("WITH ins AS (INSERT INTO %1 (%2) VALUES (%3) RETURNING %4 AS po, "
                                               "%1.Nazev_soucastky AS nazev) %5 SELECT ?, ?, ?, session_user, ?, ?, "
                                               "nazev, ?, ?, NULL, po FROM ins")
                             .arg(c.table, columnList(c), marks(c.columns.size()), rowJson(c, c.table), RecordTarget);
                     }),
            values};
}

Statement nameRecords(const QString &table, const QString &name, qint64 olderThan, int limit)
{
    QVariantList values{table, name};
    QString older;
    // Paging goes by Id instead of an offset, so records added meanwhile do not shift the pages:
    // after a page that ends with Id 120, passing 120 continues below it.
    if (olderThan > 0) {
        older = QStringLiteral(" AND Id < ?");
        values.append(olderThan);
    }
    QString limited;
    // A limit of 0 leaves the clause out and returns all records.
    if (limit > 0) {
        limited = QStringLiteral(" LIMIT ?");
        values.append(limit);
    }
    return {QStringLiteral("SELECT %1 FROM Historie WHERE Tabulka = ? AND Nazev_soucastky = ?%2 ORDER BY Id DESC%3")
                .arg(Columns, older, limited),
            values};
}

Statement latestRecord(const QString &table, const QString &name)
{
    return {QStringLiteral("SELECT %1 FROM Historie WHERE Tabulka = ? AND Nazev_soucastky = ? ORDER BY Id DESC LIMIT 1")
                .arg(Columns),
            {table, name}};
}

Statement tableRecords(const QString &table, qint64 olderThan, int limit)
{
    QVariantList values{table};
    QString older;
    if (olderThan > 0) {
        older = QStringLiteral(" AND Id < ?");
        values.append(olderThan);
    }
    // The limit is always bound here, so 0 returns no rows, unlike in nameRecords().
    values.append(limit);
    return {QStringLiteral("SELECT %1 FROM Historie WHERE Tabulka = ?%2 ORDER BY Id DESC LIMIT ?").arg(Columns, older),
            values};
}

Statement deletedRecords(const Category &c, qint64 olderThan, int limit)
{
    QVariantList values{c.table};
    QString older;
    if (olderThan > 0) {
        older = QStringLiteral(" AND h.Id < ?");
        values.append(olderThan);
    }
    values.append(limit);
    QStringList qualified;
    for (const QString &column : Columns.split(QStringLiteral(", ")))
        qualified.append(QStringLiteral("h.") + column);
    // The first NOT EXISTS drops names that are in the table again, the second drops all but the
    // newest deletion of a name. A part deleted in record 7, restored, and deleted again in record
    // 12 is listed once, with 12; restored once more, it is not listed.
    return {QStringLiteral("SELECT %1 FROM Historie h WHERE h.Tabulka = ? AND h.Po IS NULL%2 "
                           "AND NOT EXISTS (SELECT 1 FROM %3 p WHERE p.Nazev_soucastky = h.Nazev_soucastky) "
                           "AND NOT EXISTS (SELECT 1 FROM Historie n WHERE n.Tabulka = h.Tabulka "
                           "AND n.Nazev_soucastky = h.Nazev_soucastky AND n.Po IS NULL AND n.Id > h.Id) "
                           "ORDER BY h.Id DESC LIMIT ?")
                .arg(qualified.join(QStringLiteral(", ")), older, c.table),
            values};
}

Statement batchRecords(const QString &batch)
{
    return {QStringLiteral("SELECT %1 FROM Historie WHERE Davka = ? ORDER BY Id").arg(Columns), {batch}};
}

Statement filteredRecords(const QString &table, const QString &name, const QString &since)
{
    // Conditions and values grow together, so any combination of filters keeps them matched; with
    // none there is no WHERE at all.
    QStringList conditions;
    QVariantList values;
    if (!table.isEmpty()) {
        conditions.append(QStringLiteral("Tabulka = ?"));
        values.append(table);
    }
    if (!name.isEmpty()) {
        conditions.append(QStringLiteral("Nazev_soucastky = ?"));
        values.append(name);
    }
    if (!since.isEmpty()) {
        // The stored moments are UTC in one fixed-width form, so text order is
        // time order.
        conditions.append(QStringLiteral("Cas >= ?"));
        // The bound is inclusive and compared as text, so it must have the same form as
        // Stamp::when.
        values.append(since);
    }
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return {QStringLiteral("SELECT %1 FROM Historie%2 ORDER BY Id").arg(Columns, where), values};
}

Statement recordsAfter(qint64 afterId, const QString &session)
{
    // The session is bound before the id because CASE precedes WHERE. A table without newer
    // records gives no row, and one written by both this session and others gives two.
    return {QStringLiteral("SELECT Tabulka, CASE WHEN Relace = ? THEN 1 ELSE 0 END AS own, count(*), max(Id) "
                           "FROM Historie WHERE Id > ? GROUP BY Tabulka, own"),
            {session, afterId}};
}

Statement lastId()
{
    // On an empty history this still returns one row, whose value is NULL.
    return {QStringLiteral("SELECT max(Id) FROM Historie"), {}};
}

} // namespace partanex::historystatements
