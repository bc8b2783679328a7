// Prints the folder in which the program looks for Datasheety/ and Help/, as
// the program itself finds it: the document folder test starts a copy of
// this probe through links, as an installed bin/partanex is started.

#include "documents.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << partanex::documents::defaultFolder() << Qt::endl;
    return 0;
}
