#include "csv.h"

#include <QLocale>

namespace partanex::csv {

namespace {

// Thrown inside the parser when the text ends before the record does and
// more of it may come.
struct NeedMore {
};

class Parser final
{
public:
    Parser(QStringView text, QChar separator, bool atEnd = true, int line = 1)
        : m_text(text), m_separator(separator), m_atEnd(atEnd), m_line(line)
    {
    }

    QList<Record> run()
    {
        QList<Record> records;
        while (std::optional<Record> r = next())
            records.append(std::move(*r));
        return records;
    }

    // The next record, skipping empty lines; nothing at the end of the text.
    // Where the text ends inside a record and more may come, throws NeedMore
    // with the position and line unchanged since the record's start.
    std::optional<Record> next()
    {
        for (;;) {
            if (m_pos >= m_text.size())
                return std::nullopt;
            if (!atLineEnd())
                break;
            skipLineEnd();
        }
        const qsizetype start = m_pos;
        const int startLine = m_line;
        try {
            return record();
        } catch (const NeedMore &) {
            m_pos = start;
            m_line = startLine;
            throw;
        }
    }

    qsizetype position() const { return m_pos; }
    int line() const { return m_line; }

private:
    bool atLineEnd() const
    {
        const QChar c = m_text[m_pos];
        return c == QLatin1Char('\n') || c == QLatin1Char('\r');
    }

    // The text ends here: the end of the file, or of what came so far.
    bool atTextEnd() const
    {
        if (m_pos < m_text.size())
            return false;
        if (!m_atEnd)
            throw NeedMore{};
        return true;
    }

    void skipLineEnd()
    {
        if (m_text[m_pos] == QLatin1Char('\r')) {
            // A CR that ends the piece may be the first half of a CRLF.
            if (m_pos + 1 >= m_text.size() && !m_atEnd)
                throw NeedMore{};
            if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('\n'))
                ++m_pos;
        }
        ++m_pos;
        ++m_line;
    }

    Record record()
    {
        Record r;
        r.line = m_line;
        for (;;) {
            r.fields.append(fieldAt());
            if (atTextEnd())
                return r;
            if (atLineEnd()) {
                skipLineEnd();
                return r;
            }
            ++m_pos;  // the separator
            if (atTextEnd()) {
                r.fields.append(Field{});
                return r;
            }
        }
    }

    Field fieldAt()
    {
        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('"'))
            return quotedField();
        const qsizetype start = m_pos;
        while (!atTextEnd() && m_text[m_pos] != m_separator && !atLineEnd()) {
            if (m_text[m_pos] == QLatin1Char('"'))
                throw SyntaxError{m_line, QStringLiteral("uvozovka uprostřed pole, které v uvozovkách není")};
            ++m_pos;
        }
        return {m_text.sliced(start, m_pos - start).toString(), false};
    }

    Field quotedField()
    {
        const int startLine = m_line;
        ++m_pos;  // the opening quote
        QString text;
        for (;;) {
            if (m_pos >= m_text.size()) {
                if (!m_atEnd)
                    throw NeedMore{};
                throw SyntaxError{startLine, QStringLiteral("uvozovky otevřené na tomto řádku nejsou do konce souboru uzavřeny")};
            }
            const QChar c = m_text[m_pos];
            if (c == QLatin1Char('"')) {
                // A quote that ends the piece may be the first of a doubled one.
                if (m_pos + 1 >= m_text.size() && !m_atEnd)
                    throw NeedMore{};
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('"')) {
                    text.append(c);
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            // Line breaks inside quotes belong to the text; only count them.
            if (c == QLatin1Char('\r') && m_pos + 1 >= m_text.size() && !m_atEnd)
                throw NeedMore{};
            if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !(m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('\n'))))
                ++m_line;
            text.append(c);
            ++m_pos;
        }
        if (!atTextEnd() && m_text[m_pos] != m_separator && !atLineEnd())
            throw SyntaxError{m_line, QStringLiteral("za uzavírací uvozovkou následuje text místo oddělovače „%1“").arg(m_separator)};
        return {text, true};
    }

    QStringView m_text;
    QChar m_separator;
    bool m_atEnd = true;
    qsizetype m_pos = 0;
    int m_line = 1;
};

bool needsQuotes(const QString &text, QChar separator)
{
    if (text.isEmpty())
        return true;
    if (text.front().isSpace() || text.back().isSpace())
        return true;
    for (const QChar c : text) {
        if (c == separator || c == QLatin1Char('"') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    }
    return false;
}

} // namespace

QList<Record> parse(QStringView text, QChar separator)
{
    return Parser(text, separator).run();
}

void RecordReader::feed(QStringView piece)
{
    // What was taken goes before the text grows, so the buffer holds about
    // one piece and the record in progress.
    if (m_pos > 0) {
        m_text.remove(0, m_pos);
        m_pos = 0;
    }
    m_text.append(piece);
}

std::optional<Record> RecordReader::next()
{
    Parser parser(QStringView(m_text).sliced(m_pos), m_separator, m_atEnd, m_line);
    try {
        std::optional<Record> r = parser.next();
        m_pos += parser.position();
        m_line = parser.line();
        return r;
    } catch (const NeedMore &) {
        return std::nullopt;
    }
}

QString field(const QString &text, bool missing, QChar separator)
{
    if (missing)
        return {};
    if (!needsQuotes(text, separator))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString number(double value, const Dialect &dialect)
{
    // The shortest text that reads back as exactly the same double.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (dialect.decimalComma)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

} // namespace partanex::csv
