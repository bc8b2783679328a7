#include "error.h"

#include <new>

namespace partanex {

QString errorMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Programu došla paměť. Akce se neprovedla.");
    } catch (const std::exception &e) {
        // Our own code throws Error only; anything else comes from a library
        // and its text is not Czech: say so, and keep the text for a report.
        return QStringLiteral("Neočekávaná chyba programu: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("Neočekávaná chyba programu.");
    }
}

} // namespace partanex
