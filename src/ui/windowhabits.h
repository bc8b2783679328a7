#pragma once

class QWidget;

namespace partanex {

// What every window beyond the original does as desktop windows do: Esc and
// Ctrl+W close it.
void closeWithEscapeAndCtrlW(QWidget *window);

} // namespace partanex
