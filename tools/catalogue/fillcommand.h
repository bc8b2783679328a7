#pragma once

#include "aliases.h"
#include "cataloguetool.h"
#include "category.h"

#include <QVariantList>

#include <functional>

namespace partanex::cataloguetool {

// Synthetic parts at catalogue scale, for trying the program with a large
// catalogue and for the benchmarks: unique names of eight to ten characters,
// parameters spread over each column's realistic range (a few not given),
// sub-types and flags in realistic proportions, and a description each. The
// same index always gives the same part.
QVariantList syntheticPart(const Category &c, qsizetype index, qsizetype partsPerTable);

// Creates the five tables where the aliases point, as `create` does (refusing
// existing ones unless `replace`), with `partsPerTable` synthetic parts in
// each as their starting rows, in the transaction that creates them.
// `done(table, parts)` follows the work. Throws ToolError or StoreError.
using FillProgress = std::function<void(const Category &c, qsizetype parts)>;
void fillCatalogue(const AliasConfig &config, qsizetype partsPerTable, bool replace,
                   const FillProgress &done = {});

Command fillCommand();

} // namespace partanex::cataloguetool
