#pragma once

#include "catalogue.h"
#include "csv.h"
#include "incoming.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace partanex::csvtransfer {

// The file of one category in an export folder: "<table>.csv".
QString fileName(const Category &c);

// Told the rows written so far, now and then; may throw (ImportCancelled) to
// stop the export, which then leaves no file.
using RowProgress = std::function<void(qsizetype rowsWritten)>;

// Writes every row of the category's table into `path`, with a header of the
// descriptor's column names, each row as it is read: the memory it takes does
// not grow with the table. The file appears only once it is complete.
// Returns the number of rows written; throws TransferError or StoreError.
int exportCategory(Catalogue &catalogue, const Category &c, const QString &path, const csv::Dialect &dialect,
                   const RowProgress &progress = {});

// The same form for the rows a list shows (`rows`, its names `list`): a line
// for each list row in `order`, in that order. A name no longer stored has no
// line; with no row to write nothing is read. Each line is written as its row
// is read, so the memory it takes does not grow with the list: in the list's
// own order in one read, in any other order a block of names at a time by
// name. `progress` as for exportCategory: a throw stops the export and leaves
// no file. Returns the number of rows written.
int exportListed(Catalogue &catalogue, const Category &c, const ListedRows &rows, const Names &list,
                 const std::vector<int> &order, const QString &path, const csv::Dialect &dialect,
                 const RowProgress &progress = {});
int exportListed(Catalogue &catalogue, const Category &c, const ListedRows &rows, const NameList &list,
                 const std::vector<int> &order, const QString &path, const csv::Dialect &dialect);

// A file written by exportCategory (or saved by a spreadsheet in the same
// form) as a stream of rows, read a piece at a time; the header is read and
// checked at once. A broken file throws TransferError (also later, where the
// break lies further on); rows that cannot go in are listed as problems.
std::unique_ptr<RowStream> openCategory(const Category &c, const QString &path, const csv::Dialect &dialect,
                                        const Progress &progress = {});

// Reads such a file whole, for a caller that wants every row at once.
IncomingTable readCategory(const Category &c, const QString &path, const csv::Dialect &dialect,
                           const Progress &progress = {});

// The same from bytes already read; `path` only names the file in messages.
IncomingTable parseCategory(const Category &c, const QByteArray &bytes, const QString &path,
                            const csv::Dialect &dialect, const Progress &progress = {});

} // namespace partanex::csvtransfer
