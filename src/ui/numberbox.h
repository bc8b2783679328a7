#pragma once

#include <QString>

class QLineEdit;

namespace partanex {

// Makes a box that takes a number say, while the user types, which value it
// will use ("= 2 200 V") or why it cannot use the text, in its tooltip. The
// text itself is never rewritten. `unit` is the column's unit; an empty box
// means "not given" in the dialogs and is no value at all in a filter.
enum class EmptyMeans { NotGiven, Nothing };
void showValueWhileTyping(QLineEdit *box, const QString &unit, EmptyMeans empty);

} // namespace partanex
