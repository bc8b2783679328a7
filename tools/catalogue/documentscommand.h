#pragma once

#include "cataloguetool.h"
#include <QString>

namespace partanex::cataloguetool {

struct DocumentsReport {
    int written = 0;
    int kept = 0;  // files that were there already and were left alone
};

// Writes <folder>/Datasheety/<category folder>/<name>.pdf for every demo part
// and <folder>/Help/<category document> for every category. Existing files are
// kept unless `replace` is set: a real datasheet put there by the user must
// not be overwritten by a summary. Throws ToolError.
DocumentsReport writeDocuments(const QString &folder, bool replace);

Command documentsCommand();

} // namespace partanex::cataloguetool
