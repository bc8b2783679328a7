/*
 * Finds a file in a folder whatever its letter case, reads a file into memory, and gives paths
 * their native form for messages.
 */
#include "transferfiles.h"

#include "transfererror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace partanex {

QString findInFolder(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // isFile() passes over a folder of the same name.
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // Hidden files are listed too, and the sorting by name settles which of several spellings is
    // taken.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("Soubor „%1“ nelze otevřít: %2").arg(shownPath(path), file.errorString()));
    return file.readAll();
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace partanex
