#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace partanex::csv {

// How a CSV file is written and read. The standard form is RFC 4180 in UTF-8;
// the Czech spreadsheet form is what a Czech Excel opens and saves: semicolons,
// a decimal comma and the Windows-1250 code page.
struct Dialect {
    QChar separator = QLatin1Char(',');
    bool decimalComma = false;
    int codePage = 0;  // 0: UTF-8

    static Dialect standard() { return {}; }
    static Dialect czech() { return {QLatin1Char(';'), true, 1250}; }
};

struct Field {
    QString text;
    bool quoted = false;  // an unquoted empty field is a missing value
};

struct Record {
    int line = 0;  // the file line on which the record starts, from 1
    QList<Field> fields;
};

// A file whose structure is broken (unbalanced quotes, text after a closing
// quote, a quote inside an unquoted field). `line` is a file line, from 1.
struct SyntaxError {
    int line = 0;
    QString reason;
};

// Splits text into records and fields. Records end with CRLF, LF or CR outside
// quotes; lines with no characters at all are skipped; inside quotes every
// character is kept as it is, line breaks included. Throws SyntaxError.
QList<Record> parse(QStringView text, QChar separator);

// The same, a record at a time from text that comes in pieces, so that a
// file is never held whole: feed() the pieces in order, finish() after the
// last, and take the records as they complete.
class RecordReader final
{
public:
    explicit RecordReader(QChar separator) : m_separator(separator) {}
    void feed(QStringView piece);
    void finish() { m_atEnd = true; }
    // The next complete record, or nothing until more text comes (or, after
    // finish(), at the end). Throws SyntaxError.
    std::optional<Record> next();

private:
    QChar m_separator;
    QString m_text;      // what is fed and not yet taken
    qsizetype m_pos = 0;
    int m_line = 1;      // the line m_pos stands on
    bool m_atEnd = false;
};

// One field as written: a missing value is an empty unquoted field, an empty
// text is "" and a text that holds the separator, a quote, a line break or
// leading or trailing white space is quoted, so that it reads back unchanged.
QString field(const QString &text, bool missing, QChar separator);
QString number(double value, const Dialect &dialect);

} // namespace partanex::csv
