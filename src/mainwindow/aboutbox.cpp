/*
 * Puts together the text of the "O programu" window and shows it in a modal message box.
 * aboutText() collects the text as a list of lines, one of them for each category with the place
 * its alias leads to, and joins them at the end. showAboutBox() adds the title, icon and layout.
 */
#include "aboutbox.h"

#include "aliases.h"
#include "category.h"
#include "error.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>

namespace partanex {

QString programVersion()
{
    return QStringLiteral(PARTANEX_VERSION);
}

QString aboutText(const AliasConfig &config, const QString &documentFolder)
{
    QStringList lines{
        QStringLiteral("Partanex %1").arg(programVersion()),
        QStringLiteral("Katalog aktivních elektronických součástek."),
        QString(),
        QStringLiteral("Licence MIT: program smíte volně používat, šířit a upravovat, pokud zachováte upozornění "
                       "na autorská práva a text licence. Program je poskytován bez záruky."),
        QString(),
        QStringLiteral("Katalog:"),
    };
    for (const Category &c : categories()) {
        QString where;
        // Caught inside the loop, so an alias that cannot be resolved shows its error message in
        // its own line and the categories after it are still listed.
        try {
            where = config.target(c.alias()).describe();
        } catch (const Error &e) {
            where = e.message();
        }
        lines.append(QStringLiteral("  %1 → %2").arg(c.alias(), where));
    }
    lines.append(config.hasFile()
                     ? QStringLiteral("Soubor aliasů: %1").arg(QDir::toNativeSeparators(config.source()))
                     : QStringLiteral("Soubor aliasů není, všechny aliasy ukazují na výchozí katalog."));
    lines.append(QStringLiteral("Datasheety a nápověda: %1").arg(QDir::toNativeSeparators(documentFolder)));
    return lines.join(QLatin1Char('\n'));
}

void showAboutBox(QWidget *parent, const AliasConfig &config, const QString &documentFolder)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("O programu Partanex"), aboutText(config, documentFolder),
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("AboutBox"));
    // Paths are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(QGuiApplication::windowIcon().pixmap(64, 64));
    // Wide enough for a catalogue's path on one line.
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: 40em; }"));
    // exec() returns only once the box is closed, so the box can live on the stack.
    box.exec();
}

} // namespace partanex
