#pragma once

#include "category.h"

#include <QString>

namespace partanex::documents {

// The folder of the running executable: the base of Datasheety/ and Help/,
// whatever the working directory. It is the real file's folder, read from
// /proc/self/exe, so an installed program started through its link in bin/
// finds the documents in its own folder (lib/partanex/).
QString defaultFolder();

// <folder>/Datasheety/<category folder>/<name>.pdf, the name unchanged. Empty
// when the name would lead outside the category's datasheet folder.
QString datasheetPath(const QString &folder, const Category &c, const QString &name);

// <folder>/Help/<category document>.
QString helpPath(const QString &folder, const Category &c);

// Hands the file to the desktop's associated viewer, without waiting and
// without looking at the result. An empty path opens nothing.
void open(const QString &path);

} // namespace partanex::documents
