#pragma once

#include "aliases.h"
#include "category.h"

#include <QSqlDatabase>
#include <QString>

namespace partanex::schema {

// The table's definition for the given engine. Numbers must round-trip
// exactly: REAL is a double in SQLite, DOUBLE PRECISION in PostgreSQL.
// Nazev_soucastky is unique, letter case included, on both engines.
QString createTable(const Category &c, DatabaseTarget::Driver driver);

bool tableExists(QSqlDatabase &db, const Category &c);

} // namespace partanex::schema
