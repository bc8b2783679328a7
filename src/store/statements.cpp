/*
 * Builds SQL text together with the values bound to it; nothing here talks to a database or keeps
 * state between calls. defaultRows() and filterRows() turn a choice of rows into a condition, and
 * names(), listedColumns(), valueSpan() and orderedValues() wrap such a condition in their own
 * SELECT. Part names, filter bounds and field values travel as placeholders, so the order in which
 * values are appended must follow the order of the question marks in the text. A selector without
 * a valid item, an unexpected no-criteria statement or an unknown column raises StoreError before
 * any statement is returned.
 */
#include "statements.h"

#include "storeerror.h"

namespace partanex::statements {

namespace {

QString quoted(const QString &fixedItem)
{
    // Only ever applied to the selectors' fixed items, which hold no quote;
    // doubling keeps it a literal regardless.
    QString s = fixedItem;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString selectNames(const Category &c)
{
    return QStringLiteral("SELECT Nazev_soucastky FROM ") + c.table;
}

// The marks for n bound values, e.g. "?, ?, ?" for 3; the caller must bind exactly n values in
// that place.
QString placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

} // namespace

Selection initialSelection(const Category &c)
{
    Selection s;
    for (const Selector &sel : c.selectors)
        s.append(sel.initialIndex);
    return s;
}

QString subTypeCondition(const Category &c, const Selection &selection)
{
    QStringList parts;
    for (qsizetype i = 0; i < c.selectors.size(); ++i) {
        const Selector &sel = c.selectors[i];
        // A selection shorter than the selector list gives -1 here, so it fails the range check
        // below just like a selector with nothing chosen.
        const int index = i < selection.size() ? selection[i] : -1;
        if (index < 0 || index >= sel.items.size())
            throw StoreError(QStringLiteral("Výběr „%1“ nemá zvolenou položku.").arg(sel.label));
        const QString &item = sel.items[index];
        // A flag selector's item is itself the column name, tested for 'a'; any other selector has
        // one column, and its item is the value compared with it.
        if (sel.isFlagSelector())
            parts.append(item + QStringLiteral(" = 'a'"));
        else
            parts.append(sel.column + QStringLiteral(" = ") + quoted(item));
    }
    return parts.join(QStringLiteral(" AND "));
}

Statement defaultList(const Category &c, const Selection &selection, AllSubTypes all)
{
    return names(c, defaultRows(c, selection, all));
}

ListedRows defaultRows(const Category &c, const Selection &selection, AllSubTypes all)
{
    // A condition is always there, so that every statement built on a list
    // reads "... WHERE <condition>".
    if (all == AllSubTypes::Yes)
        return {QStringLiteral("1 = 1"), {}};
    return {subTypeCondition(c, selection), {}};
}

Statement filter(const Category &c, const QList<FilterRange> &ticked, const Selection &selection, AllSubTypes all)
{
    return names(c, filterRows(c, ticked, selection, all));
}

ListedRows filterRows(const Category &c, const QList<FilterRange> &ticked, const Selection &selection,
                      AllSubTypes all)
{
    if (ticked.isEmpty()) {
        // The no-criteria statement is given whole; its condition is what
        // follows the list statement's fixed head.
        const QString head = selectNames(c) + QStringLiteral(" WHERE ");
        // The head must match character for character, because the mid() below cuts by its length
        // and would otherwise return a mangled condition.
        if (!c.noCriteriaStatement.startsWith(head))
            throw StoreError(QStringLiteral("Příkaz bez kritérií tabulky %1 nevybírá názvy součástek.").arg(c.table));
        return {c.noCriteriaStatement.mid(head.size()), {}};
    }
    const QList<Column> rows = c.filterRows();
    QStringList conditions;
    QVariantList values;
    for (const FilterRange &r : ticked) {
        // r.row must be a valid index into filterRows(); it is not checked here.
        const QString &column = rows.at(r.row).name;
        conditions.append(column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" <= ?"));
        // Lower bound first, then upper, as in the text above: bounds 1 and 5 on a column X give
        // "X >= ? AND X <= ?" with 1, 5.
        values << r.from << r.to;
    }
    // The sub-type condition holds its values as literals and adds no placeholder, so the bound
    // values still line up.
    if (all == AllSubTypes::No)
        conditions.append(subTypeCondition(c, selection));
    return {conditions.join(QStringLiteral(" AND ")), values};
}

Statement names(const Category &c, const ListedRows &rows)
{
    return {selectNames(c) + QStringLiteral(" WHERE ") + rows.condition, rows.values};
}

Statement listedColumns(const Category &c, const ListedRows &rows, const QList<Column> &columns)
{
    // The name is put first, so it is result column 0 and the requested columns start at 1.
    QStringList selected{NameColumn};
    for (const Column &col : columns)
        selected.append(col.name);
    // The three texts go into one arg() call, which replaces in a single pass; a percent sign with
    // a digit inside the condition is thus left alone.
    return {QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(selected.join(QStringLiteral(", ")), c.table, rows.condition),
            rows.values};
}

Statement valueSpan(const Category &c, const ListedRows &rows, const Column &column)
{
    // The aggregates give one row even when no row is listed: NULL, NULL and 0.
    return {QStringLiteral("SELECT min(%1), max(%1), count(%1) FROM %2 WHERE %3").arg(column.name, c.table, rows.condition),
            rows.values};
}

Statement orderedValues(const Category &c, const ListedRows &rows, const Column &column, qsizetype offset,
                        qsizetype count)
{
    QVariantList values = rows.values;
    // Count comes before offset because LIMIT precedes OFFSET in the text; count 5 with offset 10
    // reads positions 10 to 14.
    values << qlonglong(count) << qlonglong(offset);
    // The parentheses keep an OR inside the condition from binding around the NULL test.
    return {QStringLiteral("SELECT %1 FROM %2 WHERE (%3) AND %1 IS NOT NULL ORDER BY %1 LIMIT ? OFFSET ?")
                .arg(column.name, c.table, rows.condition),
            values};
}

Statement rowsNamed(const Category &c, const QStringList &names)
{
    // The rows come back in no set order, a name not in the table has no row, and a repeated name
    // does not repeat its row, so results must be matched by name and not by position.
    QVariantList values;
    values.reserve(names.size());
    for (const QString &n : names)
        values.append(n);
    return {QStringLiteral("SELECT %1 FROM %2 WHERE Nazev_soucastky IN (%3)")
                .arg(c.columnNames().join(QStringLiteral(", ")), c.table, placeholders(names.size())),
            values};
}

Statement rowCount(const Category &c)
{
    return {QStringLiteral("SELECT count(*) FROM %1").arg(c.table), {}};
}

Statement othersCommits(DatabaseTarget::Driver driver)
{
    if (driver == DatabaseTarget::Driver::SQLite)
        return {QStringLiteral("PRAGMA data_version"), {}};
    return {QStringLiteral("SELECT ") + othersCommitsColumn(), {}};
}

QString othersCommitsColumn()
{
    // txid_current_snapshot(): every server from 8.3 to 17 has it, where
    // pg_current_snapshot() came only with 13.
    return QStringLiteral("txid_current_snapshot()::text");
}

Statement description(const Category &c, const QString &name)
{
    return fieldLookup(c, DescriptionColumn, name);
}

// Gives no row when the table has no such name.
Statement storedName(const Category &c, const QString &name)
{
    return fieldLookup(c, NameColumn, name);
}

Statement fieldLookup(const Category &c, const QString &column, const QString &name)
{
    // The column is looked up in the descriptor and its own name goes into the SQL, so the
    // caller's text never does.
    const Column *col = c.column(column);
    if (!col)
        throw StoreError(QStringLiteral("Tabulka %1 nemá sloupec %2.").arg(c.table, column));
    return {QStringLiteral("SELECT %1 FROM %2 WHERE Nazev_soucastky = ?").arg(col->name, c.table), {name}};
}

Statement remove(const Category &c, const QString &name)
{
    return {QStringLiteral("DELETE FROM %1 WHERE Nazev_soucastky = ?").arg(c.table), {name}};
}

// The number of placeholders comes from the descriptor, not from `values`, which must therefore
// hold one value per column.
Statement insert(const Category &c, const QVariantList &values)
{
    return {QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(c.table, c.columnNames().join(QStringLiteral(", ")), placeholders(c.columns.size())),
            values};
}

Statement update(const Category &c, const QVariantList &values, const QString &name)
{
    QStringList assignments;
    for (const Column &col : c.columns) {
        // The name is left out of the assignments, so this statement cannot rename a part.
        if (col.kind != ColumnKind::Name)
            assignments.append(col.name + QStringLiteral(" = ?"));
    }
    QVariantList bound = values;
    // The name goes last because the WHERE placeholder follows those of SET.
    bound.append(name);
    return {QStringLiteral("UPDATE %1 SET %2 WHERE Nazev_soucastky = ?")
                .arg(c.table, assignments.join(QStringLiteral(", "))),
            bound};
}

Statement tableProbe(const Category &c)
{
    return {QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(c.columnNames().join(QStringLiteral(", ")), c.table),
            {}};
}

Statement allNames(const Category &c)
{
    return {selectNames(c), {}};
}

Statement allRows(const Category &c)
{
    return {QStringLiteral("SELECT %1 FROM %2").arg(c.columnNames().join(QStringLiteral(", ")), c.table), {}};
}

Statement part(const Category &c, const QString &name)
{
    return {QStringLiteral("SELECT %1 FROM %2 WHERE Nazev_soucastky = ?")
                .arg(c.columnNames().join(QStringLiteral(", ")), c.table),
            {name}};
}

Statement numberExtremes(const Category &c)
{
    // The not-given value is a fixed constant of the program, not input.
    const QString notGiven = QString::number(NotGivenValue);
    QStringList aggregates;
    for (const Column &col : c.filterRows()) {
        // CASE without ELSE yields NULL for the marker, and MIN and MAX skip NULL: stored values
        // -10, 3 and 7 give 3 and 7.
        const QString given = QStringLiteral("CASE WHEN %1 <> %2 THEN %1 END").arg(col.name, notGiven);
        aggregates << QStringLiteral("MIN(%1)").arg(given) << QStringLiteral("MAX(%1)").arg(given);
    }
    return {QStringLiteral("SELECT %1 FROM %2").arg(aggregates.join(QStringLiteral(", ")), c.table), {}};
}

Statement notGivenCounts(const Category &c)
{
    const QString notGiven = QString::number(NotGivenValue);
    // The total takes result column 0, so filter row i has its empty count in column 1 + 2i and
    // its not-given count in 2 + 2i.
    QStringList counts{QStringLiteral("count(*)")};
    for (const Column &col : c.filterRows()) {
        // count(column) skips NULL, so the difference is the number of empty rows: NULL, -10 and 4
        // give 3 - 2 = 1 empty and 1 not given. In a table without rows the sum is NULL, not 0.
        counts << QStringLiteral("count(*) - count(%1)").arg(col.name)
               << QStringLiteral("sum(CASE WHEN %1 = %2 THEN 1 ELSE 0 END)").arg(col.name, notGiven);
    }
    return {QStringLiteral("SELECT %1 FROM %2").arg(counts.join(QStringLiteral(", ")), c.table), {}};
}

} // namespace partanex::statements
