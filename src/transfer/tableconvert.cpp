/*
 * Turns records of a read table into rows of catalogue values, with the reasons why a row cannot
 * be stored. The RowConverter constructor works out once per catalogue column how its cells are
 * read; convert() then goes through the columns in descriptor order and passes number, sub-type
 * and description cells to the helpers, which write into the same ConvertedRow. Problems block a
 * row, notes merely tell what was chosen or cut. The checks for a use and a supply come last,
 * because they need the flags of the whole row. Converting changes nothing in the converter, so
 * rows do not depend on one another.
 */
#include "tableconvert.h"

#include "incoming.h"
#include "numberreader.h"
#include "tableguess.h"

namespace partanex {

namespace {

const QChar Ellipsis(0x2026);

QString shown(double value)
{
    return numberBoxText(value);
}

// Needs r.span to be set. The wording must name the end that the constructor's rangeEnd rule has
// readCell() keep: 110 to 800 with Better::Higher reports 110 as stored, with Better::Lower 800.
QString rangeNote(const Column &col, const QString &text, const CellReading &r)
{
    const auto [low, high] = *r.span;
    if (col.totalSupply)
        return QStringLiteral("„%1“: napájení od %2 do %3 %4, uloženo největší celkové napětí %3.")
            .arg(text.simplified(), shown(low), shown(high), col.unit);
    switch (col.better) {
    case Better::Higher:
        return QStringLiteral("„%1“: rozsah %2 až %3, uložena dolní mez %2 (u %4 je lepší vyšší hodnota).")
            .arg(text.simplified(), shown(low), shown(high), col.symbol());
    case Better::Lower:
        return QStringLiteral("„%1“: rozsah %2 až %3, uložena horní mez %3 (u %4 je lepší nižší hodnota).")
            .arg(text.simplified(), shown(low), shown(high), col.symbol());
    case Better::Neither:
        break;
    }
    return QStringLiteral("„%1“: rozsah %2 až %3, uložena horní mez %3.").arg(text.simplified(), shown(low), shown(high));
}

} // namespace

QList<NotGiven> notGivenOf(const QList<Catalogue::NotGivenCount> &counts)
{
    QList<NotGiven> result;
    // A tie keeps -10: 5 NULLs against 3 gives Null, 3 against 3 or 0 against 0 gives MinusTen.
    for (const Catalogue::NotGivenCount &c : counts)
        result.append(c.missing > c.minusTen ? NotGiven::Null : NotGiven::MinusTen);
    return result;
}

RowConverter::RowConverter(TableMapping mapping, QStringList headers, QStringList units, QList<NotGiven> notGiven)
    : m_mapping(std::move(mapping)), m_headers(std::move(headers)), m_units(std::move(units)),
      m_notGiven(std::move(notGiven))
{
    // Read from the member, as the parameter has been moved from by now. The category pointer must
    // not be null.
    const Category &c = *m_mapping.category;
    int numbers = 0;
    for (int i = 0; i < c.columns.size(); ++i) {
        const Column &col = c.columns[i];
        // Columns of the kinds Name, Number, Number, Flag get -1, 0, 1, -1, which notGiven() uses
        // to index the per-number list.
        m_filterRow.append(col.kind == ColumnKind::Number ? numbers++ : -1);
        CellRules rules;
        rules.unit = col.unit;
        rules.totalSpan = col.totalSupply;
        // The end a catalogue of better parts keeps: a Beta of 110 to 800 is
        // no better than 110; a supply stored as the largest span keeps the
        // upper end.
        rules.rangeEnd = col.better == Better::Higher ? RangeEnd::Lower : RangeEnd::Upper;
        const int source = m_mapping.source(i);
        const QString assumed = m_mapping.assumedUnits.value(i);
        // A unit set in the mapping wins; the unit from the file's header counts only when it fits
        // the column's unit.
        if (!assumed.isEmpty())
            rules.assumedUnit = assumed;
        else if (source >= 0 && unitFits(m_units.value(source), col.unit))
            rules.assumedUnit = m_units.value(source);
        // Appended for the other kinds too, so that the list can be indexed by descriptor column.
        m_rules.append(rules);
    }
}

QVariant RowConverter::notGiven(int column) const
{
    // A column with no entry in the list falls back to -10.
    return m_notGiven.value(m_filterRow.value(column), NotGiven::MinusTen) == NotGiven::Null
               ? missingValue(ColumnKind::Number)
               : QVariant(NotGivenValue);
}

QString RowConverter::field(const tablefile::Record &record, int source) const
{
    if (source < 0 || source >= record.fields.size())
        return {};
    const tablefile::Field &f = record.fields[source];
    // Spaces around an unquoted field are the spreadsheet's; a quoted field
    // is kept as it is, as the catalogue's own export writes such texts.
    return f.quoted ? f.text : f.text.trimmed();
}

QString RowConverter::subTypeText(const tablefile::Record &record) const
{
    const Category &c = *m_mapping.category;
    const Column *subType = c.subTypeColumn();
    if (!subType)
        return {};
    const int source = m_mapping.source(int(c.columnNames().indexOf(subType->name)));
    if (source < 0)
        return {};
    QString text = field(record, source);
    // An empty extra cell leaves just a trailing space, which simplified() takes away; BJT and NPN
    // join as BJT NPN. The result is the key that subType() looks up in the user's choices.
    if (m_mapping.subTypeExtra >= 0)
        text += QLatin1Char(' ') + field(record, m_mapping.subTypeExtra);
    return text.simplified();
}

void RowConverter::number(int column, const QString &text, ConvertedRow &row) const
{
    const Column &col = m_mapping.category->columns[column];
    const CellReading r = readCell(text, m_rules[column]);
    switch (r.kind) {
    case CellReading::Kind::NotGiven:
        row.values[column] = notGiven(column);
        return;
    case CellReading::Kind::Refused:
        row.problems.append({column, r.reason});
        // The cell's own text stands in for the number; the problem just added keeps the row from
        // being written.
        row.values[column] = text;
        return;
    case CellReading::Kind::Value:
        break;
    }
    row.values[column] = r.value;
    if (r.span)
        row.notes.append({column, rangeNote(col, text, r)});
}

void RowConverter::subType(int column, const QString &text, ConvertedRow &row) const
{
    row.subTypeText = text;
    row.values[column] = text;
    if (text.isEmpty()) {
        row.problems.append({column, QStringLiteral("chybí typ součástky")});
        return;
    }
    // The user's choice goes before recognition, so a text the user wants kept or skipped is not
    // reinterpreted. With keepText() the value set above stands.
    if (const auto it = m_mapping.subTypeValues.constFind(text); it != m_mapping.subTypeValues.cend()) {
        if (*it == TableMapping::skipRow()) {
            row.problems.append({column, QStringLiteral("typ „%1“ se podle mapování neimportuje").arg(text)});
        } else if (*it != TableMapping::keepText()) {
            row.values[column] = *it;
        }
        return;
    }
    if (const auto item = tableguess::recognisedSubType(*m_mapping.category, text)) {
        row.values[column] = *item;
        return;
    }
    const QStringList items = m_mapping.category->selectors.front().items;
    row.problems.append({column, QStringLiteral("typ „%1“ není žádný z typů %2; přiřaďte ho v mapování")
                                     .arg(text, items.join(QStringLiteral(", ")))});
}

QString RowConverter::description(const tablefile::Record &record, ConvertedRow &row, int column) const
{
    QStringList parts;
    const int direct = m_mapping.source(column);
    if (direct >= 0) {
        const QString text = field(record, direct);
        if (!text.isEmpty())
            parts.append(text);
    }
    for (qsizetype i = 0; i < m_mapping.descriptionParts.size(); ++i) {
        const int source = m_mapping.descriptionParts[i];
        const QString value = field(record, source).simplified();
        // Read without rules, just to find out whether the cell is a mark for a value not given;
        // such cells add no label to the description.
        if (value.isEmpty() || readCell(value, {}).kind == CellReading::Kind::NotGiven)
            continue;
        QString label = m_mapping.descriptionLabels.value(i);
        if (label.isEmpty())
            label = tableguess::descriptionLabel(m_headers.value(source));
        parts.append(label + QStringLiteral(": ") + value);
    }
    QString text = parts.join(QStringLiteral("; "));
    if (text.size() > DescriptionMaxLength) {
        row.notes.append({column, QStringLiteral("popis měl %1 znaků, zkrácen na %2").arg(text.size()).arg(DescriptionMaxLength)});
        // One place is left for the ellipsis: with a limit of 255, a text of 300 characters
        // becomes 254 and the ellipsis.
        text = text.left(DescriptionMaxLength - 1) + Ellipsis;
    }
    return text;
}

ConvertedRow RowConverter::convert(const tablefile::Record &record) const
{
    const Category &c = *m_mapping.category;
    ConvertedRow row;
    row.row = record.row;
    // Filled up front, since the helpers assign by column index.
    row.values.reserve(c.columns.size());
    for (const Column &col : c.columns)
        row.values.append(missingValue(col.kind));
    bool usageSet = false;
    bool supplySet = false;
    for (int i = 0; i < c.columns.size(); ++i) {
        const Column &col = c.columns[i];
        const int source = m_mapping.source(i);
        switch (col.kind) {
        case ColumnKind::Name: {
            const QString name = field(record, source);
            row.values[i] = name;
            if (name.isEmpty())
                row.problems.append({i, QStringLiteral("chybí název součástky")});
            break;
        }
        case ColumnKind::Number:
            if (source < 0)
                row.values[i] = notGiven(i);
            else
                number(i, field(record, source), row);
            break;
        case ColumnKind::Description:
            row.values[i] = description(record, row, i);
            break;
        case ColumnKind::SubType:
            subType(i, subTypeText(record), row);
            break;
        case ColumnKind::Flag: {
            // A flag mapped to Always holds without a cell to read.
            const bool set = source == TableMapping::Always || (source >= 0 && tableguess::flagHolds(col, field(record, source)));
            row.values[i] = set ? FlagSet : FlagClear;
            usageSet = usageSet || (set && col.group == FlagGroup::Usage);
            supplySet = supplySet || (set && col.group == FlagGroup::Supply);
            break;
        }
        }
    }
    // What the add dialogs refuse, a row lacks too: such a part would show
    // in no list.
    const QList<Column> &usage = c.flagColumns(FlagGroup::Usage);
    if (!usage.isEmpty() && !usageSet) {
        // A column that describes the use and says nothing of this part's:
        // "Ostatní", the group of those that fit no other.
        const int other = int(c.columnNames().indexOf(QStringLiteral("Other")));
        const int source = m_mapping.source(other);
        bool shared = false;
        for (const Column &flag : usage) {
            const int col = int(c.columnNames().indexOf(flag.name));
            // True when another usage flag is read from the same table column as Other. A use cell
            // that matched none of the flags then puts the part in Other; if Other has a column of
            // its own, the row stays a problem.
            shared = shared || (col != other && source >= 0 && m_mapping.source(col) == source);
        }
        if (shared) {
            row.values[other] = FlagSet;
            row.notes.append({other, QStringLiteral("použití neuvedeno, zařazena do skupiny Ostatní")});
            usageSet = true;
        }
    }
    // Reported on the group's first column, as the problem belongs to no single flag.
    if (!usage.isEmpty() && !usageSet)
        row.problems.append({int(c.columnNames().indexOf(usage.front().name)),
                             QStringLiteral("není určeno žádné použití (High Speed … Ostatní)")});
    const QList<Column> &supply = c.flagColumns(FlagGroup::Supply);
    if (!supply.isEmpty() && !supplySet)
        row.problems.append({int(c.columnNames().indexOf(supply.front().name)),
                             QStringLiteral("není určeno napájení (Symetrické, Nesymetrické)")});
    return row;
}

} // namespace partanex
