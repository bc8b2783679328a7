#pragma once

#include "error.h"

#include <utility>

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

// A Paradox table that does not say in which code page its texts are, or
// names one the import does not know: the user has to name it. The message
// is the tool's; the program asks instead.
class CodePageError final : public Error
{
public:
    CodePageError(QString message, QString file, int declared)
        : Error(std::move(message)), m_file(std::move(file)), m_declared(declared)
    {
    }
    const QString &file() const { return m_file; }
    int declared() const { return m_declared; }  // 0: none

private:
    QString m_file;
    int m_declared = 0;
};

// Thrown by a progress callback when the user stops an import or export.
class ImportCancelled final : public Error
{
public:
    ImportCancelled() : Error(QStringLiteral("Přerušeno uživatelem.")) {}
};

} // namespace partanex
