/*
 * Turns the bytes of one Paradox table into an IncomingTable for a category. Control runs from
 * readCategory(), which loads the file, to parseCategory(), which opens the table, matches its
 * fields to the category's columns, settles the code page and then converts record by record. A
 * missing column or an unusable code page stops the import with an exception before the first row
 * is added, while the values of each row pass through fromRaw() into addRow().
 */
#include "paradoximport.h"

#include "codepages.h"
#include "fieldvalue.h"
#include "paradoxtable.h"
#include "transfererror.h"
#include "transferfiles.h"

namespace partanex::paradoximport {

namespace {

// Alpha counts as well: a numeric column may be stored as text, which fromRaw() then sends through
// FieldValue::fromText() instead of fromNumber().
bool isNumberType(int type)
{
    using namespace paradox;
    return type == Number || type == Currency || type == Short || type == Long || type == AutoIncrement
           || type == Bcd || type == Alpha;
}

// For each descriptor column, the index of the table's field that holds it.
QList<int> mapColumns(const Category &c, const paradox::Layout &layout, const QString &path)
{
    QList<int> mapping;
    QStringList present;
    // Latin-1 gives every byte a character, so names can be compared and shown before the code
    // page is settled.
    for (const paradox::Field &f : layout.fields)
        present.append(QString::fromLatin1(f.name));
    for (const Column &col : c.columns) {
        int found = -1;
        for (int i = 0; i < present.size(); ++i) {
            // Case and outer spaces are ignored; when two fields match, the first one wins.
            if (present[i].trimmed().compare(col.name, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        if (found < 0)
            throw TransferError(QStringLiteral("Tabulce „%1“ chybí sloupec „%2“ (tabulka má sloupce %3). "
                                               "Nic nebylo importováno.")
                                    .arg(shownPath(path), col.name, present.join(QStringLiteral(", "))));
        const int type = layout.fields[found].type;
        // A text column takes only Alpha. Types such as Date or Memo are refused for both kinds
        // here, before any record is read, so fromRaw() needs no case for them.
        const bool fits = col.kind == ColumnKind::Number ? isNumberType(type) : type == paradox::Alpha;
        if (!fits)
            throw TransferError(QStringLiteral("Tabulka „%1“, sloupec „%2“: typ %3 nelze převést na %4. "
                                               "Nic nebylo importováno.")
                                    .arg(shownPath(path), col.name, paradox::typeName(type),
                                         col.kind == ColumnKind::Number ? QStringLiteral("číslo")
                                                                        : QStringLiteral("text")));
        mapping.append(found);
    }
    return mapping;
}

// A given code page wins over the declared one, even when the declared one is known.
// CodePageError, which carries the path and the declared number (0 for none), is thrown only when
// nothing was given; an unknown given page is a TransferError about the option itself.
int chooseCodePage(const paradox::Layout &layout, std::optional<int> given, const QString &path)
{
    const int codePage = given.value_or(layout.codePage);
    if (codepages::isKnown(codePage))
        return codePage;
    if (given)
        throw TransferError(QStringLiteral("Kódovou stránku %1 import nezná (zná %2).").arg(codePage).arg(codepages::knownList()));
    if (codePage == 0)
        throw CodePageError(QStringLiteral("Tabulka „%1“ neudává kódovou stránku svých textů. Zadejte ji volbou "
                                           "--codepage (%2). Nic nebylo importováno.")
                                .arg(shownPath(path), codepages::knownList()),
                            path, 0);
    throw CodePageError(QStringLiteral("Tabulka „%1“ má texty v kódové stránce %2, kterou import nezná (zná %3). "
                                       "Jsou-li texty ve skutečnosti v jedné z nich, zadejte ji volbou --codepage. "
                                       "Nic nebylo importováno.")
                            .arg(shownPath(path))
                            .arg(codePage)
                            .arg(codepages::knownList()),
                        path, codePage);
}

// Text of an Alpha field, decoded from the table's code page.
FieldValue fromBytes(const Column &column, const QByteArray &bytes, int codePage)
{
    qsizetype bad = 0;
    const auto text = codepages::decode(bytes, codePage, &bad);
    // `bad` is used as an index only here, where decoding gave no text.
    if (!text)
        return FieldValue::refused(QStringLiteral("bajt 0x%1 nemá v kódové stránce %2 žádný znak")
                                       .arg(uchar(bytes[bad]), 2, 16, QLatin1Char('0'))
                                       .arg(codePage));
    return FieldValue::fromText(column, *text);
}

FieldValue fromRaw(const Column &column, const QVariant &raw, int codePage)
{
    if (raw.isNull())
        return FieldValue::missing(column);
    if (raw.typeId() == QMetaType::QByteArray)
        return fromBytes(column, raw.toByteArray(), codePage);
    return FieldValue::fromNumber(raw.toDouble());
}

} // namespace

QString fileName(const Category &c)
{
    return c.table + QStringLiteral(".DB");
}

IncomingTable readCategory(const Category &c, const QString &path, std::optional<int> codePage,
                           const Progress &progress)
{
    return parseCategory(c, readWholeFile(path), path, codePage, progress);
}

IncomingTable parseCategory(const Category &c, const QByteArray &bytes, const QString &path,
                            std::optional<int> codePage, const Progress &progress)
{
    IncomingTable table;
    // Only the address is kept, so the category must outlive the returned table.
    table.category = &c;
    table.file = path;
    // The block covers the loop too, since record() can also throw FormatError. Errors from the
    // column and code page checks pass through unchanged.
    try {
        paradox::Table source(bytes);
        const QList<int> mapping = mapColumns(c, source.layout(), path);
        const int cp = chooseCodePage(source.layout(), codePage, path);
        const auto tell = [&] {
            if (progress && isProgressRow(table.rowsRead))
                progress({ProgressStep::Phase::Reading, &c, table.rowsRead, source.recordCount()});
        };
        // Offers the count 0 before the first record; isProgressRow() decides whether it is
        // reported, as for each later count.
        tell();
        for (int r = 0; r < source.recordCount(); ++r) {
            const int row = r + 1;
            const QByteArray record = source.record(r);
            // Counted before addRow(), so rows that turn out to have problems are included.
            ++table.rowsRead;
            tell();
            // mapping[i] is the table's field for c.columns[i], so the stored order does not
            // matter: columns A, B stored as B, A give the mapping 1, 0.
            addRow(table, row, [&](int i) { return fromRaw(c.columns[i], source.value(record, mapping[i]), cp); });
        }
    } catch (const paradox::FormatError &e) {
        throw TransferError(QStringLiteral("Soubor „%1“ není čitelná tabulka Paradoxu: %2. Nic nebylo importováno.")
                                .arg(shownPath(path), e.reason));
    }
    return table;
}

} // namespace partanex::paradoximport
