/*
 * Turns an INI file, or one default SQLite path, into the database target that each category alias
 * uses. load() picks the source; fromFile() reads one section per known category and notes what is
 * wrong in it without throwing, so one bad section does not stop the others. The error surfaces
 * when target() is asked for that alias. The catalogue then uses key() to decide which aliases
 * share a connection.
 */
#include "aliases.h"

#include "category.h"
#include "storeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace partanex {

QString DatabaseTarget::key() const
{
    // A read-only alias never shares the connection of a writing one.
    const QString mode = readOnly ? QStringLiteral(":ro") : QString();
    // A relative and an absolute spelling of the same file must give one key, hence the absolute
    // path.
    if (driver == Driver::SQLite)
        return QStringLiteral("sqlite:") + QFileInfo(path).absoluteFilePath() + mode;
    return QStringLiteral("pg:%1:%2/%3@%4").arg(host).arg(port).arg(database, user) + mode;
}

QString DatabaseTarget::describe() const
{
    const QString mode = readOnly ? QStringLiteral(" (jen pro čtení)") : QString();
    if (driver == Driver::SQLite)
        return QStringLiteral("SQLite „%1“").arg(QDir::toNativeSeparators(path)) + mode;
    return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(user, host).arg(port).arg(database) + mode;
}

namespace {

// A yes-or-no key: nothing when the text is neither.
std::optional<bool> switchValue(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QStringLiteral("true") || t == QStringLiteral("1") || t == QStringLiteral("yes"))
        return true;
    if (t == QStringLiteral("false") || t == QStringLiteral("0") || t == QStringLiteral("no"))
        return false;
    return std::nullopt;
}

} // namespace

QString AliasConfig::configuredFile()
{
    // A variable that is set but empty counts as unset.
    const QString fromEnv = qEnvironmentVariable("PARTANEX_ALIASES");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Partanex/aliases.ini");
}

QString AliasConfig::defaultCatalogueFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Partanex/katalog.sqlite");
}

AliasConfig AliasConfig::load()
{
    const QString file = configuredFile();
    if (QFileInfo::exists(file))
        return fromFile(file);
    // With no file there are no sections to look up, so this one target answers for every alias,
    // and source() names the catalogue instead of an INI file.
    DatabaseTarget target;
    target.path = defaultCatalogueFile();
    return allTo(target, target.path);
}

AliasConfig AliasConfig::allTo(const DatabaseTarget &target, const QString &source)
{
    AliasConfig config;
    config.m_all = target;
    config.m_source = source;
    return config;
}

AliasConfig AliasConfig::fromFile(const QString &path)
{
    AliasConfig config;
    config.m_fromFile = true;
    config.m_source = path;
    QSettings ini(path, QSettings::IniFormat);
    const QString folder = QFileInfo(path).absolutePath();
    // The loop goes over the known categories, so a section with another name is ignored. A
    // category without a section gets no entry, and target() throws for it.
    for (const Category &c : categories()) {
        const QString &alias = c.alias();
        if (!ini.childGroups().contains(alias))
            continue;
        ini.beginGroup(alias);
        DatabaseTarget t;
        const QString driver = ini.value(QStringLiteral("driver"), QStringLiteral("sqlite")).toString().toLower();
        if (driver == QStringLiteral("sqlite")) {
            t.driver = DatabaseTarget::Driver::SQLite;
            // A relative path starts from the INI file's folder, not the working directory:
            // path=katalog.sqlite in /home/lab/aliases.ini becomes /home/lab/katalog.sqlite.
            t.path = ini.value(QStringLiteral("path")).toString();
            if (t.path.isEmpty())
                config.m_problems.insert(alias, QStringLiteral("chybí cesta k souboru (path)"));
            else if (QFileInfo(t.path).isRelative())
                t.path = QDir(folder).absoluteFilePath(t.path);
        } else if (driver == QStringLiteral("postgresql") || driver == QStringLiteral("psql")) {
            t.driver = DatabaseTarget::Driver::PostgreSQL;
            t.host = ini.value(QStringLiteral("host"), QStringLiteral("127.0.0.1")).toString();
            bool ok = true;
            t.port = ini.value(QStringLiteral("port"), 5432).toInt(&ok);
            t.database = ini.value(QStringLiteral("database")).toString();
            t.user = ini.value(QStringLiteral("user")).toString();
            // Text that is no number clears ok; 0 and 65536 do convert, but fall outside the
            // range.
            if (!ok || t.port <= 0 || t.port > 65535)
                config.m_problems.insert(alias, QStringLiteral("neplatný port"));
            else if (t.database.isEmpty())
                config.m_problems.insert(alias, QStringLiteral("chybí název databáze (database)"));
            // The key's mere presence is refused, whatever its value. insert() replaces an earlier
            // problem of the same alias, so the last one found is the one reported.
            if (ini.contains(QStringLiteral("password")))
                config.m_problems.insert(alias, QStringLiteral("heslo nesmí být uloženo v souboru aliasů; "
                                                               "použijte ~/.pgpass nebo PGPASSWORD"));
        } else {
            config.m_problems.insert(alias, QStringLiteral("neznámý ovladač „%1“").arg(driver));
        }
        if (ini.contains(QStringLiteral("lock_timeout"))) {
            bool ok = false;
            // Both engines count milliseconds; PostgreSQL would take 0 for
            // waiting for ever, so a wait is at least one millisecond.
            const double ms = ini.value(QStringLiteral("lock_timeout")).toString().toDouble(&ok) * 1000;
            // The range test is negated as a whole so that "nan", which converts but fails every
            // comparison, is refused too. 0.5 gives 500 ms; 0.0005 gives half a millisecond and is
            // refused.
            if (!ok || !(ms >= 1 && ms <= 3600 * 1000))
                config.m_problems.insert(alias, QStringLiteral("neplatná doba čekání na zámek (lock_timeout: "
                                                               "počet sekund, nejvýše 3600)"));
            else
                t.lockTimeoutMs = int(ms);
        }
        if (ini.contains(QStringLiteral("readonly"))) {
            const QString text = ini.value(QStringLiteral("readonly")).toString();
            if (const std::optional<bool> readOnly = switchValue(text))
                t.readOnly = *readOnly;
            else
                config.m_problems.insert(alias, QStringLiteral("neplatná hodnota readonly „%1“ (true nebo false)")
                                                    .arg(text));
        }
        ini.endGroup();
        // The target is stored even when a problem was noted; target() checks the problems first
        // and throws before handing it out.
        config.m_targets.insert(alias, t);
    }
    return config;
}

AliasConfig AliasConfig::withLockTimeout(int ms) const
{
    AliasConfig config = *this;
    // A configuration from allTo() has only m_all and one from fromFile() only the map, so both
    // are covered. Keys stay as they were, because the timeout is not in them.
    if (config.m_all)
        config.m_all->lockTimeoutMs = ms;
    for (DatabaseTarget &t : config.m_targets)
        t.lockTimeoutMs = ms;
    return config;
}

DatabaseTarget AliasConfig::target(const QString &alias) const
{
    if (m_all)
        return *m_all;
    if (m_problems.contains(alias))
        throw StoreError(QStringLiteral("Alias „%1“ v souboru „%2“ je nastaven chybně: %3.")
                             .arg(alias, QDir::toNativeSeparators(m_source), m_problems.value(alias)));
    const auto it = m_targets.constFind(alias);
    if (it == m_targets.constEnd())
        throw StoreError(QStringLiteral("Alias „%1“ není v souboru aliasů „%2“ nastaven.")
                             .arg(alias, QDir::toNativeSeparators(m_source)));
    return *it;
}

} // namespace partanex
