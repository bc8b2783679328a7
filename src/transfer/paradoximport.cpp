#include "paradoximport.h"

#include "codepages.h"
#include "folderlookup.h"
#include "paradoxtable.h"
#include "transfererror.h"
#include "values.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace partanex::paradoximport {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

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
    for (const paradox::Field &f : layout.fields)
        present.append(QString::fromLatin1(f.name));
    for (const Column &col : c.columns) {
        int found = -1;
        for (int i = 0; i < present.size(); ++i) {
            if (present[i].trimmed().compare(col.name, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
        }
        if (found < 0)
            throw TransferError(QStringLiteral("Tabulce „%1“ chybí sloupec „%2“ (tabulka má sloupce %3). "
                                               "Nic nebylo importováno.")
                                    .arg(shown(path), col.name, present.join(QStringLiteral(", "))));
        const int type = layout.fields[found].type;
        const bool fits = col.kind == ColumnKind::Number ? isNumberType(type) : type == paradox::Alpha;
        if (!fits)
            throw TransferError(QStringLiteral("Tabulka „%1“, sloupec „%2“: typ %3 nelze převést na %4. "
                                               "Nic nebylo importováno.")
                                    .arg(shown(path), col.name, paradox::typeName(type),
                                         col.kind == ColumnKind::Number ? QStringLiteral("číslo")
                                                                        : QStringLiteral("text")));
        mapping.append(found);
    }
    return mapping;
}

int chooseCodePage(const paradox::Layout &layout, std::optional<int> given, const QString &path)
{
    const int codePage = given.value_or(layout.codePage);
    if (codepages::isKnown(codePage))
        return codePage;
    if (given)
        throw TransferError(QStringLiteral("Kódovou stránku %1 import nezná (zná %2).").arg(codePage).arg(codepages::knownList()));
    if (codePage == 0)
        throw TransferError(QStringLiteral("Tabulka „%1“ neudává kódovou stránku svých textů. Zadejte ji volbou "
                                           "--codepage (%2). Nic nebylo importováno.")
                                .arg(shown(path), codepages::knownList()));
    throw TransferError(QStringLiteral("Tabulka „%1“ má texty v kódové stránce %2, kterou import nezná (zná %3). "
                                       "Jsou-li texty ve skutečnosti v jedné z nich, zadejte ji volbou --codepage. "
                                       "Nic nebylo importováno.")
                            .arg(shown(path))
                            .arg(codePage)
                            .arg(codepages::knownList()));
}

} // namespace

QString fileName(const Category &c)
{
    return c.table + QStringLiteral(".DB");
}

QString findFile(const QString &folder, const Category &c)
{
    return findInFolder(folder, fileName(c));
}

IncomingTable readCategory(const Category &c, const QString &path, std::optional<int> codePage,
                           const Progress &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TransferError(QStringLiteral("Soubor „%1“ nelze otevřít: %2").arg(shown(path), file.errorString()));
    return parseCategory(c, file.readAll(), path, codePage, progress);
}

IncomingTable parseCategory(const Category &c, const QByteArray &bytes, const QString &path,
                            std::optional<int> codePage, const Progress &progress)
{
    IncomingTable table;
    table.category = &c;
    table.file = path;
    try {
        paradox::Table source(bytes);
        const QList<int> mapping = mapColumns(c, source.layout(), path);
        const int cp = chooseCodePage(source.layout(), codePage, path);
        for (int r = 0; r < source.recordCount(); ++r) {
            const int row = r + 1;
            const QByteArray record = source.record(r);
            ++table.rowsRead;
            if (progress && table.rowsRead % ProgressEvery == 0)
                progress(QStringLiteral("%1: načteno %2 z %3 řádků").arg(c.table).arg(table.rowsRead).arg(source.recordCount()));
            IncomingRow incoming{row, {}};
            bool ok = true;
            for (int i = 0; i < c.columns.size() && ok; ++i) {
                const Column &col = c.columns[i];
                const QVariant raw = source.value(record, mapping[i]);
                if (raw.isNull()) {
                    // An empty Paradox field stays missing; -10 is what the
                    // dialogs store for an empty box, not what the table held.
                    incoming.values.append(missingValue(col.kind));
                    continue;
                }
                QVariant value;
                if (raw.typeId() == QMetaType::QByteArray) {
                    qsizetype bad = 0;
                    const QByteArray rawBytes = raw.toByteArray();
                    const auto text = codepages::decode(rawBytes, cp, &bad);
                    if (!text) {
                        table.reject(row, col.name, QStringLiteral("bajt 0x%1 nemá v kódové stránce %2 žádný znak")
                                                        .arg(uchar(rawBytes[bad]), 2, 16, QLatin1Char('0'))
                                                        .arg(cp));
                        ok = false;
                        continue;
                    }
                    value = *text;
                    if (col.kind == ColumnKind::Number) {
                        const auto number = parseNumber(*text);
                        if (!number) {
                            table.reject(row, col.name, QStringLiteral("„%1“ není číslo").arg(*text));
                            ok = false;
                            continue;
                        }
                        value = *number;
                    }
                } else {
                    value = raw;
                    if (!std::isfinite(raw.toDouble())) {
                        table.reject(row, col.name, QStringLiteral("hodnota není konečné číslo"));
                        ok = false;
                        continue;
                    }
                }
                incoming.values.append(value);
            }
            if (ok)
                table.rows.append(std::move(incoming));
        }
    } catch (const paradox::FormatError &e) {
        throw TransferError(QStringLiteral("Soubor „%1“ není čitelná tabulka Paradoxu: %2. Nic nebylo importováno.")
                                .arg(shown(path), e.reason));
    }
    return table;
}

} // namespace partanex::paradoximport
