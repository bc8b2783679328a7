#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace partanex {

// Text the user typed that cannot be used (a bound that is no number, ...).
class InputError final : public std::exception
{
public:
    explicit InputError(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return "input error"; }

private:
    QString m_message;
};

// The application's error box: stop icon, OK, captioned with the
// application's title.
void showError(QWidget *parent, const QString &message);

// The message of whatever a handler threw; empty text for an error that
// carries none.
QString errorMessage(std::exception_ptr error);

// Every handler runs inside this guard: an error ends the handler at the
// failing step, is shown in the error box, and the program goes on. Steps
// already done stay done.
template <typename Handler>
void guarded(QWidget *parent, Handler &&handler)
{
    try {
        handler();
    } catch (...) {
        showError(parent, errorMessage(std::current_exception()));
    }
}

} // namespace partanex
