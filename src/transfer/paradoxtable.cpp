/*
 * Opens a Paradox table held in memory with pxlib and hands out its records and field values. The
 * constructor has readLayout() check the bytes first, opens the same bytes through a memory stream
 * and compares pxlib's view of the header with the checked layout. A record fetched with record()
 * is then taken apart by value(), which finds the field by the layout's offset and length.
 * Failures of pxlib become a FormatError, with its last collected message where the text has room
 * for one.
 */
#include "paradoxtable.h"

// pxlib's header does not declare C linkage itself.
extern "C" {
#include <paradox.h>
}

#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace partanex::paradox {

namespace {

void collectError(pxdoc_t *, int type, const char *message, void *data)
{
    // Warnings are pxlib's chatter about things it copes with.
    if (type == PX_Warning || !data)
        return;
    static_cast<QStringList *>(data)->append(QString::fromLocal8Bit(message));
}

} // namespace

struct Table::Pxlib {
    // PX_new3 is given this list's address, so it has to stay put; the struct lives on the heap
    // behind m_px.
    QStringList errors;
    pxdoc_t *doc = nullptr;
    FILE *stream = nullptr;

    // Runs also when the Table constructor throws, as m_px is complete by then. The document goes
    // before the stream it reads from, and both before m_bytes, which is declared earlier in the
    // class.
    ~Pxlib()
    {
        if (doc) {
            PX_close(doc);
            PX_delete(doc);
        }
        if (stream)
            std::fclose(stream);
    }

    QString lastError() const
    {
        return errors.isEmpty() ? QStringLiteral("neznámá chyba knihovny pxlib") : errors.constLast();
    }
};

Table::Table(QByteArray bytes) : m_bytes(std::move(bytes)), m_px(std::make_unique<Pxlib>())
{
    m_layout = readLayout(m_bytes);

    // pxlib reads the very bytes that were checked, from memory.
    m_px->stream = fmemopen(m_bytes.data(), size_t(m_bytes.size()), "rb");
    if (!m_px->stream)
        throw FormatError{QStringLiteral("soubor nelze předat knihovně pxlib")};
    m_px->doc = PX_new3(collectError, nullptr, nullptr, nullptr, &m_px->errors);
    if (!m_px->doc)
        throw FormatError{QStringLiteral("knihovnu pxlib nelze připravit")};
    if (PX_open_fp(m_px->doc, m_px->stream) < 0) {
        // pxlib frees its block index when building it fails but keeps the
        // pointer, which PX_delete would free a second time.
        m_px->doc->px_indexdata = nullptr;
        m_px->doc->px_indexdatalen = 0;
        throw FormatError{QStringLiteral("pxlib tabulku neotevřela: %1").arg(m_px->lastError())};
    }
    if (PX_get_num_records(m_px->doc) != m_layout.recordCount || PX_get_num_fields(m_px->doc) != m_layout.fields.size()
        || PX_get_recordsize(m_px->doc) != m_layout.recordSize)
        throw FormatError{QStringLiteral("pxlib čte hlavičku jinak, než jak ji ověřil import")};
}

Table::~Table() = default;

QByteArray Table::record(int index)
{
    QByteArray data(m_layout.recordSize, '\0');
    if (!PX_get_record(m_px->doc, index, data.data()))
        throw FormatError{QStringLiteral("záznam %1 nelze přečíst: %2").arg(index + 1).arg(m_px->lastError())};
    return data;
}

QVariant Table::value(const QByteArray &record, int field, bool *supported)
{
    const Field &f = m_layout.fields.at(field);
    char *data = const_cast<char *>(record.constData()) + f.offset;
    if (supported)
        *supported = true;
    switch (f.type) {
    case Alpha: {
        // A text shorter than its field ends at the first NUL: length 8 holding BC547 and three
        // NULs gives the five bytes BC547. Without a NUL the text fills the field.
        const QByteArrayView raw(data, f.length);
        const qsizetype end = raw.indexOf('\0');
        const QByteArrayView text = end < 0 ? raw : raw.first(end);
        return text.isEmpty() ? QVariant() : QVariant(text.toByteArray());
    }
    case Number:
    case Currency: {
        double v = 0;
        // A result of 0 or below brings no value, so the field is given as null.
        return PX_get_data_double(m_px->doc, data, f.length, &v) > 0 ? QVariant(v) : QVariant();
    }
    case Short: {
        short v = 0;
        return PX_get_data_short(m_px->doc, data, f.length, &v) > 0 ? QVariant(double(v)) : QVariant();
    }
    case Long:
    case AutoIncrement: {
        long v = 0;
        return PX_get_data_long(m_px->doc, data, f.length, &v) > 0 ? QVariant(double(v)) : QVariant();
    }
    case Bcd: {
        char *text = nullptr;
        const int found = PX_get_data_bcd(m_px->doc, reinterpret_cast<unsigned char *>(data), f.decimals, &text);
        if (found <= 0 || !text)
            return QVariant();
        // Copied first, since the text goes back to pxlib through the document's own free.
        const QByteArray digits(text);
        m_px->doc->free(m_px->doc, text);
        bool ok = false;
        const double v = digits.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    default:
        if (supported)
            *supported = false;
        return QVariant();
    }
}

} // namespace partanex::paradox
