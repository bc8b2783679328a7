#include "documents.h"

#include "categoryform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace partanex::documents {

QString defaultFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString datasheetPath(const QString &folder, const Category &c, const QString &name)
{
    const QString sheetFolder = QDir::cleanPath(folder + form(c).datasheetFolder);
    const QString path = folder + form(c).datasheetFolder + name + QStringLiteral(".pdf");
    // A name such as "../../x" must not reach files elsewhere.
    if (!QDir::cleanPath(path).startsWith(sheetFolder + QLatin1Char('/')))
        return {};
    return path;
}

QString helpPath(const QString &folder, const Category &c)
{
    return folder + form(c).helpDocument;
}

void open(const QString &path)
{
    if (path.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace partanex::documents
