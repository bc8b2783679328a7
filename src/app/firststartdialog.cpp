/*
 * Builds a modal dialog from a heading, a text naming the two files looked for, and one command
 * button per row of a local table. A click stores that row's choice in m_choice and accepts the
 * dialog, which ends exec() inside ask(), and ask() returns the stored value. Nothing is created
 * or imported here; acting on the choice is left to the caller.
 */
#include "firststartdialog.h"

#include <QCommandLinkButton>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace partanex {

FirstStartDialog::FirstStartDialog(const QString &aliasFile, const QString &catalogueFile, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FirstStart"));
    setWindowTitle(QStringLiteral("Partanex – první spuštění"));
    auto *layout = new QVBoxLayout(this);

    auto *heading = new QLabel(QStringLiteral("Katalog součástek zatím není založen."));
    heading->setObjectName(QStringLiteral("FirstStartHeading"));
    QFont bigger = heading->font();
    bigger.setBold(true);
    // Scaled from the label's own font, so 10 pt becomes 12 pt and a larger desktop font keeps its
    // proportion.
    bigger.setPointSizeF(bigger.pointSizeF() * 1.2);
    heading->setFont(bigger);
    layout->addWidget(heading);

    auto *text = new QLabel(QStringLiteral("Program nenašel soubor aliasů „%1“ ani výchozí katalog „%2“. "
                                           "Vyberte, s jakým katalogem chcete začít; katalog se založí "
                                           "v uvedeném souboru.")
                                .arg(QDir::toNativeSeparators(aliasFile), QDir::toNativeSeparators(catalogueFile)));
    text->setObjectName(QStringLiteral("FirstStartText"));
    // Without this QLabel guesses the format, and a path containing something like "<b>" could be
    // rendered as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    layout->addWidget(text);

    const struct {
        Choice choice;
        const char *name;
        QString title;
        QString description;
    } options[] = {
        {Choice::DemoCatalogue, "btnUkazkovyKatalog", QStringLiteral("Vytvořit ukázkový katalog"),
         QStringLiteral("Katalog se skutečnými součástkami všech pěti kategorií, ať program můžete hned vyzkoušet.")},
        {Choice::EmptyCatalogue, "btnPrazdnyKatalog", QStringLiteral("Vytvořit prázdný katalog"),
         QStringLiteral("Pět prázdných tabulek pro vaše vlastní součástky.")},
        {Choice::ImportOld, "btnImportovatStary", QStringLiteral("Importovat starý katalog…"),
         QStringLiteral("Prázdný katalog, do kterého se hned převezmou tabulky Paradoxu starého programu.")},
        {Choice::Quit, "btnUkoncit", QStringLiteral("Ukončit"), QStringLiteral("Nic nezakládat a program ukončit.")},
    };
    for (const auto &option : options) {
        auto *button = new QCommandLinkButton(option.title, option.description);
        button->setObjectName(QString::fromLatin1(option.name));
        // Copied for the lambda to capture by value: the options array is gone once the
        // constructor returns, long before a click.
        const Choice choice = option.choice;
        connect(button, &QAbstractButton::clicked, this, [this, choice] {
            m_choice = choice;
            accept();
        });
        layout->addWidget(button);
    }
    setMinimumWidth(520);
}

FirstStartDialog::Choice FirstStartDialog::ask()
{
    // Esc or the window's close button leaves m_choice alone, so without this reset a second call
    // could return the previous answer.
    m_choice = Choice::Quit;
    exec();
    return m_choice;
}

} // namespace partanex
