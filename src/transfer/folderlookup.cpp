/*
 * Looks a file up by its exact path first and lists the folder only when that fails.
 */
#include "folderlookup.h"

#include <QDir>
#include <QFileInfo>

namespace partanex {

QString findInFolder(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // Sorting by name fixes which of several case variants wins.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

} // namespace partanex
