/*
 * Mounts a tmpfs of a set size in a temporary folder, lets a test fill, empty and enlarge it, and
 * places a test catalogue's storage on it. With SQLite the mount must exist before the catalogue,
 * which is created while TMPDIR points there; with PostgreSQL an existing table is moved there
 * through a tablespace on a superuser connection. Teardown runs backwards: table, tablespace,
 * connection, catalogue, then mount. Failures pass through one function that prints and throws.
 */
#include "tinydisk.h"

#include "pgtestserver.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <sys/mount.h>
#include <unistd.h>

namespace partanex::test {

namespace {

// Prints before it throws because the catalogue's destructor swallows the exception; the line on
// stderr is then the one trace left of the failure.
[[noreturn]] void refuse(const QString &why)
{
    std::fprintf(stderr, "tiny disk: %s\n", qPrintable(why));
    throw std::runtime_error(why.toStdString());
}

const QString FillerName = QStringLiteral("/filler");

} // namespace

TinyDisk::TinyDisk(qint64 bytes, uint owner)
{
    if (!m_dir.isValid())
        refuse(QStringLiteral("no temporary folder"));
    // A server running as another user must reach the mount point.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    m_mount = m_dir.filePath(QStringLiteral("disk"));
    if (!QDir().mkpath(m_mount))
        refuse(QStringLiteral("cannot make %1").arg(m_mount));
    // Mode 0700 shuts out other ordinary users, so `owner` has to be the user whose process
    // creates files here.
    const QByteArray options = QStringLiteral("size=%1,mode=0700,uid=%2").arg(bytes).arg(owner).toLatin1();
    if (::mount("tmpfs", QFile::encodeName(m_mount).constData(), "tmpfs", 0, options.constData()) != 0)
        refuse(QStringLiteral("cannot mount a tmpfs of %1 bytes on %2 (the full-disk tests need root): %3")
                   .arg(bytes)
                   .arg(m_mount, QString::fromLocal8Bit(std::strerror(errno))));
    m_mounted = true;
}

TinyDisk::~TinyDisk()
{
    if (!m_mounted)
        return;
    makeRoom();
    // Lazily: a server may keep a deleted file of the disk open for a while.
    if (::umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH) != 0)
        std::fprintf(stderr, "tiny disk: cannot unmount %s: %s\n", qPrintable(m_mount), std::strerror(errno));
}

void TinyDisk::fill()
{
    QFile filler(m_mount + FillerName);
    // Append lets a second fill() after grow() go on from the old filler. Unbuffered makes the
    // result of write() tell at once whether the disk had room.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        refuse(QStringLiteral("cannot write on the tiny disk: %1").arg(filler.errorString()));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    // What the write left half done is the disk's last free bytes.
    while (filler.write(block.constData(), 1) == 1) {
    }
}

void TinyDisk::makeRoom()
{
    QFile::remove(m_mount + FillerName);
}

void TinyDisk::grow(qint64 bytes)
{
    // The size is the new total, not an addition. A remount keeps the files already on the disk,
    // the filler among them.
    const QByteArray options = QStringLiteral("size=%1").arg(bytes).toLatin1();
    if (::mount("tmpfs", QFile::encodeName(m_mount).constData(), "tmpfs", MS_REMOUNT, options.constData()) != 0)
        refuse(QStringLiteral("cannot grow the tmpfs on %1 to %2 bytes: %3")
                   .arg(m_mount)
                   .arg(bytes)
                   .arg(QString::fromLocal8Bit(std::strerror(errno))));
}

TinyDiskCatalogue::TinyDiskCatalogue(const Category &c, qint64 bytes) : m_category(c)
{
    if (TestCatalogue::engineOfThisRun() == TestCatalogue::Engine::SQLite) {
        m_disk = std::make_unique<TinyDisk>(bytes, ::getuid());
        // The catalogue's temporary folder, and so its file, lands on the disk.
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_disk->path()));
        try {
            m_db = std::make_unique<TestCatalogue>();
        } catch (...) {
            qputenv("TMPDIR", tmp);
            throw;
        }
        // qgetenv() gives a null array for a variable that was not set, which differs from one set
        // to an empty text.
        if (tmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmp);
        return;
    }
    PgTestServer &server = PgTestServer::instance();
    m_disk = std::make_unique<TinyDisk>(bytes, server.serverOwner());
    m_db = std::make_unique<TestCatalogue>();
    m_admin = QStringLiteral("tiny-disk-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    server.connectAsSuperuser(m_admin, m_db->databaseName());
    // Tablespace names are shared by the whole cluster, hence the random part; Id128 has no
    // dashes, so the name needs no quotes in SQL.
    m_tablespace = QStringLiteral("partanex_tiny_") + QUuid::createUuid().toString(QUuid::Id128);
    // The path is the test's own temporary folder; a location cannot be bound.
    superuserExec(QStringLiteral("CREATE TABLESPACE %1 LOCATION '%2'").arg(m_tablespace, m_disk->path()));
    superuserExec(QStringLiteral("ALTER TABLE %1 SET TABLESPACE %2").arg(c.table, m_tablespace));
}

void TinyDiskCatalogue::superuserExec(const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(m_admin));
    if (!q.exec(sql))
        refuse(QStringLiteral("%1: %2").arg(sql, q.lastError().text()));
}

TinyDiskCatalogue::~TinyDiskCatalogue()
{
    if (!m_tablespace.isEmpty()) {
        // The table goes back to the server's own disk before the tiny one goes.
        try {
            m_disk->makeRoom();
            // PostgreSQL refuses to drop a tablespace that still holds a table, so the move comes
            // first. IF EXISTS covers a test that has dropped the table itself.
            superuserExec(QStringLiteral("ALTER TABLE IF EXISTS %1 SET TABLESPACE pg_default").arg(m_category.table));
            superuserExec(QStringLiteral("DROP TABLESPACE IF EXISTS %1").arg(m_tablespace));
        } catch (const std::exception &) {
            // Said on stderr; the whole cluster goes at the end of the run.
        }
        {
            // The handle lives in its own block because removeDatabase() warns of a connection
            // still in use while a copy exists; `false` keeps the lookup from reopening it.
            QSqlDatabase admin = QSqlDatabase::database(m_admin, false);
            admin.close();
        }
        QSqlDatabase::removeDatabase(m_admin);
    }
    // The catalogue goes before the disk, since on SQLite its file lies on the mount.
    m_db.reset();
    m_disk.reset();
}

} // namespace partanex::test
