#pragma once

#include "aliases.h"
#include "category.h"
#include "statements.h"
#include "storeerror.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QStringListModel;
class QSqlError;
class QSqlQuery;

namespace partanex {

// The five tables behind their aliases. Opens one connection per distinct
// database (aliases that point at the same one share it) and runs statements
// on it. Every failure raises StoreError naming the alias and the table; a
// failed statement changes nothing that the caller can see.
class Catalogue final
{
public:
    explicit Catalogue(AliasConfig config);
    ~Catalogue();
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    const AliasConfig &config() const { return m_config; }

    // Opens the five tables in tab order; throws at the first that is missing
    // or lacks a column.
    void openTables();
    void openTable(const Category &c);

    // The names a statement selects, in the order the engine returns them.
    QStringList names(const Category &c, const Statement &s);
    // The name-list refresh: runs the statement, and only once it has run
    // replaces the model's names. A failing statement leaves the list as it was.
    void refreshNames(const Category &c, const Statement &s, QStringListModel &list);
    // The first row's first column, or nothing when no row comes back.
    std::optional<QVariant> firstValue(const Category &c, const Statement &s);
    // Runs a modifying statement; returns the number of rows it touched.
    int execute(const Category &c, const Statement &s);

    // Runs a table definition (CREATE, DROP) of the catalogue tool. Such
    // statements cannot be prepared on every engine, so they run as plain
    // text; they are built from the descriptors alone.
    void executeDefinition(const Category &c, const QString &sql);

    // Every row as column values in descriptor order.
    QList<QVariantList> rows(const Category &c);

    QSqlDatabase database(const Category &c);

private:
    void run(const Category &c, QSqlQuery &q, const Statement &s);
    [[noreturn]] void fail(const Category &c, const QString &engineMessage,
                           StoreError::Kind kind = StoreError::Kind::Other) const;
    // Throws, after closing the connection, when the statement failed because
    // the connection to the server is gone.
    void closeIfLost(const Category &c, const QSqlError &error);

    AliasConfig m_config;
    QHash<QString, QString> m_connections;  // target key -> connection name
    QString m_prefix;
};

} // namespace partanex
