#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace partanex::paradox {

// Field types of a Paradox table as stored in its header.
enum FieldType : int {
    Alpha = 0x01, Date = 0x02, Short = 0x03, Long = 0x04, Currency = 0x05, Number = 0x06,
    Logical = 0x09, Memo = 0x0C, Blob = 0x0D, FormattedMemo = 0x0E, Ole = 0x0F, Graphic = 0x10,
    Time = 0x14, Timestamp = 0x15, AutoIncrement = 0x16, Bcd = 0x17, Bytes = 0x18
};

struct Field {
    QByteArray name;     // as stored, in the table's code page
    int type = 0;
    int length = 0;      // bytes in the record
    int offset = 0;      // from the start of the record
    int decimals = 0;    // BCD only
};

// Where the blocks of a table are and what they hold, read from the file's
// own header and checked against the file before any library sees it.
struct Layout {
    int versionId = 0;
    int recordSize = 0;
    int headerSize = 0;
    int blockSize = 0;
    int codePage = 0;        // 0 when the file does not say (Paradox 3.x)
    int recordCount = 0;
    QList<Field> fields;
};

// The reason, in Czech, why bytes are not a readable Paradox table.
struct FormatError {
    QString reason;
};

// Checks everything a reader relies on: the header's sizes, the field
// descriptions and names lying inside the header, the record size being the
// sum of the field lengths, every data block of the chain lying inside the
// file, the chain visiting each block once, and the blocks holding exactly
// the number of records the header gives. Throws FormatError.
Layout readLayout(QByteArrayView file);

QString typeName(int type);

} // namespace partanex::paradox
