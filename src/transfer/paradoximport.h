#pragma once

#include "category.h"
#include "incoming.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace partanex::paradoximport {

// "Bipolarni_tranzistory.DB" and so on.
QString fileName(const Category &c);

// Reads one Paradox table into the category's columns. The text is decoded
// from the code page the table declares, or from `codePage` when given. A file
// that cannot be read, lacks a column or has an unknown code page throws
// TransferError; rows with values that do not fit are listed as problems.
IncomingTable readCategory(const Category &c, const QString &path, std::optional<int> codePage = std::nullopt,
                           const Progress &progress = {});

// The same from bytes already read; `path` only names the file in messages.
IncomingTable parseCategory(const Category &c, const QByteArray &bytes, const QString &path,
                            std::optional<int> codePage = std::nullopt, const Progress &progress = {});

} // namespace partanex::paradoximport
