/*
 * Turns a caught exception into text and shows it in a modal box, the two steps that guarded()
 * takes when a handler throws.
 */
#include "errorguard.h"

#include "storeerror.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace partanex {

void showError(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                    QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    // Engine messages and typed text are shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QString errorMessage(std::exception_ptr error)
{
    try {
        // Rethrowing brings back the exception's type for the catches to sort, so the pointer must
        // not be null. A type that none of the named catches takes gives an empty text.
        std::rethrow_exception(error);
    } catch (const StoreError &e) {
        return e.message();
    } catch (const InputError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

} // namespace partanex
