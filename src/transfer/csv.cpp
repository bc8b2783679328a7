#include "csv.h"

#include <QLocale>

namespace partanex::csv {

namespace {

class Parser final
{
public:
    Parser(QStringView text, QChar separator) : m_text(text), m_separator(separator) {}

    QList<Record> run()
    {
        QList<Record> records;
        while (m_pos < m_text.size()) {
            if (atLineEnd()) {
                skipLineEnd();
                continue;
            }
            records.append(record());
        }
        return records;
    }

private:
    bool atLineEnd() const
    {
        const QChar c = m_text[m_pos];
        return c == QLatin1Char('\n') || c == QLatin1Char('\r');
    }

    void skipLineEnd()
    {
        if (m_text[m_pos] == QLatin1Char('\r') && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('\n'))
            ++m_pos;
        ++m_pos;
        ++m_line;
    }

    Record record()
    {
        Record r;
        r.line = m_line;
        for (;;) {
            r.fields.append(fieldAt());
            if (m_pos >= m_text.size())
                return r;
            if (atLineEnd()) {
                skipLineEnd();
                return r;
            }
            ++m_pos;  // the separator
            if (m_pos >= m_text.size()) {
                r.fields.append(Field{});
                return r;
            }
        }
    }

    Field fieldAt()
    {
        if (m_text[m_pos] == QLatin1Char('"'))
            return quotedField();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != m_separator && !atLineEnd()) {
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
            if (m_pos >= m_text.size())
                throw SyntaxError{startLine, QStringLiteral("uvozovky otevřené na tomto řádku nejsou do konce souboru uzavřeny")};
            const QChar c = m_text[m_pos];
            if (c == QLatin1Char('"')) {
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('"')) {
                    text.append(c);
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            // Line breaks inside quotes belong to the text; only count them.
            if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !(m_pos + 1 < m_text.size() && m_text[m_pos + 1] == QLatin1Char('\n'))))
                ++m_line;
            text.append(c);
            ++m_pos;
        }
        if (m_pos < m_text.size() && m_text[m_pos] != m_separator && !atLineEnd())
            throw SyntaxError{m_line, QStringLiteral("za uzavírací uvozovkou následuje text místo oddělovače „%1“").arg(m_separator)};
        return {text, true};
    }

    QStringView m_text;
    QChar m_separator;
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
