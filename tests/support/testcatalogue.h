#pragma once

#include "aliases.h"
#include "category.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

namespace partanex::test {

// A real catalogue for one test: an SQLite file with the five tables in a
// temporary folder, and an alias file that points every alias at it.
class TestCatalogue final
{
public:
    explicit TestCatalogue(bool withTables = true);
    ~TestCatalogue();

    AliasConfig config() const { return AliasConfig::fromFile(m_aliasFile); }
    const QString &aliasFile() const { return m_aliasFile; }
    const QString &databaseFile() const { return m_databaseFile; }
    QString folder() const { return m_dir.path(); }

    // Inserts one row; columns not given are left without a value, except
    // that flags default to " ".
    void add(const Category &c, const QVariantMap &values);
    // A part with the given name, sub-type item and numbers (in column order).
    void addPart(const Category &c, const QString &name, const QStringList &flagsOrSubType,
                 const QList<double> &numbers = {}, const QString &description = {});
    void exec(const QString &sql);
    void dropTable(const Category &c);
    QList<QVariantMap> rows(const Category &c);
    QStringList allNames(const Category &c);
    int count(const Category &c);

private:
    QSqlDatabase db();

    QTemporaryDir m_dir;
    QString m_databaseFile;
    QString m_aliasFile;
    QString m_connection;
};

} // namespace partanex::test
