#pragma once

#include "aliases.h"

#include <QString>
#include <QStringList>

namespace partanex::cataloguetool {

struct CreateOptions {
    bool demo = false;     // fill the demo catalogue
    bool replace = false;  // drop existing tables first, losing their rows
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
