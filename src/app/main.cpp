/*
 * Sets up the application, reads the command line, then runs Program through start(), the event
 * loop and finish(). An exception on the way is shown in an error box and gives exit code 1.
 */
#include "errorguard.h"
#include "program.h"
#include "windows.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    partanex::setUpApplication(app);
    partanex::setUpProgram();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Katalog aktivních elektronických součástek."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Otevře katalog a hlavní okno a hned skončí; kód 0 znamená, že "
                                                  "program je nainstalován a katalog se otevřel."));
    parser.addOption(check);
    parser.process(app);

    try {
        // The main window's place lives in the standard per-user folder,
        // beside the alias file: ~/.config/Partanex/Partanex.conf.
        partanex::Program program(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                              QStringLiteral("Partanex"), QStringLiteral("Partanex")));
        // The test is whether a code is present, not its value: a held 0 also ends the run, while
        // an empty optional leads on to the event loop.
        if (const std::optional<int> code = program.start(parser.isSet(check)))
            return *code;
        // Queued because quit() has no effect before exec() runs; the loop starts, handles this
        // timer and ends with code 0.
        if (parser.isSet(check))
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        const int code = app.exec();
        program.finish();
        return code;
    } catch (...) {
        partanex::showError(nullptr, partanex::errorMessage(std::current_exception()));
        return 1;
    }
}
