#pragma once

#include "error.h"

namespace partanex {

// A file that cannot be read as a whole (not a Paradox table, a corrupt file,
// a missing column, a CSV with a wrong header...). The message is Czech and
// names the file, and where it can, the row and the column. Nothing has been
// written when it is raised.
class TransferError final : public Error
{
public:
    using Error::Error;
};

// Thrown by a progress callback when the user stops an import or export.
class ImportCancelled final : public Error
{
public:
    ImportCancelled() : Error(QStringLiteral("Přerušeno uživatelem.")) {}
};

} // namespace partanex
