/*
 * Builds the paths of datasheets and help documents and hands the files to the desktop's viewer. A
 * path built here goes to open(), whose three results openOrSay() turns into silence or an
 * information box. Nothing is kept between calls.
 */
#include "documents.h"

#include "categoryform.h"
#include "errorguard.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace partanex::documents {

QString defaultFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString datasheetPath(const QString &folder, const Category &c, const QString &name)
{
    // The strings are joined as they are, so the slashes between them must come from the strings
    // themselves. cleanPath() drops the last one and the test below adds it back; without it a
    // sibling folder "Sheets2" would pass for "Sheets".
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

Opened open(const QString &path)
{
    // An empty path, which datasheetPath() gives for a refused name, counts as opened, so
    // openOrSay() shows no box.
    if (path.isEmpty())
        return Opened::Yes;
    if (!QFileInfo(path).isFile())
        return Opened::Missing;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? Opened::Yes : Opened::Failed;
}

void openOrSay(QWidget *parent, const QString &path, const QString &missing, const QString &failed)
{
    const Opened opened = open(path);
    if (opened == Opened::Yes)
        return;
    const QFileInfo file(path);
    const QString where = QStringLiteral("Složka: %1\nSoubor: %2")
                              .arg(QDir::toNativeSeparators(file.absolutePath()), file.fileName());
    if (opened == Opened::Missing)
        showInformation(parent, missing + QStringLiteral("\n\n") + where
                                    + QStringLiteral("\n\nUložte dokument do této složky pod tímto názvem."));
    else
        showInformation(parent, failed + QStringLiteral("\n\n") + where);
}

} // namespace partanex::documents
