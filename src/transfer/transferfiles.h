#pragma once

#include <QByteArray>
#include <QString>

namespace partanex {

// The file `name` in `folder`, matched exactly first and then without regard
// to letter case, since files copied from Windows come in any spelling;
// empty when the folder has none.
QString findInFolder(const QString &folder, const QString &name);

// The whole file: the readers check all of it before anything is written.
// Throws TransferError naming the file when it cannot be opened.
QByteArray readWholeFile(const QString &path);

// A path as the user's system writes it, for messages.
QString shownPath(const QString &path);

} // namespace partanex
