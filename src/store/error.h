#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace partanex {

// The base of every error the program reports to its user: a Czech message,
// kept also as UTF-8 so that what() reads the same text. The store's, the
// importers', the tool's and the input errors derive from it, and each
// boundary (a window's handler, the tool's main) catches it once.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The message of whatever was thrown: ours as they are; for anything else,
// which only a library throws, a Czech sentence (its what() quoted, whose
// text is not Czech), so that the error box always speaks Czech.
QString errorMessage(std::exception_ptr error);

} // namespace partanex
