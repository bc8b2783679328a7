#pragma once

#include "aliases.h"
#include "category.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

namespace partanex::test {

// A real catalogue for one test, with the five tables and an alias file in a
// temporary folder that points every alias at it. The engine comes from
// PARTANEX_TEST_ENGINE: "sqlite" (the default) makes an SQLite file in the
// folder; "postgresql" a database of its own on the run's private PostgreSQL
// server (see PgTestServer).
class TestCatalogue final
{
public:
    enum class Engine { SQLite, PostgreSQL };
    static Engine engineOfThisRun();

    explicit TestCatalogue(bool withTables = true);
    // For cases that are about one engine whichever engine the run tests.
    explicit TestCatalogue(Engine engine, bool withTables = true);
    ~TestCatalogue();
    TestCatalogue(const TestCatalogue &) = delete;
    TestCatalogue &operator=(const TestCatalogue &) = delete;

    Engine engine() const { return m_engine; }
    bool isPostgreSQL() const { return m_engine == Engine::PostgreSQL; }

    AliasConfig config() const { return AliasConfig::fromFile(m_aliasFile); }
    // How long the catalogue's statements wait for another program's lock
    // (the alias file's lock_timeout); the product's default is 5 s.
    void setLockTimeout(double seconds);
    // The alias file's readonly key, as a lab publishing its catalogue writes it.
    void setReadOnly(const QString &value = QStringLiteral("true"));
    const QString &aliasFile() const { return m_aliasFile; }
    // The SQLite file; empty on PostgreSQL.
    const QString &databaseFile() const { return m_databaseFile; }
    // The PostgreSQL database; empty on SQLite.
    const QString &databaseName() const { return m_databaseName; }
    QString folder() const { return m_dir.path(); }

    // Adds the change history table, as `partanex-catalogue upgrade` does.
    void addHistory();
    // The history's records, oldest first, read on the test's own connection:
    // each as column name -> value.
    QList<QVariantMap> historyRecords();
    // Inserts one row; columns not given are left without a value, except
    // that flags default to " ".
    void add(const Category &c, const QVariantMap &values);
    // A part with the given name, sub-type item and numbers (in column order).
    void addPart(const Category &c, const QString &name, const QStringList &flagsOrSubType,
                 const QList<double> &numbers = {}, const QString &description = {});
    // Opens the test's own connection again, after a server restart.
    void reconnect();
    // Runs a statement on the test's own connection, apart from any Catalogue.
    void exec(const QString &sql);
    // The rows a statement selects, on the test's own connection.
    QList<QVariantList> query(const QString &sql);
    // The test's own connection itself.
    QSqlDatabase connection() { return db(); }
    void dropTable(const Category &c);
    // Holds the table locked against writing, as another program in the middle
    // of a write would, until releaseLock().
    void lockForWriting(const Category &c);
    void releaseLock();
    // Every row, in the order the engine returns them: SQLite keeps insertion
    // order, PostgreSQL moves a changed row to the end.
    QList<QVariantMap> rows(const Category &c);
    // The same rows by name, for comparisons that must not depend on order.
    QMap<QString, QVariantMap> rowsByName(const Category &c);
    QStringList allNames(const Category &c);
    int count(const Category &c);

private:
    QSqlDatabase db();
    void openSQLite();
    void openPostgreSQL();

    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_databaseFile;
    QString m_databaseName;
    QString m_aliasFile;
    QString m_aliasEntry;
    void writeAliasFile();
    QString m_connection;
};

} // namespace partanex::test
