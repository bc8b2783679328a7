/*
 * Reads the structure of a Paradox table from its raw bytes and checks it, without touching field
 * values. readLayout() runs one LayoutReader, whose steps share a position in the header and the
 * counts taken from its start, so their order is fixed: version and counts, the optional data
 * header, field types, names and last the block chain. Numbers are read through LittleEndian,
 * which holds each read to the end of the file. The first fault throws FormatError through fail(),
 * so a Layout is returned only when every check has passed.
 */
#include "paradoxlayout.h"

#include <QSet>

namespace partanex::paradox {

namespace {

// The field descriptions start at 0x58 in versions below 5 and at 0x58 + 0x20 = 0x78 from 5 on.
constexpr int CommonHeaderSize = 0x58;
constexpr int DataHeaderSize = 0x20;
// Three 16-bit values: the next block, the previous block and the data size.
constexpr int BlockHeaderSize = 6;

[[noreturn]] void fail(const QString &reason)
{
    throw FormatError{reason};
}

// Bounds-checked reading of little-endian numbers. It only views the bytes, which must stay alive
// while it is used.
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
    // The bytes E2 FF give 0xFFE2, which becomes -30.
    int s16(qsizetype at) const { return static_cast<qint16>(static_cast<quint16>(u16(at))); }
    // The high half is widened before the shift, since as an int it could be shifted into the sign
    // bit.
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

// A type added here also needs its wording in typeName() and, if its length is fixed, an entry in
// fixedLength().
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

// Reads the layout piece by piece, in the order the file holds it; each
// piece is checked before the next one relies on it.
class LayoutReader final
{
public:
    // One reader serves one read(): fields are appended to m_layout, so a second call would add
    // them again.
    explicit LayoutReader(QByteArrayView file) : m_file(file), m_b(file) {}

    Layout read()
    {
        readCommonHeader();
        readDataHeader();
        readFieldDescriptions();
        readNames();
        walkBlockChain();
        return m_layout;
    }

private:
    // Sizes, file type, version and counts, each within what a reader copes with.
    void readCommonHeader()
    {
        // Covers all the fixed offsets read below, the highest of which is 0x39.
        if (m_b.size() < CommonHeaderSize)
            fail(QStringLiteral("soubor je příliš krátký na tabulku Paradoxu (%1 bajtů)").arg(m_b.size()));
        m_layout.recordSize = m_b.u16(0x00);
        m_layout.headerSize = m_b.u16(0x02);
        const int fileType = m_b.u8(0x04);
        const int maxTableSize = m_b.u8(0x05);
        m_recordCount = m_b.u32(0x06);
        m_fileBlocks = m_b.u16(0x0C);
        m_firstBlock = m_b.u16(0x0E);
        m_lastBlock = m_b.u16(0x10);
        // Signed, so a stored count from 0x8000 up turns negative and fails the range check below.
        m_fieldCount = m_b.s16(0x21);
        m_encryption = m_b.u32(0x25);
        m_layout.versionId = m_b.u8(0x39);

        // Only data tables (keyed or not) hold rows; .PX and .Xnn files do not.
        if (fileType != 0 && fileType != 2)
            fail(QStringLiteral("nejde o datovou tabulku Paradoxu (typ souboru %1)").arg(fileType));
        if (m_layout.versionId < 3 || m_layout.versionId > 12)
            fail(QStringLiteral("neznámá verze formátu (0x%1)").arg(m_layout.versionId, 2, 16, QLatin1Char('0')));
        if (maxTableSize < 1 || maxTableSize > 32)
            fail(QStringLiteral("neplatná velikost bloku (%1 KB)").arg(maxTableSize));
        // The header gives the size in KB: 4 becomes 4096 bytes.
        m_layout.blockSize = maxTableSize * 0x400;
        if (m_fieldCount < 1 || m_fieldCount > 255)
            fail(QStringLiteral("neplatný počet sloupců (%1)").arg(m_fieldCount));
        // At least one record must fit beside the block header, so 1 KB blocks allow up to 1024 -
        // 6 = 1018 bytes. The lower bound keeps recordsInBlock() from dividing by zero.
        if (m_layout.recordSize < 1 || m_layout.recordSize > m_layout.blockSize - BlockHeaderSize)
            fail(QStringLiteral("neplatná délka záznamu (%1 bajtů)").arg(m_layout.recordSize));
        // The upper bound keeps the space left for blocks from going negative in walkBlockChain().
        if (m_layout.headerSize < CommonHeaderSize || m_layout.headerSize > m_b.size())
            fail(QStringLiteral("neplatná délka hlavičky (%1 bajtů, soubor má %2)")
                     .arg(m_layout.headerSize)
                     .arg(m_b.size()));
        m_at = CommonHeaderSize;
    }

    // Paradox 4 and later put a data header, with the code page, after the
    // common header. A table under a password is refused either way.
    void readDataHeader()
    {
        if (m_layout.versionId >= 5) {
            // Checked as a whole, so the offsets 0x6A and 0x5C are known to exist. In versions 3
            // and 4 the code page stays 0 and the encryption value is the common header's.
            m_b.need(m_at, DataHeaderSize);
            m_layout.codePage = m_b.u16(0x6A);
            // With this value in the common header, the one that decides is in the data header.
            if (m_encryption == 0xFF00FF00u)
                m_encryption = m_b.u32(0x5C);
            m_at += DataHeaderSize;
        }
        if (m_encryption != 0)
            fail(QStringLiteral("tabulka je zašifrovaná heslem; odšifrujte ji v Paradoxu a import opakujte"));
    }

    // Type and length of each field; together they must make up the record.
    void readFieldDescriptions()
    {
        int offset = 0;
        for (int i = 0; i < m_fieldCount; ++i) {
            Field f = readFieldDescription(i);
            f.offset = offset;
            // Fields lie one after another: lengths 20, 8 and 2 give offsets 0, 20 and 28 and the
            // sum 30. As the sum must equal the record size, every field lies inside the record.
            offset += f.length;
            m_layout.fields.append(f);
        }
        if (offset != m_layout.recordSize)
            fail(QStringLiteral("délka záznamu (%1 bajtů) nesouhlasí se součtem délek sloupců (%2 bajtů)")
                     .arg(m_layout.recordSize)
                     .arg(offset));
    }

    Field readFieldDescription(int index)
    {
        Field f;
        // These reads are held only to the end of the file; readNames() finds out whether the
        // descriptions ran past the header.
        f.type = m_b.u8(m_at);
        const int size = m_b.u8(m_at + 1);
        m_at += 2;
        if (!knownType(f.type))
            fail(QStringLiteral("sloupec %1 má neznámý typ 0x%2").arg(index + 1).arg(f.type, 2, 16, QLatin1Char('0')));
        // For BCD the second byte is the number of decimals, not a length. It has to be handled
        // before the length check below, which would refuse 2 decimals as a length other than 17.
        if (f.type == Bcd) {
            f.length = 17;
            f.decimals = size;
            if (size > 32)
                fail(QStringLiteral("sloupec %1 typu BCD má neplatný počet desetinných míst (%2)").arg(index + 1).arg(size));
            return f;
        }
        f.length = size;
        const int fixed = fixedLength(f.type);
        // Types without a fixed length, such as Alpha, may take 1 to 255 bytes.
        if (size < 1 || (fixed != 0 && size != fixed))
            fail(QStringLiteral("sloupec %1 (%2) má neplatnou délku %3").arg(index + 1).arg(typeName(f.type)).arg(size));
        return f;
    }

    // The table name pointer, then one field name pointer per field, then the
    // table name in a fixed slot, then the field names one after another, all
    // inside the header.
    void readNames()
    {
        // The pointers are skipped unread. With 3 fields in version 12, the position goes from 126
        // over 16 bytes of pointers to 142, then over the 261-byte slot to 403, where the first
        // field name starts.
        m_at += 4 + 4 * qsizetype(m_fieldCount);
        const int tableNameSlot = m_layout.versionId >= 12 ? 261 : 79;
        m_b.need(m_at, tableNameSlot);
        if (!QByteArrayView(m_file.data() + m_at, tableNameSlot).contains('\0'))
            fail(QStringLiteral("jméno tabulky v hlavičce není ukončeno"));
        m_at += tableNameSlot;
        for (Field &f : m_layout.fields) {
            const qsizetype end = m_file.indexOf('\0', m_at);
            // The search runs through the whole file, so a NUL found among the data blocks must be
            // refused. As m_at only moves forward, this also catches descriptions or a table name
            // slot that went past the header.
            if (end < 0 || end >= m_layout.headerSize)
                fail(QStringLiteral("jména sloupců přesahují hlavičku"));
            // Copied, so the layout does not depend on the file's bytes staying alive.
            f.name = m_file.sliced(m_at, end - m_at).toByteArray();
            m_at = end + 1;
        }
        if (m_at > m_layout.headerSize)
            fail(QStringLiteral("popis sloupců přesahuje hlavičku"));
    }

    // Walks the chain of data blocks as a reader does, and requires that it is
    // sound: each block inside the file, none visited twice, as many blocks as
    // the header counts, and as many records as it promises.
    void walkBlockChain()
    {
        // With no blocks the loop below does not run, and stray block numbers would go unnoticed.
        if (m_fileBlocks == 0 && (m_firstBlock != 0 || m_lastBlock != 0))
            fail(QStringLiteral("hlavička odkazuje na datové bloky, které tabulka nemá"));
        // Rounds down, so a block cut short does not count: with a 2048-byte header and 4096-byte
        // blocks, 10240 bytes hold 2 blocks and 10239 only 1. Blocks in the file beyond those in
        // the chain are not refused.
        const qsizetype blocksInFile = (m_b.size() - m_layout.headerSize) / m_layout.blockSize;
        QSet<int> visited;
        qint64 records = 0;
        int block = m_firstBlock;
        int previous = 0;
        for (int count = 0; count < m_fileBlocks; ++count) {
            // Blocks are numbered from 1 and 0 ends the chain, so a chain shorter than the
            // header's count is refused here too. The test must precede the reads from the block.
            if (block < 1 || block > blocksInFile)
                fail(QStringLiteral("datový blok %1 leží mimo soubor (soubor je zkrácený nebo poškozený)").arg(block));
            if (visited.contains(block))
                fail(QStringLiteral("řetěz datových bloků se zacyklil v bloku %1").arg(block));
            visited.insert(block);
            const qsizetype start = m_layout.headerSize + qsizetype(block - 1) * m_layout.blockSize;
            // The first block has to point back to 0.
            if (m_b.u16(start + 2) != previous)
                fail(QStringLiteral("datový blok %1 neodkazuje zpět na blok %2").arg(block).arg(previous));
            if (count == m_fileBlocks - 1 && block != m_lastBlock)
                fail(QStringLiteral("poslední datový blok je %1, hlavička udává %2").arg(block).arg(m_lastBlock));
            records += recordsInBlock(block, start);
            previous = block;
            block = m_b.u16(start);
        }
        if (m_fileBlocks > 0 && block != 0)
            fail(QStringLiteral("řetěz datových bloků pokračuje za poslední blok"));
        // The sum is 64-bit, so it is compared with the unsigned count without overflow, and the
        // INT_MAX limit makes the cast below exact.
        if (records != qint64(m_recordCount) || m_recordCount > quint32(INT_MAX))
            fail(QStringLiteral("hlavička udává %1 záznamů, datové bloky jich obsahují %2").arg(m_recordCount).arg(records));
        m_layout.recordCount = int(m_recordCount);
    }

    // A block's header gives the size of its records less one record; an
    // empty block says minus one record.
    int recordsInBlock(int block, qsizetype start) const
    {
        // With 30-byte records, 60 means three records, 0 means one and -30 none, while 45 or -15
        // is refused. Blocks of at most 32 KB keep the valid sizes within 16 signed bits.
        const int addDataSize = m_b.s16(start + 4);
        int inBlock = 0;
        if (addDataSize >= 0) {
            if (addDataSize % m_layout.recordSize != 0)
                fail(QStringLiteral("datový blok %1 má neplatnou délku dat").arg(block));
            inBlock = addDataSize / m_layout.recordSize + 1;
        } else if (addDataSize != -m_layout.recordSize) {
            fail(QStringLiteral("datový blok %1 má neplatnou délku dat").arg(block));
        }
        // A 4096-byte block has room for 4090 / 30 = 136 records of 30 bytes; the rest stays
        // unused.
        const int recordsPerBlock = (m_layout.blockSize - BlockHeaderSize) / m_layout.recordSize;
        if (inBlock > recordsPerBlock)
            fail(QStringLiteral("datový blok %1 udává víc záznamů, než se do něj vejde").arg(block));
        return inBlock;
    }

    QByteArrayView m_file;
    LittleEndian m_b;
    Layout m_layout;
    qsizetype m_at = 0;  // where the next piece of the header starts
    int m_fieldCount = 0;
    quint32 m_encryption = 0;
    // Kept unsigned as stored until walkBlockChain() has compared it with the blocks.
    quint32 m_recordCount = 0;
    int m_fileBlocks = 0;
    int m_firstBlock = 0;
    int m_lastBlock = 0;
};

} // namespace

// Wording for error messages; any other number is shown in hex, 7 as 0x07.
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
    return LayoutReader(file).read();
}

} // namespace partanex::paradox
