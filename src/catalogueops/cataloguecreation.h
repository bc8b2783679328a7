#pragma once

#include "aliases.h"

#include "category.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace partanex::cataloguetool {

struct CreateOptions {
    bool demo = false;     // fill the demo catalogue
    bool replace = false;  // drop existing tables first, losing their rows (and what was kept beside them)
    // Further starting rows of every table (the synthetic parts of `fill`):
    // `rows` per table, row i being `row(table, i)`; `filled` is told after
    // each table. Like the demo, they are the catalogue as it starts, made
    // before the additions (the change history records none of them).
    qsizetype rows = 0;
    std::function<QVariantList(const Category &c, qsizetype index)> row = {};
    std::function<void(const Category &c, qsizetype rows)> filled = {};
};

// What was done, one line per database, for the user.
struct CreateReport {
    QStringList lines;
    int demoParts = 0;
};

// Creates the five tables where the aliases point. Nothing is touched when
// any of them already exists and `replace` is not set; every database is
// changed in one transaction, so a failure leaves no table half-made and
// removes a catalogue file that this call created. Throws ToolError or
// StoreError.
CreateReport createCatalogue(const AliasConfig &config, const CreateOptions &options);

} // namespace partanex::cataloguetool
