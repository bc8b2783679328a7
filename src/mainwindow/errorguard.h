#pragma once

#include "error.h"

#include <QString>

class QWidget;

namespace partanex {

// Text the user typed that cannot be used (a bound that is no number, ...).
class InputError final : public Error
{
public:
    using Error::Error;
};

// The application's error box: stop icon, OK, captioned with the
// application's title.
void showError(QWidget *parent, const QString &message);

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
