#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace partanex {

// A file that cannot be read as a whole (not a Paradox table, a corrupt file,
// a missing column, a CSV with a wrong header...). The message is Czech and
// names the file, and where it can, the row and the column. Nothing has been
// written when it is raised.
class TransferError final : public std::exception
{
public:
    explicit TransferError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace partanex
