#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace partanex::test {

// The private PostgreSQL server that scripts/pg-test-server.sh starts for a
// test run on 127.0.0.1, described by the PARTANEX_TEST_PG_* variables it
// exports. Tests registered for PostgreSQL fail, loudly, when it is missing:
// a skipped engine would pass unnoticed.
//
// Each test catalogue gets a database of its own. Creating one copies the
// template cluster, which is slow, so a process keeps the databases of
// finished catalogues, emptied, for the next ones, and drops them at exit.
class PgTestServer final
{
public:
    // The server of this run; throws std::runtime_error (after saying why on
    // stderr) when the variables are missing or the server does not answer.
    static PgTestServer &instance();

    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString user() const { return m_user; }

    // A new QPSQL connection to the database, opened; throws on failure.
    QSqlDatabase connect(const QString &connectionName, const QString &database) const;
    // The same as the cluster's superuser, for what the test role may not do
    // (a tablespace); never for what the program itself does.
    QSqlDatabase connectAsSuperuser(const QString &connectionName, const QString &database) const;
    // The system user the server runs as: the owner of its data folder.
    uint serverOwner() const;

    // An empty database of its own for one catalogue.
    QString takeDatabase();
    // Hands the database back: emptied through `db` when it can be, dropped otherwise.
    void giveBack(const QString &database, QSqlDatabase &db);

    // Stops and starts the server (pg_ctl through the script's wrapper), for
    // tests of a lost connection. Throws when pg_ctl fails.
    void stopServer();
    void startServer();

private:
    PgTestServer();
    void adminExec(const QString &sql);
    void dropAll();
    void pgCtl(const QStringList &arguments);
    QSqlDatabase connectAs(const QString &connectionName, const QString &database, const QString &user) const;

    QString m_host;
    int m_port = 0;
    QString m_user;
    QString m_superuser;
    QString m_run;
    QString m_adminDatabase;
    QString m_pgCtl;
    QString m_admin;       // connection name
    QStringList m_free;    // emptied databases ready for the next catalogue
    QStringList m_created; // everything this process created
};

} // namespace partanex::test
