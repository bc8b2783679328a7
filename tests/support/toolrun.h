#pragma once

// Runs a command-line command in-process and keeps what it answered.

#include <QString>
#include <QTextStream>

namespace partanex::test {

struct ToolOutput {
    int code = -1;
    QString out;
    QString err;
};

// `command(out, err)` returns the exit code and writes to the two streams.
template <typename Command>
ToolOutput captureOutput(Command &&command)
{
    ToolOutput o;
    QTextStream out(&o.out);
    QTextStream err(&o.err);
    o.code = command(out, err);
    out.flush();
    err.flush();
    return o;
}

} // namespace partanex::test
