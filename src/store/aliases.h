#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace partanex {

// Where one alias points: an SQLite file or a PostgreSQL database. Passwords
// are never part of it: libpq takes them from ~/.pgpass or PGPASSWORD.
struct DatabaseTarget {
    enum class Driver { SQLite, PostgreSQL };
    Driver driver = Driver::SQLite;
    QString path;       // SQLite
    QString host;       // PostgreSQL
    int port = 5432;
    QString database;
    QString user;
    // How long a statement waits for a lock held by another program before
    // it fails, instead of freezing the window.
    int lockTimeoutMs = 5000;
    // A catalogue published for reading only: the database is opened so that
    // the engine itself refuses every write, and the program refuses them
    // before it tries.
    bool readOnly = false;

    // Identifies the database, so that aliases pointing at the same one share
    // a connection.
    QString key() const;
    // For messages: never holds a password.
    QString describe() const;
};

// The alias configuration: an INI file with one section per alias, e.g.
//
//   [Bipolarni_tranzistory]
//   driver=sqlite
//   path=/home/lab/katalog.sqlite
//
//   [CFOA]
//   driver=postgresql
//   host=127.0.0.1
//   port=5432
//   database=partanex
//   user=lab
//   lock_timeout=5      (seconds a statement waits for another program's
//                        lock; optional, 5 by default)
//   readonly=true       (read the catalogue, never write it; optional,
//                        false by default; also 1/yes and 0/no)
//
// The file is $PARTANEX_ALIASES, or aliases.ini in the per-user configuration
// folder. Without a file, every alias points to one SQLite catalogue in the
// per-user data folder.
class AliasConfig final
{
public:
    static AliasConfig load();
    static AliasConfig fromFile(const QString &path);
    static AliasConfig allTo(const DatabaseTarget &target, const QString &source = {});

    static QString configuredFile();        // where load() looks for the file
    static QString defaultCatalogueFile();  // the catalogue used without a file

    // The same configuration with every alias waiting at most `ms` for a lock:
    // for a reader that must never hold up a window and simply looks again.
    AliasConfig withLockTimeout(int ms) const;

    // Throws StoreError when the alias has no valid entry.
    DatabaseTarget target(const QString &alias) const;
    bool hasFile() const { return m_fromFile; }
    const QString &source() const { return m_source; }

private:
    QMap<QString, DatabaseTarget> m_targets;
    QMap<QString, QString> m_problems;  // alias -> why its entry is unusable
    std::optional<DatabaseTarget> m_all;
    QString m_source;
    bool m_fromFile = false;
};

} // namespace partanex
