#pragma once

#include "aliases.h"
#include "category.h"

#include <QString>

namespace partanex::schema {

// The table's definition for the given engine. Numbers must round-trip
// exactly: REAL is a double in SQLite, DOUBLE PRECISION in PostgreSQL.
// Nazev_soucastky is unique, letter case included, on both engines; the
// engines keep an index for it, so looking a part up by name is quick.
QString createTable(const Category &c, DatabaseTarget::Driver driver);

} // namespace partanex::schema
