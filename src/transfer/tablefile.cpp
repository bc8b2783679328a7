/*
 * Reads delimited text tables: guesses a file's encoding and separator from its start, splits the
 * text into records and fields, and checks them against the header. sniffBytes() yields the Format
 * that a Reader needs. The Reader pulls the device in chunks through fill(), finds the end of a
 * record in next() and leaves the splitting to splitFields(), which the separator guess uses too.
 * Table sits on top: its constructor consumes the header and a units row if there is one, so
 * next() starts at the data. Input that cannot be read as such a table ends in a TransferError
 * that names the file.
 */
#include "tablefile.h"

#include "codepages.h"
#include "numberreader.h"
#include "transfererror.h"
#include "transferfiles.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <limits>

namespace partanex::tablefile {

namespace {

constexpr qint64 ChunkSize = 64 * 1024;
constexpr qint64 SniffSize = 64 * 1024;

int codePageOf(Encoding e)
{
    // Meant for the two single-byte encodings: a Unicode one would get ISO 8859-2 here, so callers
    // sort those out first.
    return e == Encoding::Windows1250 ? 1250 : codepages::Iso88592;
}

// Control characters other than tab and line breaks, C1 controls and the
// replacement character do not occur in a table saved as text.
bool isJunk(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20)
        return u != u'\t' && u != u'\n' && u != u'\r';
    return (u >= 0x7F && u < 0xA0) || u == 0xFFFD;
}

QString junkReason(QChar c)
{
    // The decoder puts U+FFFD where bytes make no character, so it speaks for a wrong encoding
    // rather than for binary data.
    if (c.unicode() == 0xFFFD)
        return QStringLiteral("text není v kódování UTF-8; zvolte kódování, ve kterém byl soubor uložen");
    return QStringLiteral("obsahuje řídicí znak U+%1, takže jde o binární data, ne o tabulku uloženou jako text")
        .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

// Fields of one record, as the reader splits them; shared by the sniffer.
void splitFields(QStringView text, QChar separator, QList<Field> &fields)
{
    // Takes a record without its line break. With a semicolon, a;"b ""c"""; gives a, then b "c"
    // marked as quoted, then an empty field for the trailing separator. Empty text gives no
    // fields, not one empty field, which Table treats as a blank line. A quote opens a quoted
    // field just at the field's start; further in it is plain text.
    fields.clear();
    if (text.isEmpty())
        return;
    qsizetype i = 0;
    for (;;) {
        Field f;
        if (i < text.size() && text[i] == QLatin1Char('"')) {
            f.quoted = true;
            ++i;
            while (i < text.size()) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                        f.text += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                f.text += text[i++];
            }
            // Text after the closing quote joins the field, as spreadsheets read it.
            const qsizetype start = i;
            while (i < text.size() && text[i] != separator)
                ++i;
            f.text += text.sliced(start, i - start);
        } else {
            const qsizetype start = i;
            while (i < text.size() && text[i] != separator)
                ++i;
            f.text = text.sliced(start, i - start).toString();
        }
        fields.append(std::move(f));
        if (i >= text.size())
            return;
        ++i;  // the separator
        if (i >= text.size()) {
            fields.append(Field{});
            return;
        }
    }
}

// The records of a sample, quote-aware; the last one is left out when the
// sample may have cut it.
QList<QStringView> sampleRecords(QStringView text, bool complete)
{
    QList<QStringView> records;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            // A doubled quote flips the state twice and so leaves it as it was.
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            // Skips blank lines as well as the LF of a CR LF, which would otherwise count as an
            // empty record.
            if (i > start)
                records.append(text.sliced(start, i - start));
            start = i + 1;
        }
        if (records.size() >= 50)
            return records;
    }
    if (complete && start < text.size())
        records.append(text.sliced(start));
    return records;
}

QChar sniffSeparator(QStringView text, bool complete)
{
    const QList<QStringView> records = sampleRecords(text, complete);
    // Stays when no candidate splits the first record, as in a table of one column.
    QChar best = QLatin1Char(',');
    qint64 bestScore = -1;
    QList<Field> fields;
    for (const QChar candidate : separators()) {
        if (records.isEmpty())
            break;
        splitFields(records.front(), candidate, fields);
        // The first record sets the width the others are held to; a candidate that does not split
        // it is passed over.
        const qsizetype width = fields.size();
        if (width < 2)
            continue;
        qint64 same = 0;
        for (const QStringView r : records) {
            splitFields(r, candidate, fields);
            if (fields.size() == width)
                ++same;
        }
        // Agreement counts before width: 50 records of 12 fields score 50012, 20 agreeing records
        // of 30 fields 20030. On equal scores the earlier entry of separators() stays.
        const qint64 score = same * 1000 + width;
        if (score > bestScore) {
            bestScore = score;
            best = candidate;
        }
    }
    return best;
}

// How much a text reads like Czech or Slovak: its accented letters, less
// what no such text holds.
qint64 czechScore(const QString &text)
{
    static const QString letters = QStringLiteral("áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽľĺôäŕĽĹÔÄŔ");
    qint64 score = 0;
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            continue;
        // Tells the two code pages apart: byte 0x9A is š in Windows-1250, worth 1, but a control
        // character in ISO 8859-2, worth -2.
        if (letters.contains(c))
            ++score;
        else if (isJunk(c) || c.category() == QChar::Symbol_Other || c.category() == QChar::Punctuation_InitialQuote
                 || c.category() == QChar::Punctuation_FinalQuote)
            score -= 2;
    }
    return score;
}

bool isValidUtf8(QByteArrayView bytes, bool complete)
{
    if (!complete) {
        // A multi-byte character cut by the end of the sample is no error.
        qsizetype cut = 0;
        // Steps back over up to three continuation bytes to the lead byte. A sample ending in E2
        // 82 loses both bytes; a complete last character is left out of the check too, which
        // cannot make valid text invalid.
        while (cut < 3 && cut < bytes.size() && (uchar(bytes[bytes.size() - 1 - cut]) & 0xC0) == 0x80)
            ++cut;
        if (cut < bytes.size() && (uchar(bytes[bytes.size() - 1 - cut]) & 0xC0) == 0xC0)
            bytes = bytes.first(bytes.size() - 1 - cut);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The text itself is not needed, but hasError() reports on what has been decoded.
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

QString decodeSample(QByteArrayView head, const Format &f)
{
    switch (f.encoding) {
    case Encoding::Utf8: {
        QStringDecoder d(QStringDecoder::Utf8);
        return d.decode(head);
    }
    case Encoding::Utf16LE: {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(head);
    }
    case Encoding::Utf16BE: {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(head);
    }
    case Encoding::Windows1250:
    case Encoding::Iso88592:
        break;
    }
    // When the code page cannot decode the sample the text is empty, so sniffBytes() goes on with
    // the comma; Reader::fill() reports the byte when it comes to it.
    return codepages::decode(head, codePageOf(f.encoding)).value_or(QString());
}

} // namespace

QString encodingName(Encoding encoding, bool bom)
{
    switch (encoding) {
    case Encoding::Utf8:
        return bom ? QStringLiteral("UTF-8 s BOM") : QStringLiteral("UTF-8");
    case Encoding::Windows1250:
        return QStringLiteral("Windows-1250");
    case Encoding::Iso88592:
        return QStringLiteral("ISO-8859-2");
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        return QStringLiteral("UTF-16");
    }
    return {};
}

QString separatorName(QChar separator)
{
    switch (separator.unicode()) {
    case u',':
        return QStringLiteral("čárka");
    case u';':
        return QStringLiteral("středník");
    case u'\t':
        return QStringLiteral("tabulátor");
    default:
        return QStringLiteral("„%1“").arg(separator);
    }
}

QList<QChar> separators()
{
    // The order matters to sniffSeparator(), where an earlier entry wins a tie.
    return {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
}

Format sniffBytes(QByteArrayView head, bool complete, const QString &path)
{
    Format f;
    if (head.isEmpty())
        throw TransferError(QStringLiteral("Soubor „%1“ je prázdný.").arg(shownPath(path)));
    // Byte order marks come before the search for NUL bytes, as UTF-16 text has a NUL in each
    // ASCII character.
    if (head.startsWith("\xEF\xBB\xBF")) {
        f.encoding = Encoding::Utf8;
        f.bom = true;
    } else if (head.startsWith("\xFF\xFE")) {
        f.encoding = Encoding::Utf16LE;
        f.bom = true;
    } else if (head.startsWith("\xFE\xFF")) {
        f.encoding = Encoding::Utf16BE;
        f.bom = true;
    } else if (head.contains('\0')) {
        throw TransferError(QStringLiteral("Soubor „%1“ není tabulka uložená jako text: obsahuje nulové bajty "
                                           "(binární data).")
                                .arg(shownPath(path)));
    } else if (!isValidUtf8(head, complete)) {
        const auto cp1250 = codepages::decode(head, 1250);
        const auto latin2 = codepages::decode(head, codepages::Iso88592);
        // A code page that cannot decode the sample gets the lowest score. Equal scores go to
        // Windows-1250.
        const qint64 score1250 = cp1250 ? czechScore(*cp1250) : std::numeric_limits<qint64>::min();
        const qint64 scoreLatin2 = latin2 ? czechScore(*latin2) : std::numeric_limits<qint64>::min();
        f.encoding = scoreLatin2 > score1250 ? Encoding::Iso88592 : Encoding::Windows1250;
    }
    QString text = decodeSample(head, f);
    // Left in, the mark would hide a quote at the start of the first field from splitFields().
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A sample cut in the middle of a character may end in a replacement.
        const QChar c = text[i];
        if (isJunk(c) && !(c.unicode() == 0xFFFD && !complete && i + 1 == text.size()))
            throw TransferError(QStringLiteral("Soubor „%1“ nelze číst jako tabulku: %2.").arg(shownPath(path), junkReason(c)));
    }
    f.separator = sniffSeparator(text, complete);
    return f;
}

Format sniff(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("Soubor „%1“ nelze otevřít: %2").arg(shownPath(path), file.errorString()));
    const QByteArray head = file.read(SniffSize);
    return sniffBytes(head, file.atEnd(), path);
}

Reader::Reader(const QString &path, const Format &format)
    : m_path(path), m_format(format), m_device(std::make_unique<QFile>(path))
{
    if (!m_device->open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("Soubor „%1“ nelze otevřít: %2").arg(shownPath(path), m_device->errorString()));
    start();
}

Reader::Reader(const QByteArray &bytes, const QString &path, const Format &format)
    : m_path(path), m_format(format), m_device(std::make_unique<QBuffer>())
{
    auto *buffer = static_cast<QBuffer *>(m_device.get());
    // Set before opening, as QBuffer ignores new data while it is open.
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    start();
}

void Reader::start()
{
    m_size = m_device->size();
    // m_decoder stays empty for the two code pages, and fill() goes by that. The Unicode decoders
    // keep state between chunks, so a character split at a chunk's end is put together with the
    // next one.
    switch (m_format.encoding) {
    case Encoding::Utf8:
        m_decoder = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
        break;
    case Encoding::Utf16LE:
        m_decoder = std::make_unique<QStringDecoder>(QStringDecoder::Utf16LE);
        break;
    case Encoding::Utf16BE:
        m_decoder = std::make_unique<QStringDecoder>(QStringDecoder::Utf16BE);
        break;
    case Encoding::Windows1250:
    case Encoding::Iso88592:
        break;
    }
}

Reader::~Reader() = default;

void Reader::fail(int line, const QString &reason) const
{
    throw TransferError(QStringLiteral("Soubor „%1“, řádek souboru %2: %3.").arg(shownPath(m_path)).arg(line).arg(reason));
}

// Appends the next chunk to m_text and returns false once the device is exhausted. Text before
// m_pos is thrown away and m_pos becomes 0, so a position kept across the call must be relative to
// m_pos, as next() does with its offset.
bool Reader::fill()
{
    if (m_eof)
        return false;
    const QByteArray bytes = m_device->read(ChunkSize);
    if (bytes.isEmpty()) {
        if (!m_device->atEnd())
            fail(m_line, QStringLiteral("soubor nelze dočíst: %1").arg(m_device->errorString()));
        m_eof = true;
        if (m_decoder && m_decoder->hasError())
            fail(m_line, junkReason(QChar(0xFFFD)));
        return false;
    }
    m_bytesRead += bytes.size();
    QString text;
    if (m_decoder) {
        text = m_decoder->decode(bytes);
    } else {
        qsizetype bad = 0;
        const auto decoded = codepages::decode(bytes, codePageOf(m_format.encoding), &bad);
        if (!decoded)
            fail(m_line, QStringLiteral("bajt 0x%1 nemá v kódování %2 žádný znak; zvolte jiné kódování")
                             .arg(uchar(bytes[bad]), 2, 16, QLatin1Char('0'))
                             .arg(encodingName(m_format.encoding)));
        text = *decoded;
    }
    // Done for the first chunk; a U+FEFF further on stays in the text.
    if (!m_started) {
        m_started = true;
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
    }
    // What the records before took is dropped before more is added.
    m_text.remove(0, m_pos);
    m_pos = 0;
    m_text += text;
    return true;
}

void Reader::parseFields(QStringView text, QList<Field> &fields) const
{
    splitFields(text, m_format.separator, fields);
}

bool Reader::next(Record &record)
{
    const int startLine = m_line;
    qsizetype scan = m_pos;
    bool quoted = false;
    int line = m_line;
    qsizetype end = -1;       // where the record's text ends
    qsizetype breakLength = 0;
    for (;;) {
        // One character of lookahead, for "" and CR LF.
        if (scan + 1 >= m_text.size() && !m_eof) {
            const qsizetype offset = scan - m_pos;
            if (fill()) {
                scan = m_pos + offset;
                continue;
            }
        }
        // Stops an unclosed quote from pulling the whole rest of a large file into memory.
        if (scan - m_pos > MaxRecordLength)
            fail(startLine, quoted ? QStringLiteral("pole v uvozovkách začínající na tomto řádku je delší než 1 MB; "
                                                    "nejsou uvozovky neuzavřené?")
                                   : QStringLiteral("řádek je delší než 1 MB, takový soubor není tabulka"));
        if (scan >= m_text.size())
            break;
        const QChar c = m_text[scan];
        if (isJunk(c))
            fail(line, junkReason(c));
        if (c == QLatin1Char('"')) {
            // A doubled quote inside quotes is stepped over as a pair and leaves the state alone.
            if (quoted && scan + 1 < m_text.size() && m_text[scan + 1] == QLatin1Char('"'))
                ++scan;
            else
                quoted = !quoted;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF counts as one line whether it ends the record or lies inside quotes.
            const bool pair = c == QLatin1Char('\r') && scan + 1 < m_text.size() && m_text[scan + 1] == QLatin1Char('\n');
            ++line;
            if (!quoted) {
                end = scan;
                breakLength = pair ? 2 : 1;
                break;
            }
            if (pair)
                ++scan;
        }
        ++scan;
    }
    if (quoted)
        fail(startLine, QStringLiteral("uvozovky otevřené na tomto řádku nejsou do konce souboru uzavřeny"));
    // No line break before the end of the file: what remains is the last record.
    if (end < 0) {
        end = scan;
        if (end == m_pos)
            return false;  // nothing after the last line break
    }
    record.row = ++m_row;
    record.line = startLine;
    parseFields(QStringView(m_text).sliced(m_pos, end - m_pos), record.fields);
    m_pos = end + breakLength;
    m_line = line;
    return true;
}

bool isUnitText(const QString &text)
{
    static const QStringList columnUnits{QStringLiteral("V"),   QStringLiteral("A"),  QStringLiteral("W"),
                                         QStringLiteral("MHz"), QStringLiteral("Ohm"), QStringLiteral("dB"),
                                         QStringLiteral("V/us"), QStringLiteral("-")};
    return std::any_of(columnUnits.cbegin(), columnUnits.cend(),
                       [&](const QString &unit) { return unitFits(text, unit); });
}

Table::Table(const QString &path, const Format &format) : m_reader(path, format)
{
    readHeader();
}

Table::Table(const QByteArray &bytes, const QString &path, const Format &format) : m_reader(bytes, path, format)
{
    readHeader();
}

// Reads one record past the header to see whether it names units. If it does, it is consumed;
// otherwise it waits in m_pending for next(), so the first data row is not lost.
void Table::readHeader()
{
    const QString &path = m_reader.path();
    Record header;
    if (!nextFilled(header))
        throw TransferError(QStringLiteral("Soubor „%1“ je prázdný: chybí záhlaví se jmény sloupců.").arg(shownPath(path)));
    for (qsizetype i = 0; i < header.fields.size(); ++i) {
        const QString name = header.fields[i].text.simplified();
        m_headers.append(name.isEmpty() ? QStringLiteral("(sloupec %1)").arg(i + 1) : name);
    }
    m_units = QStringList(m_headers.size(), QString());
    Record second;
    if (!nextFilled(second))
        return;
    // Units need at least one filled cell, none that is something else, and no more cells than the
    // header, which also keeps the index into m_units in range.
    bool units = second.fields.size() <= m_headers.size();
    bool any = false;
    for (const Field &f : std::as_const(second.fields)) {
        const QString t = f.text.trimmed();
        if (t.isEmpty())
            continue;
        any = true;
        if (!isUnitText(t))
            units = false;
    }
    if (units && any) {
        m_hasUnitsRow = true;
        for (qsizetype i = 0; i < second.fields.size(); ++i)
            m_units[i] = second.fields[i].text.trimmed();
        return;
    }
    m_pending = true;
    m_pendingRecord = std::move(second);
}

bool Table::nextFilled(Record &record)
{
    // A line without fields counts as blank, as all_of holds for an empty list; a quoted empty
    // field makes a row. Skipped lines still advance the row number.
    while (m_reader.next(record)) {
        const bool blank = std::all_of(record.fields.cbegin(), record.fields.cend(),
                                       [](const Field &f) { return f.text.trimmed().isEmpty() && !f.quoted; });
        if (!blank)
            return true;
    }
    return false;
}

bool Table::next(Record &record)
{
    if (m_pending) {
        m_pending = false;
        record = std::move(m_pendingRecord);
    } else if (!nextFilled(record)) {
        return false;
    }
    const qsizetype width = m_headers.size();
    if (record.fields.size() > width) {
        // Surplus empty cells are cut: with two headers, a;b;; has four fields and is reduced to a
        // and b. A surplus cell with text leaves the width wrong and the row is refused below, as
        // is a row with too few fields.
        const bool emptyBeyond = std::all_of(record.fields.cbegin() + width, record.fields.cend(),
                                             [](const Field &f) { return f.text.trimmed().isEmpty(); });
        if (emptyBeyond)
            record.fields.resize(width);
    }
    if (record.fields.size() != width)
        throw TransferError(QStringLiteral("Soubor „%1“, řádek %2: má %3 polí, ale záhlaví %4. Řádek s jiným počtem "
                                           "polí nelze přiřadit sloupcům; opravte soubor, nebo zvolte jiný oddělovač.")
                                .arg(shownPath(m_reader.path()))
                                .arg(record.row)
                                .arg(record.fields.size())
                                .arg(width));
    return true;
}

} // namespace partanex::tablefile
