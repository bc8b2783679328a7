#pragma once

#include "error.h"

#include <QString>

class QWidget;

namespace partanex {

// Text the user typed that cannot be used (a bound that is no number, ...).
// A filter bound that is no number ends "Třídit" through the guard below, in
// the error box, as any other failure of a main-window handler does (the
// memo already cleared, the list kept). In a dialog the same kind of mistake
// is one more refusal of the form's input, so the dialog shows it in its
// plain refusal box, beside its other refusals, and keeps the dialog open.
class InputError final : public Error
{
public:
    using Error::Error;
};

// The application's error box: stop icon, OK, captioned with the
// application's title.
void showError(QWidget *parent, const QString &message);

// The plain box of a refused input: no icon, an OK button.
void showRefusal(QWidget *parent, const QString &message);

// An information box: something the user asked for is not there (a missing
// datasheet), nothing went wrong. An OK button.
void showInformation(QWidget *parent, const QString &message);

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
