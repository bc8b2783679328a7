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
    // What went wrong, where a caller can do better than show the message:
    // a statement refused because a row with the same unique value (a
    // component name) is already in the table.
    enum class Kind { Other, UniqueViolation };

    explicit StoreError(QString message, Kind kind = Kind::Other)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_kind(kind)
    {
    }
    const QString &message() const { return m_message; }
    Kind kind() const { return m_kind; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    Kind m_kind;
};

} // namespace partanex
