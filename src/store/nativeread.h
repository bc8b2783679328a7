#pragma once

#include "namelist.h"
#include "statements.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace partanex::nativeread {

// Runs a statement that selects one text column and appends every row's
// value to `names`, straight from the engine's own client library on the
// connection's native handle: Qt's per-row QVariant costs more than the
// engine's read itself. Returns the engine's error, or an invalid QSqlError
// when every row was read; on an error `names` holds only part of the result.
// Connections of other drivers are read through QSqlQuery.
QSqlError readNames(const QSqlDatabase &db, const Statement &s, Names &names);

// `?` placeholders become PostgreSQL's numbered ones ($1, $2...); quoted
// literals and identifiers are left alone.
QString numberedPlaceholders(const QString &sql);

} // namespace partanex::nativeread
