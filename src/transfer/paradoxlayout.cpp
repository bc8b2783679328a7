#include "paradoxlayout.h"

#include <QSet>

namespace partanex::paradox {

namespace {

constexpr int CommonHeaderSize = 0x58;
constexpr int DataHeaderSize = 0x20;
constexpr int BlockHeaderSize = 6;

[[noreturn]] void fail(const QString &reason)
{
    throw FormatError{reason};
}

class LittleEndian final
{
public:
    explicit LittleEndian(QByteArrayView data) : m_data(data) {}

    qsizetype size() const { return m_data.size(); }
    int u8(qsizetype at) const
    {
        need(at, 1);
        return static_cast<unsigned char>(m_data[at]);
    }
    int u16(qsizetype at) const { return u8(at) | (u8(at + 1) << 8); }
    int s16(qsizetype at) const { return static_cast<qint16>(static_cast<quint16>(u16(at))); }
    quint32 u32(qsizetype at) const { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); }
    void need(qsizetype at, qsizetype count) const
    {
        if (at < 0 || count < 0 || at + count > m_data.size())
            fail(QStringLiteral("soubor je zkrácený (hlavička sahá za jeho konec)"));
    }
    QByteArrayView view() const { return m_data; }

private:
    QByteArrayView m_data;
};

// The fixed length a type occupies in a record, or 0 when it is given by the
// field description.
int fixedLength(int type)
{
    switch (type) {
    case Date: case Long: case Time: case AutoIncrement: return 4;
    case Short: return 2;
    case Currency: case Number: case Timestamp: return 8;
    case Logical: return 1;
    case Bcd: return 17;
    default: return 0;
    }
}

bool knownType(int type)
{
    switch (type) {
    case Alpha: case Date: case Short: case Long: case Currency: case Number: case Logical: case Memo:
    case Blob: case FormattedMemo: case Ole: case Graphic: case Time: case Timestamp: case AutoIncrement:
    case Bcd: case Bytes:
        return true;
    default:
        return false;
    }
}

} // namespace

QString typeName(int type)
{
    switch (type) {
    case Alpha: return QStringLiteral("text (A)");
    case Date: return QStringLiteral("datum (D)");
    case Short: return QStringLiteral("krátké celé číslo (S)");
    case Long: return QStringLiteral("celé číslo (I)");
    case Currency: return QStringLiteral("měna ($)");
    case Number: return QStringLiteral("číslo (N)");
    case Logical: return QStringLiteral("logická hodnota (L)");
    case Memo: return QStringLiteral("memo (M)");
    case Blob: return QStringLiteral("binární objekt (B)");
    case FormattedMemo: return QStringLiteral("formátované memo (F)");
    case Ole: return QStringLiteral("OLE (O)");
    case Graphic: return QStringLiteral("obrázek (G)");
    case Time: return QStringLiteral("čas (T)");
    case Timestamp: return QStringLiteral("časové razítko (@)");
    case AutoIncrement: return QStringLiteral("automatický čítač (+)");
    case Bcd: return QStringLiteral("BCD (#)");
    case Bytes: return QStringLiteral("bajty (Y)");
    default: return QStringLiteral("neznámý typ 0x%1").arg(type, 2, 16, QLatin1Char('0'));
    }
}

Layout readLayout(QByteArrayView file)
{
    const LittleEndian b(file);
    if (b.size() < CommonHeaderSize)
        fail(QStringLiteral("soubor je příliš krátký na tabulku Paradoxu (%1 bajtů)").arg(b.size()));

    Layout layout;
    layout.recordSize = b.u16(0x00);
    layout.headerSize = b.u16(0x02);
    const int fileType = b.u8(0x04);
    const int maxTableSize = b.u8(0x05);
    const quint32 recordCount = b.u32(0x06);
    const int fileBlocks = b.u16(0x0C);
    const int firstBlock = b.u16(0x0E);
    const int lastBlock = b.u16(0x10);
    const int fieldCount = b.s16(0x21);
    quint32 encryption = b.u32(0x25);
    layout.versionId = b.u8(0x39);

    // Only data tables (keyed or not) hold rows; .PX and .Xnn files do not.
    if (fileType != 0 && fileType != 2)
        fail(QStringLiteral("nejde o datovou tabulku Paradoxu (typ souboru %1)").arg(fileType));
    if (layout.versionId < 3 || layout.versionId > 12)
        fail(QStringLiteral("neznámá verze formátu (0x%1)").arg(layout.versionId, 2, 16, QLatin1Char('0')));
    if (maxTableSize < 1 || maxTableSize > 32)
        fail(QStringLiteral("neplatná velikost bloku (%1 KB)").arg(maxTableSize));
    layout.blockSize = maxTableSize * 0x400;
    if (fieldCount < 1 || fieldCount > 255)
        fail(QStringLiteral("neplatný počet sloupců (%1)").arg(fieldCount));
    if (layout.recordSize < 1 || layout.recordSize > layout.blockSize - BlockHeaderSize)
        fail(QStringLiteral("neplatná délka záznamu (%1 bajtů)").arg(layout.recordSize));
    if (layout.headerSize < CommonHeaderSize || layout.headerSize > b.size())
        fail(QStringLiteral("neplatná délka hlavičky (%1 bajtů, soubor má %2)").arg(layout.headerSize).arg(b.size()));

    // Paradox 4 and later put a data header, with the code page, after the
    // common header.
    const bool hasDataHeader = layout.versionId >= 5;
    qsizetype at = CommonHeaderSize;
    if (hasDataHeader) {
        b.need(at, DataHeaderSize);
        layout.codePage = b.u16(0x6A);
        if (encryption == 0xFF00FF00u)
            encryption = b.u32(0x5C);
        at += DataHeaderSize;
    }
    if (encryption != 0)
        fail(QStringLiteral("tabulka je zašifrovaná heslem; odšifrujte ji v Paradoxu a import opakujte"));

    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        Field f;
        f.type = b.u8(at);
        const int size = b.u8(at + 1);
        at += 2;
        if (!knownType(f.type))
            fail(QStringLiteral("sloupec %1 má neznámý typ 0x%2").arg(i + 1).arg(f.type, 2, 16, QLatin1Char('0')));
        if (f.type == Bcd) {
            f.length = 17;
            f.decimals = size;
            if (size > 32)
                fail(QStringLiteral("sloupec %1 typu BCD má neplatný počet desetinných míst (%2)").arg(i + 1).arg(size));
        } else {
            f.length = size;
            const int fixed = fixedLength(f.type);
            if (size < 1 || (fixed != 0 && size != fixed))
                fail(QStringLiteral("sloupec %1 (%2) má neplatnou délku %3").arg(i + 1).arg(typeName(f.type)).arg(size));
        }
        f.offset = offset;
        offset += f.length;
        layout.fields.append(f);
    }
    if (offset != layout.recordSize)
        fail(QStringLiteral("délka záznamu (%1 bajtů) nesouhlasí se součtem délek sloupců (%2 bajtů)")
                 .arg(layout.recordSize)
                 .arg(offset));

    // The table name pointer, then one field name pointer per field, then the
    // table name in a fixed slot, then the field names one after another.
    at += 4 + 4 * qsizetype(fieldCount);
    const int tableNameSlot = layout.versionId >= 12 ? 261 : 79;
    b.need(at, tableNameSlot);
    if (!QByteArrayView(file.data() + at, tableNameSlot).contains('\0'))
        fail(QStringLiteral("jméno tabulky v hlavičce není ukončeno"));
    at += tableNameSlot;
    for (Field &f : layout.fields) {
        const qsizetype end = file.indexOf('\0', at);
        if (end < 0 || end >= layout.headerSize)
            fail(QStringLiteral("jména sloupců přesahují hlavičku"));
        f.name = file.sliced(at, end - at).toByteArray();
        at = end + 1;
    }
    if (at > layout.headerSize)
        fail(QStringLiteral("popis sloupců přesahuje hlavičku"));

    // Walk the chain of data blocks as a reader does, and require that it is
    // sound: each block inside the file, none visited twice, as many blocks as
    // the header counts, and as many records as it promises.
    const qsizetype blocksInFile = (b.size() - layout.headerSize) / layout.blockSize;
    const int recordsPerBlock = (layout.blockSize - BlockHeaderSize) / layout.recordSize;
    QSet<int> visited;
    qint64 records = 0;
    int block = firstBlock;
    int previous = 0;
    if (fileBlocks == 0 && (firstBlock != 0 || lastBlock != 0))
        fail(QStringLiteral("hlavička odkazuje na datové bloky, které tabulka nemá"));
    for (int count = 0; count < fileBlocks; ++count) {
        if (block < 1 || block > blocksInFile)
            fail(QStringLiteral("datový blok %1 leží mimo soubor (soubor je zkrácený nebo poškozený)").arg(block));
        if (visited.contains(block))
            fail(QStringLiteral("řetěz datových bloků se zacyklil v bloku %1").arg(block));
        visited.insert(block);
        const qsizetype start = layout.headerSize + qsizetype(block - 1) * layout.blockSize;
        const int next = b.u16(start);
        if (b.u16(start + 2) != previous)
            fail(QStringLiteral("datový blok %1 neodkazuje zpět na blok %2").arg(block).arg(previous));
        if (count == fileBlocks - 1 && block != lastBlock)
            fail(QStringLiteral("poslední datový blok je %1, hlavička udává %2").arg(block).arg(lastBlock));
        const int addDataSize = b.s16(start + 4);
        int inBlock = 0;
        if (addDataSize >= 0) {
            if (addDataSize % layout.recordSize != 0)
                fail(QStringLiteral("datový blok %1 má neplatnou délku dat").arg(block));
            inBlock = addDataSize / layout.recordSize + 1;
        } else if (addDataSize != -layout.recordSize) {
            fail(QStringLiteral("datový blok %1 má neplatnou délku dat").arg(block));
        }
        if (inBlock > recordsPerBlock)
            fail(QStringLiteral("datový blok %1 udává víc záznamů, než se do něj vejde").arg(block));
        records += inBlock;
        previous = block;
        block = next;
    }
    if (fileBlocks > 0 && block != 0)
        fail(QStringLiteral("řetěz datových bloků pokračuje za poslední blok"));
    if (records != qint64(recordCount) || recordCount > quint32(INT_MAX))
        fail(QStringLiteral("hlavička udává %1 záznamů, datové bloky jich obsahují %2").arg(recordCount).arg(records));
    layout.recordCount = int(recordCount);
    return layout;
}

} // namespace partanex::paradox
