/*
 * Builds a Paradox table file row by row through pxlib, then patches its header. paradoxColumns()
 * gives the layout for a category, and writeParadoxTable() takes that or any other list of
 * columns. Each row is laid out in one fixed-size buffer, where a field's place is the sum of the
 * lengths before it, so cells must come in column order. A failing pxlib call or header patch
 * throws std::runtime_error.
 */
#include "paradoxwriter.h"

#include "codepages.h"

extern "C" {
#include <paradox.h>
}

#include <QFile>

#include <cstring>
#include <stdexcept>

namespace partanex::test {

QList<ParadoxColumn> paradoxColumns(const Category &c)
{
    QList<ParadoxColumn> columns;
    for (const Column &col : c.columns) {
        switch (col.kind) {
        case ColumnKind::Number:
            // Numbers take 8 bytes, the size of the double written for them below.
            columns.append({col.name.toLatin1(), pxfNumber, 8});
            break;
        case ColumnKind::Flag:
            columns.append({col.name.toLatin1(), pxfAlpha, 1});
            break;
        case ColumnKind::SubType:
            columns.append({col.name.toLatin1(), pxfAlpha, 10});
            break;
        case ColumnKind::Name:
            columns.append({col.name.toLatin1(), pxfAlpha, 40});
            break;
        case ColumnKind::Description:
            columns.append({col.name.toLatin1(), pxfAlpha, 255});
            break;
        }
    }
    return columns;
}

void writeParadoxTable(const QString &path, const QList<ParadoxColumn> &columns, const QList<QVariantList> &rows,
                       int codePage)
{
    QFile::remove(path);
    pxdoc_t *doc = PX_new();
    if (!doc)
        throw std::runtime_error("PX_new failed");
    // pxlib owns the field descriptions and frees them with the document.
    auto *fields = static_cast<pxfield_t *>(doc->malloc(doc, sizeof(pxfield_t) * columns.size(), "fixture fields"));
    int recordSize = 0;
    for (int i = 0; i < columns.size(); ++i) {
        // The name is copied with the document's allocator, because pxlib frees it along with the
        // field.
        fields[i].px_fname = PX_strdup(doc, columns[i].name.constData());
        fields[i].px_ftype = char(columns[i].type);
        fields[i].px_flen = columns[i].length;
        fields[i].px_fdc = 0;
        recordSize += columns[i].length;
    }
    if (PX_create_file(doc, fields, int(columns.size()), QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("PX_create_file failed");
    QByteArray record(recordSize, '\0');
    for (const QVariantList &row : rows) {
        // Clears the previous row's bytes; a field left at zeros reads as blank, and short text
        // stays zero-padded.
        record.fill('\0');
        int offset = 0;
        for (int i = 0; i < columns.size(); ++i) {
            // A row shorter than the columns yields invalid values here, so its missing cells stay
            // blank.
            const QVariant &v = row.value(i);
            char *at = record.data() + offset;
            // Advanced before the blank check, so that a skipped cell still takes up its width:
            // with lengths 1, 40 and 8 the third field starts at 41 even when the second is null.
            offset += columns[i].length;
            if (!v.isValid() || v.isNull())
                continue;
            if (columns[i].type == pxfAlpha) {
                QByteArray bytes = v.typeId() == QMetaType::QByteArray
                                       ? v.toByteArray()
                                       : codepages::encode(v.toString(), 1250).value();
                // Longer text is cut to the field, as the copy would otherwise run into the next
                // one.
                bytes = bytes.left(columns[i].length);
                std::memcpy(at, bytes.constData(), size_t(bytes.size()));
            } else if (columns[i].type == pxfShort) {
                PX_put_data_short(doc, at, columns[i].length, short(v.toInt()));
            } else if (columns[i].type == pxfLong) {
                PX_put_data_long(doc, at, columns[i].length, v.toInt());
            } else {
                PX_put_data_double(doc, at, columns[i].length, v.toDouble());
            }
        }
        if (PX_put_record(doc, record.data()) < 0)
            throw std::runtime_error("PX_put_record failed");
    }
    PX_close(doc);
    PX_delete(doc);

    // pxlib always declares code page 1252; the data header keeps it at 0x6A.
    QFile file(path);
    // Done after PX_close(), once pxlib has finished with the file; ReadWrite keeps the existing
    // contents.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(0x6A))
        throw std::runtime_error("cannot patch the fixture's code page");
    // Low byte first: 1250 is 0x04E2 and is stored as E2 04.
    const char page[2] = {char(codePage & 0xFF), char((codePage >> 8) & 0xFF)};
    file.write(page, 2);
}

} // namespace partanex::test
