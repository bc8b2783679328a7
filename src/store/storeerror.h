#pragma once

#include <QString>

#include <exception>

namespace partanex {

// The one error the store raises: the engine's message, prefixed with the
// alias and table it concerns. Handlers do not catch it; the window's error
// guard shows it.
class StoreError final : public std::exception
{
public:
    explicit StoreError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace partanex
