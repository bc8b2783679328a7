#include "pgtestserver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cstdio>
#include <stdexcept>

namespace partanex::test {

namespace {

[[noreturn]] void refuse(const QString &why)
{
    // Qt Test reports an escaping exception without its text; say it first.
    std::fprintf(stderr, "PostgreSQL test server: %s\n", qPrintable(why));
    throw std::runtime_error(why.toStdString());
}

QString variable(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        refuse(QStringLiteral("%1 is not set; run the tests through scripts/test.sh, which starts the server")
                   .arg(QLatin1String(name)));
    return value;
}

PgTestServer *server = nullptr;

} // namespace

PgTestServer &PgTestServer::instance()
{
    if (!server) {
        server = new PgTestServer;
        // Drop this process's databases while the Sql module is still alive.
        if (QCoreApplication::instance()) {
            qAddPostRoutine([] {
                server->dropAll();
                delete server;
                server = nullptr;
            });
        }
    }
    return *server;
}

PgTestServer::PgTestServer()
    : m_host(variable("PARTANEX_TEST_PG_HOST")),
      m_user(variable("PARTANEX_TEST_PG_USER")),
      // pg-test-server.sh makes the cluster with this superuser.
      m_superuser(qEnvironmentVariable("PARTANEX_TEST_PG_SUPERUSER", QStringLiteral("postgres"))),
      m_run(variable("PARTANEX_TEST_PG_RUN")),
      m_adminDatabase(variable("PARTANEX_TEST_PG_DATABASE")),
      m_pgCtl(variable("PARTANEX_TEST_PG_CTL")),
      m_admin(QStringLiteral("partanex-test-admin"))
{
    // The tests create and drop databases: never anywhere but the private server.
    if (m_host != QStringLiteral("127.0.0.1"))
        refuse(QStringLiteral("the test server must listen on 127.0.0.1, not %1").arg(m_host));
    bool ok = false;
    m_port = variable("PARTANEX_TEST_PG_PORT").toInt(&ok);
    if (!ok || m_port <= 0 || m_port > 65535)
        refuse(QStringLiteral("PARTANEX_TEST_PG_PORT is not a port"));
    connect(m_admin, m_adminDatabase);
}

QSqlDatabase PgTestServer::connect(const QString &connectionName, const QString &database) const
{
    return connectAs(connectionName, database, m_user);
}

QSqlDatabase PgTestServer::connectAsSuperuser(const QString &connectionName, const QString &database) const
{
    return connectAs(connectionName, database, m_superuser);
}

uint PgTestServer::serverOwner() const
{
    return QFileInfo(m_run + QStringLiteral("/data")).ownerId();
}

QSqlDatabase PgTestServer::connectAs(const QString &connectionName, const QString &database, const QString &user) const
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(m_host);
    db.setPort(m_port);
    db.setDatabaseName(database);
    db.setUserName(user);
    // Emptying a database cascades over its tables; that is no news.
    db.setConnectOptions(QStringLiteral("connect_timeout=10;options='-c client_min_messages=warning'"));
    if (!db.open())
        refuse(QStringLiteral("cannot connect to %1 on %2:%3: %4")
                   .arg(database, m_host)
                   .arg(m_port)
                   .arg(db.lastError().text()));
    return db;
}

void PgTestServer::adminExec(const QString &sql)
{
    // The admin connection outlives a server restart only by reconnecting.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlDatabase db = QSqlDatabase::database(m_admin, false);
        if (!db.isOpen())
            connect(m_admin, m_adminDatabase);
        QSqlQuery q(db);
        if (q.exec(sql))
            return;
        if (attempt == 1)
            throw std::runtime_error(q.lastError().text().toStdString());
        db.close();
    }
}

QString PgTestServer::takeDatabase()
{
    if (!m_free.isEmpty())
        return m_free.takeLast();
    const QString name = QStringLiteral("partanex_t_") + QUuid::createUuid().toString(QUuid::Id128);
    adminExec(QStringLiteral("CREATE DATABASE ") + name);
    m_created.append(name);
    return name;
}

void PgTestServer::giveBack(const QString &database, QSqlDatabase &db)
{
    QSqlQuery q(db);
    // A test that failed half way may have left a transaction open: dropped
    // inside it, the schema would come back when the connection closes, and
    // the next test would find its tables there already.
    if (db.isOpen()) {
        q.exec(QStringLiteral("SET client_min_messages TO error"));  // no warning when none is open
        q.exec(QStringLiteral("ROLLBACK"));
    }
    if (db.isOpen() && q.exec(QStringLiteral("DROP SCHEMA public CASCADE"))
        && q.exec(QStringLiteral("CREATE SCHEMA public"))) {
        m_free.append(database);
        return;
    }
    m_created.removeAll(database);
    try {
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database));
    } catch (const std::exception &) {
        // The whole cluster is removed at the end of the run anyway.
    }
}

void PgTestServer::dropAll()
{
    for (const QString &name : std::as_const(m_created)) {
        try {
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        } catch (const std::exception &) {
        }
    }
    m_created.clear();
    m_free.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(m_admin, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_admin);
}

void PgTestServer::pgCtl(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(m_pgCtl, arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("pg_ctl %1 failed: %2")
                                     .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(p.readAll()))
                                     .toStdString());
}

void PgTestServer::stopServer()
{
    pgCtl({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")});
}

void PgTestServer::startServer()
{
    pgCtl({QStringLiteral("start")});
}

} // namespace partanex::test
