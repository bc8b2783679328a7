#pragma once

#include <QString>

#include <exception>

namespace partanex::cataloguetool {

// A failure or refusal of a command, with the Czech message the user reads.
class ToolError final : public std::exception
{
public:
    explicit ToolError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace partanex::cataloguetool
