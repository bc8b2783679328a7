#include "cataloguetool.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The documents are painted without any window; the tool must also run on
    // a machine without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTextStream out(stdout);
    QTextStream err(stderr);
    partanex::cataloguetool::Context context{out, err, std::nullopt, {}};
    return partanex::cataloguetool::run(app.arguments().mid(1), context);
}
