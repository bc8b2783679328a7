#pragma once

#include <QString>

namespace partanex {

// The file `name` in `folder`, matched exactly first and then without regard
// to letter case, since files copied from Windows come in any spelling;
// empty when the folder has none.
QString findInFolder(const QString &folder, const QString &name);

} // namespace partanex
