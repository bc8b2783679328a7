#include "cataloguetool.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <memory>

int main(int argc, char *argv[])
{
    using namespace partanex::cataloguetool;

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // Only a command that paints gets a QGuiApplication: it needs a platform
    // plugin, and without a display that plugin has its say on stderr.
    std::unique_ptr<QCoreApplication> app;
    if (needsGui(arguments)) {
        // The documents are painted without any window; they must also be
        // written on a machine without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    QTextStream out(stdout);
    QTextStream err(stderr);
    Context context{out, err, std::nullopt, {}};
    return run(QCoreApplication::arguments().mid(1), context);
}
