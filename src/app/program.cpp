/*
 * Takes the program from its settings to an open main window, and saves the window's place at the
 * end. start() settles the first-start question, creates a catalogue if asked to, loads the
 * aliases, and lets startUp() fill m_windows; a returned value is an exit code, an empty optional
 * means the event loop should run. finish() belongs after that loop, while the windows still
 * exist.
 */
#include "program.h"

#include "aboutbox.h"
#include "aliases.h"
#include "catalogue.h"
#include "cataloguecreation.h"
#include "errorguard.h"
#include "firststartdialog.h"
#include "mainwindow.h"
#include "windows.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace partanex {

void setUpProgram()
{
    QApplication::setApplicationVersion(programVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("partanex"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/partanex/partanex-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

Program::Program(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings)) {}

Program::~Program()
{
    // The windows go before the catalogue they read.
    m_windows.reset();
    m_catalogue.reset();
}

bool Program::isFirstStart()
{
    // Either file alone is enough to make this false, so an alias file pointing elsewhere doesn't
    // bring up the first-start dialog.
    return !QFileInfo::exists(AliasConfig::configuredFile()) && !QFileInfo::exists(AliasConfig::defaultCatalogueFile());
}

std::optional<int> Program::start(bool unattended)
{
    FirstStartDialog::Choice choice = FirstStartDialog::Choice::EmptyCatalogue;
    // Asked before anything is created, since creating the catalogue can change the answer and the
    // import step below still needs it.
    const bool first = isFirstStart();
    if (first && unattended) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Katalog není založen: chybí soubor aliasů „%1“ i výchozí katalog „%2“.")
                                    .arg(AliasConfig::configuredFile(), AliasConfig::defaultCatalogueFile())));
        return 1;
    }
    if (first) {
        choice = FirstStartDialog(AliasConfig::configuredFile(), AliasConfig::defaultCatalogueFile()).ask();
        if (choice == FirstStartDialog::Choice::Quit)
            return 0;
        try {
            cataloguetool::CreateOptions options;
            // ImportOld gets an empty catalogue too; its tables are filled by the import started
            // at the end of start().
            options.demo = choice == FirstStartDialog::Choice::DemoCatalogue;
            cataloguetool::createCatalogue(AliasConfig::load(), options);
        } catch (...) {
            showError(nullptr, errorMessage(std::current_exception()));
            return 1;
        }
    }

    m_catalogue = std::make_unique<Catalogue>(AliasConfig::load());
    if (unattended) {
        // Nobody is there to answer an error box.
        try {
            m_catalogue->openTables();
        } catch (...) {
            std::fprintf(stderr, "%s\n", qPrintable(errorMessage(std::current_exception())));
            return 1;
        }
    }
    // Nonzero is a failure and becomes the exit code; after zero, m_windows is used without a null
    // check.
    if (const int failed = startUp(*m_catalogue, m_windows))
        return failed;
    MainWindow *form1 = m_windows->form1.get();
    form1->restorePlace(*m_settings);
    // The zero timer holds the import back until the event loop runs, after start() has returned;
    // form1 as context cancels it if the window is destroyed first.
    if (first && choice == FirstStartDialog::Choice::ImportOld)
        QTimer::singleShot(0, form1, &MainWindow::importParadox);
    return std::nullopt;
}

void Program::finish()
{
    if (!m_windows)
        return;
    m_windows->form1->savePlace(*m_settings);
    m_settings->sync();
}

} // namespace partanex
