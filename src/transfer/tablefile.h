#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>

// Any spreadsheet saved as text, or a distributor's parametric export: a
// table of delimited fields in one of the encodings such files come in. Read
// as a stream, a record at a time, so that a file of any size costs the
// memory of one chunk and one record.
namespace partanex::tablefile {

enum class Encoding { Utf8, Windows1250, Iso88592, Utf16LE, Utf16BE };

struct Format {
    Encoding encoding = Encoding::Utf8;
    bool bom = false;  // the file starts with a byte order mark
    QChar separator = QLatin1Char(',');

    bool operator==(const Format &) const = default;
};

// "UTF-8", "UTF-8 s BOM", "Windows-1250", "ISO-8859-2", "UTF-16"
QString encodingName(Encoding encoding, bool bom = false);
// "čárka", "středník", "tabulátor"
QString separatorName(QChar separator);
// The separators a table may use, in the order they are offered.
QList<QChar> separators();

// What the file's beginning says of its format: a byte order mark, text
// that is valid UTF-8, otherwise the 8-bit code page (Windows-1250 or
// ISO-8859-2) in which it reads more like Czech; and the separator that
// splits the first rows into the same number of fields, the most of them.
// Throws TransferError for a file that cannot be opened, is empty or holds
// binary data.
Format sniff(const QString &path);
// The same from the first bytes of a file; `complete` when they are all of it.
Format sniffBytes(QByteArrayView head, bool complete, const QString &path);

struct Field {
    QString text;
    bool quoted = false;
};

struct Record {
    int row = 0;   // the spreadsheet's row, from 1; a blank line is a row too
    int line = 0;  // the file line on which the record starts, from 1
    QList<Field> fields;  // none for a blank line
};

// No table has a row this long; a file that does is no table (or has a
// quote that is never closed), and reading on would only fill the memory.
inline constexpr qsizetype MaxRecordLength = 1 << 20;

// Reads a file record by record. A record ends at a line break outside
// quotes; inside quotes every character is kept, line breaks and doubled
// quotes ("") included. What a spreadsheet writes loosely is taken as it
// does: a quote inside an unquoted field is a character, text after a closing
// quote joins the field. Refused with TransferError, naming the file and the
// line: a quote never closed, a record longer than MaxRecordLength, control
// characters (binary data), bytes the encoding does not define.
class Reader final
{
public:
    Reader(const QString &path, const Format &format);
    // The same over bytes in memory; `path` names them in messages.
    Reader(const QByteArray &bytes, const QString &path, const Format &format);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // The next record; false at the end of the file.
    bool next(Record &record);
    qint64 bytesRead() const { return m_bytesRead; }
    qint64 size() const { return m_size; }
    const QString &path() const { return m_path; }

private:
    void start();
    bool fill();
    [[noreturn]] void fail(int line, const QString &reason) const;
    void parseFields(QStringView text, QList<Field> &fields) const;

    QString m_path;
    Format m_format;
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<QStringDecoder> m_decoder;
    QString m_text;
    qsizetype m_pos = 0;
    bool m_eof = false;
    bool m_started = false;
    qint64 m_bytesRead = 0;
    qint64 m_size = 0;
    int m_line = 1;
    int m_row = 0;
};

// A table: the header (the first row that is not blank), an optional row of
// units under it ("", "V", "mA", "[MHz]" ...: every filled field a unit),
// and the data rows after them. Blank rows are skipped; a row with another
// number of fields than the header is refused (fields beyond the header's
// that are all empty excepted), since its values cannot be told apart.
class Table final
{
public:
    Table(const QString &path, const Format &format);
    Table(const QByteArray &bytes, const QString &path, const Format &format);

    const QStringList &headers() const { return m_headers; }
    // Per header, the unit its units row gives; empty without one.
    const QStringList &units() const { return m_units; }
    bool hasUnitsRow() const { return m_hasUnitsRow; }

    // The next data row, its fields as many as the header's.
    bool next(Record &record);
    qint64 bytesRead() const { return m_reader.bytesRead(); }
    qint64 size() const { return m_reader.size(); }

private:
    void readHeader();
    bool nextFilled(Record &record);

    Reader m_reader;
    QStringList m_headers;
    QStringList m_units;
    bool m_hasUnitsRow = false;
    bool m_pending = false;
    Record m_pendingRecord;
};

// Whether a field of a units row is a unit: "V", "mA", "[MHz]", "(kΩ)", "-".
bool isUnitText(const QString &text);

} // namespace partanex::tablefile
