#pragma once

// The catalogue tool in-process, for the tool's tests on either engine.

#include "catalogue.h"
#include "cataloguetool.h"
#include "demodata.h"
#include "pgtestserver.h"
#include "testcatalogue.h"
#include "toolrun.h"

#include <QFile>
#include <QMap>
#include <QSettings>
#include <QSqlDatabase>
#include <QUuid>

#include <optional>

namespace partanex::test {

inline ToolOutput runCatalogueTool(const QStringList &args, std::optional<AliasConfig> config = std::nullopt,
                                   const QString &programFolder = {})
{
    return captureOutput([&](QTextStream &out, QTextStream &err) {
        cataloguetool::Context context{out, err, std::move(config), programFolder};
        return cataloguetool::run(args, context);
    });
}

inline ToolOutput runCatalogueTool(const QStringList &args, const TestCatalogue &catalogue)
{
    return runCatalogueTool(args, catalogue.config());
}

// Rows per category code in the catalogue, and in the demo catalogue.
inline QMap<QString, int> rowCounts(const AliasConfig &config)
{
    Catalogue catalogue(config);
    QMap<QString, int> counts;
    for (const Category &c : categories())
        counts[c.code] = int(catalogue.rows(c).size());
    return counts;
}

inline QMap<QString, int> demoCounts()
{
    QMap<QString, int> counts;
    for (const Category &c : categories())
        counts[c.code] = int(cataloguetool::demoParts(c).size());
    return counts;
}

// The base tables (not views) of a database, in lower case as PostgreSQL
// keeps them, sorted; read through a connection of the test's own.
inline QStringList tablesIn(const TestCatalogue &db)
{
    const QString name = QStringLiteral("tables-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QStringList tables;
    {
        QSqlDatabase connection;
        if (db.isPostgreSQL()) {
            connection = PgTestServer::instance().connect(name, db.databaseName());
        } else {
            connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            connection.setDatabaseName(db.databaseFile());
            connection.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            connection.open();
        }
        // The search index's own tables (SQLite's full-text tables) belong
        // to the index, not to the catalogue's tables.
        for (const QString &table : connection.tables(QSql::Tables)) {
            if (!table.contains(QStringLiteral("_hledani_"), Qt::CaseInsensitive))
                tables << table.toLower();
        }
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
    tables.sort();
    return tables;
}

inline QStringList allTables()
{
    QStringList tables;
    for (const Category &c : categories())
        tables << c.table.toLower();
    tables.sort();
    return tables;
}

// What `create` makes in each database beside the tables: the change
// history's table, among the tables as tablesIn() lists them.
inline QStringList withHistory(QStringList tables)
{
    tables << QStringLiteral("historie");
    tables.sort();
    return tables;
}

// The body of a test catalogue's alias entry ("driver=...\npath=...").
inline QString aliasEntry(const TestCatalogue &db)
{
    QSettings ini(db.aliasFile(), QSettings::IniFormat);
    ini.beginGroup(categories().first().alias());
    QString entry;
    for (const QString &key : ini.childKeys())
        entry += QStringLiteral("%1=%2\n").arg(key, ini.value(key).toString());
    return entry;
}

// An alias file in `folder` that points the categories named by `firstCodes`
// at `first` and the others at `second`.
inline AliasConfig splitAliases(const QString &folder, const TestCatalogue &first, const QStringList &firstCodes,
                                const TestCatalogue &second)
{
    const QString path = folder + QStringLiteral("/split-aliases.ini");
    QFile ini(path);
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the alias file");
    for (const Category &c : categories()) {
        const QString entry = aliasEntry(firstCodes.contains(c.code) ? first : second);
        ini.write(QStringLiteral("[%1]\n%2\n").arg(c.alias(), entry).toUtf8());
    }
    ini.close();
    return AliasConfig::fromFile(path);
}

} // namespace partanex::test
