#include "aliases.h"
#include "catalogue.h"
#include "errorguard.h"
#include "windows.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    partanex::setUpApplication(app);
    try {
        partanex::Catalogue catalogue(partanex::AliasConfig::load());
        std::unique_ptr<partanex::Windows> windows;
        if (const int failed = partanex::startUp(catalogue, windows))
            return failed;
        return app.exec();
    } catch (...) {
        partanex::showError(nullptr, partanex::errorMessage(std::current_exception()));
        return 1;
    }
}
