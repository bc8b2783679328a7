#pragma once

#include "category.h"

#include <QString>

class QWidget;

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

enum class Opened { Yes, Missing, Failed };

// Hands the file to the desktop's associated viewer, without waiting for it:
// Missing (and nothing handed over) when there is no such file, Failed when
// the desktop found nothing to open it with. An empty path opens nothing.
Opened open(const QString &path);

// Opens a datasheet or a help document as open() does; when the file is not
// there or the desktop cannot open it, an information box says so with
// `missing` or `failed` first, then the folder and the file name it was
// looked for under, so the user knows where to put it.
void openOrSay(QWidget *parent, const QString &path, const QString &missing, const QString &failed);

} // namespace partanex::documents
