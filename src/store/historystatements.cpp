#include "historystatements.h"

namespace partanex::historystatements {

namespace {

const QString Columns = QStringLiteral(
    "Id, Cas, Uzivatel, Pocitac, Uzivatel_db, Relace, Tabulka, Nazev_soucastky, Operace, Davka, Pred, Po");
const QString RecordTarget = QStringLiteral(
    "INSERT INTO Historie (Cas, Uzivatel, Pocitac, Uzivatel_db, Relace, Tabulka, Nazev_soucastky, Operace, Davka, "
    "Pred, Po)");

QString marks(qsizetype n)
{
    QStringList list;
    for (qsizetype i = 0; i < n; ++i)
        list.append(QStringLiteral("?"));
    return list.join(QStringLiteral(", "));
}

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
    for (const Column &col : c.columns)
        pairs.append(QStringLiteral("'%1', %2.%1").arg(col.name, qualifier));
    return QStringLiteral("json_build_object(%1)::text").arg(pairs.join(QStringLiteral(", ")));
}

QVariantList stampValues(const Stamp &s)
{
    return {s.when, s.user, s.host, s.session};
}

// The record of each row a data-modifying CTE returns (its columns pred, po
// and nazev), the notification, and the one row of the result.
QString recordedTail(const QString &source, const QString &firstColumn, const QString &stored)
{
    return QStringLiteral(
               ", rec AS (%1 SELECT ?, ?, ?, session_user, ?, ?, nazev, ?, ?, pred, po FROM %2 "
               "WHERE pred IS DISTINCT FROM po RETURNING Id, Pred, Po), "
               "ntf AS (SELECT pg_notify(?, ? || ' ' || n) FROM (SELECT count(*) AS n FROM rec) c WHERE n > 0) "
               "SELECT %3, (SELECT json_agg(json_build_array(Id, Pred, Po) ORDER BY Id) FROM rec)::text, %4, "
               "(SELECT count(*) FROM ntf)")
        .arg(RecordTarget, source, firstColumn, stored);
}

QVariantList tailValues(const QString &table, const Stamp &stamp)
{
    QVariantList values = stampValues(stamp);
    values << table << stamp.operation << stamp.batch << history::Channel << table + QLatin1Char(' ') + stamp.session;
    return values;
}

} // namespace

QStringList createTable(Driver driver)
{
    const QString id = driver == Driver::SQLite ? QStringLiteral("Id INTEGER PRIMARY KEY")
                                                 : QStringLiteral("Id BIGSERIAL PRIMARY KEY");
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
    return {QStringLiteral("SELECT %1 FROM %2 WHERE Nazev_soucastky = ?%3")
                .arg(columnList(c), c.table,
                     driver == Driver::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString()),
            {name}};
}

Statement insertReturning(const Category &c, const PartRow &row)
{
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
    return {QStringLiteral("UPDATE %1 SET Nazev_soucastky = ? WHERE Nazev_soucastky = ?").arg(c.table), {newName, name}};
}

Statement record(Driver driver, const Stamp &stamp, const QString &table, const QString &name, const QString &before,
                 const QString &after)
{
    // PostgreSQL names the role the desk logged in as; SQLite has none.
    const QString databaseUser = driver == Driver::PostgreSQL ? QStringLiteral("session_user") : QStringLiteral("NULL");
    return {QStringLiteral("%1 VALUES (?, ?, ?, %2, ?, ?, ?, ?, ?, ?, ?) RETURNING Id").arg(RecordTarget, databaseUser),
            recordValues(stamp, table, name, before, after)};
}

QVariantList recordValues(const Stamp &stamp, const QString &table, const QString &name, const QString &before,
                          const QString &after)
{
    QVariantList values = stampValues(stamp);
    values << table << name << stamp.operation << stamp.batch
           << (before.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(before))
           << (after.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(after));
    return values;
}

QString notificationPayload(const QString &table, const QString &session, qsizetype count)
{
    return QStringLiteral("%1 %2 %3").arg(table, session).arg(count);
}

std::optional<Notification> parseNotification(const QString &payload)
{
    const QStringList parts = payload.split(QLatin1Char(' '));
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
    return {QStringLiteral("SELECT pg_notify(?, ?)"),
            {history::Channel, notificationPayload(table, session, count)}};
}

Statement insertRecorded(const Category &c, const PartRow &row, const Stamp &stamp)
{
    QVariantList values = row;
    values += tailValues(c.table, stamp);
    return {QStringLiteral("WITH ins AS (INSERT INTO %1 (%2) VALUES (%3) RETURNING NULL::text AS pred, %4 AS po, "
                           "%1.Nazev_soucastky AS nazev)")
                    .arg(c.table, columnList(c), marks(c.columns.size()), rowJson(c, c.table))
                + recordedTail(QStringLiteral("ins"), QStringLiteral("(SELECT count(*) FROM ins)"),
                               QStringLiteral("NULL")),
            values};
}

Statement deleteRecorded(const Category &c, const QString &name, const Stamp &stamp)
{
    QVariantList values{name};
    values += tailValues(c.table, stamp);
    return {QStringLiteral("WITH del AS (DELETE FROM %1 WHERE Nazev_soucastky = ? RETURNING %2 AS pred, NULL::text "
                           "AS po, %1.Nazev_soucastky AS nazev)")
                    .arg(c.table, rowJson(c, c.table))
                + recordedTail(QStringLiteral("del"), QStringLiteral("(SELECT count(*) FROM del)"),
                               QStringLiteral("NULL")),
            values};
}

Statement updateRecorded(const Category &c, const QString &name, const QVariantList &valuesWithoutName,
                         const std::optional<PartRow> &expected, const Stamp &stamp)
{
    // The row is locked before it is compared, so that no other desk can
    // change it between the comparison and the write; the old values come
    // from the locked row, which is the newest committed one.
    //
    // The locked row is asked for by subqueries, not joined: an UPDATE
    // joined to another row source carries that source's whole row along
    // (to check it again should the row have changed meanwhile), and such a
    // row is an anonymous record type to register. Once a server process
    // has run a parallel read (a large table's count of parts is one), it
    // registers them in memory shared with its workers, and the first one
    // makes that memory a new segment: half a millisecond at the first save
    // of each connection.
    QStringList assignments;
    for (const Column &col : c.columns) {
        if (col.kind != ColumnKind::Name)
            assignments.append(QStringLiteral("%1 = ?").arg(col.name));
    }
    QVariantList values{name};
    values += valuesWithoutName;
    QStringList condition;
    if (expected) {
        for (qsizetype i = 0; i < c.columns.size(); ++i) {
            const Column &col = c.columns[i];
            if (col.kind == ColumnKind::Name)
                continue;
            condition.append(QStringLiteral("old.%1 IS NOT DISTINCT FROM ?").arg(col.name));
            values.append(history::normalized(expected->value(i)));
        }
    }
    const QString matching =
        condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition.join(QStringLiteral(" AND "));
    values += tailValues(c.table, stamp);
    return {QStringLiteral("WITH old AS (SELECT %1, %2 AS j FROM %3 WHERE Nazev_soucastky = ? FOR UPDATE), "
                           "upd AS (UPDATE %3 SET %4 WHERE %3.Nazev_soucastky = (SELECT old.Nazev_soucastky FROM "
                           "old%5) RETURNING (SELECT old.j FROM old) AS pred, %6 AS po, %3.Nazev_soucastky AS nazev)")
                    .arg(columnList(c), rowJson(c, c.table), c.table, assignments.join(QStringLiteral(", ")),
                         matching, rowJson(c, c.table))
                + recordedTail(QStringLiteral("upd"), QStringLiteral("(SELECT count(*) FROM upd)"),
                               QStringLiteral("(SELECT json_agg(j) FROM old)::text")),
            values};
}

QVariantList importValues(const Category &c, const Stamp &stamp)
{
    QVariantList values = stampValues(stamp);
    values << c.table << stamp.operation << stamp.batch;
    return values;
}

Statement importRecorded(const Category &c, const PartRow &row, const Stamp &stamp)
{
    QVariantList values = row;
    values += importValues(c, stamp);
    return {QStringLiteral("WITH ins AS (INSERT INTO %1 (%2) VALUES (%3) RETURNING %4 AS po, %1.Nazev_soucastky AS "
                           "nazev) %5 SELECT ?, ?, ?, session_user, ?, ?, nazev, ?, ?, NULL, po FROM ins")
                .arg(c.table, columnList(c), marks(c.columns.size()), rowJson(c, c.table), RecordTarget),
            values};
}

Statement nameRecords(const QString &table, const QString &name, qint64 olderThan, int limit)
{
    QVariantList values{table, name};
    QString older;
    if (olderThan > 0) {
        older = QStringLiteral(" AND Id < ?");
        values.append(olderThan);
    }
    QString limited;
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
        values.append(since);
    }
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return {QStringLiteral("SELECT %1 FROM Historie%2 ORDER BY Id").arg(Columns, where), values};
}

Statement recordsAfter(qint64 afterId, const QString &session)
{
    return {QStringLiteral("SELECT Tabulka, CASE WHEN Relace = ? THEN 1 ELSE 0 END AS own, count(*), max(Id) "
                           "FROM Historie WHERE Id > ? GROUP BY Tabulka, own"),
            {session, afterId}};
}

Statement lastId()
{
    return {QStringLiteral("SELECT max(Id) FROM Historie"), {}};
}

} // namespace partanex::historystatements
