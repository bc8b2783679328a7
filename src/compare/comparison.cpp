/*
 * Holds the parts being compared, the values last read for them and the rules that rank those
 * values. A part enters unread through add(); read() fetches rows without touching any object, and
 * apply() joins them to the parts by name, so the list may change in between. The marks follow
 * from whatever is stored at the time of asking. Nothing here locks, so apart from the static
 * read() an object must be used from one thread at a time.
 */
#include "comparison.h"

#include "catalogue.h"
#include "statements.h"

#include <algorithm>
#include <cmath>

namespace partanex {

bool nearlyEqual(double a, double b)
{
    // The limit scales with the values: 100 and 99.5 differ by 0.5, within 1, and are equal, while
    // 100 and 98 are not. With <= two zeros still count as equal.
    return std::abs(a - b) <= 0.01 * std::max(std::abs(a), std::abs(b));
}

QList<Mark> markValues(const QList<std::optional<double>> &values, Better better)
{
    QList<Mark> marks(values.size(), Mark::None);
    if (better == Better::Neither)
        return marks;
    const auto isBetter = [better](double a, double b) { return better == Better::Higher ? a > b : a < b; };
    std::optional<double> best;
    std::optional<double> worst;
    for (const std::optional<double> &v : values) {
        if (!v)
            continue;
        if (!best || isBetter(*v, *best))
            best = v;
        if (!worst || isBetter(*worst, *v))
            worst = v;
    }
    // The first value present sets both best and worst, so testing best covers both. A lone value
    // equals itself and gets no mark.
    if (!best || nearlyEqual(*best, *worst))
        return marks;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values[i])
            continue;
        // Closeness is measured against the extremes, not between neighbours. With Higher, 100,
        // 99.5, 70 and 50 become Best, Best, None and Worst.
        if (nearlyEqual(*values[i], *best))
            marks[i] = Mark::Best;
        else if (nearlyEqual(*values[i], *worst))
            marks[i] = Mark::Worst;
    }
    return marks;
}

namespace {

// The positions of the number columns in descriptor order: filter row r is
// column numberColumns(c)[r].
QList<int> numberColumns(const Category &c)
{
    QList<int> indexes;
    for (int i = 0; i < c.columns.size(); ++i) {
        if (c.columns[i].kind == ColumnKind::Number)
            indexes.append(i);
    }
    return indexes;
}

} // namespace

QStringList Comparison::names() const
{
    QStringList result;
    for (const Part &p : m_parts)
        result.append(p.name);
    return result;
}

Comparison::Outcome Comparison::add(const Category &c, const QString &name)
{
    // remove() leaves the category behind, so a list emptied that way must still accept a part of
    // another one.
    if (m_parts.isEmpty())
        m_category = &c;
    if (m_category != &c)
        return Outcome::OtherCategory;
    // Tested before the limit, so that a part already in a full comparison is reported as present,
    // not refused.
    if (names().contains(name))
        return Outcome::AlreadyThere;
    if (m_parts.size() >= MaxParts)
        return Outcome::Full;
    m_parts.append({name, std::nullopt, State::Unread});
    return Outcome::Added;
}

void Comparison::restart(const Category &c)
{
    m_parts.clear();
    m_category = &c;
}

void Comparison::remove(int part)
{
    if (part >= 0 && part < m_parts.size())
        m_parts.removeAt(part);
}

Comparison::Rows Comparison::read(Catalogue &catalogue, const Category &c, const QStringList &names)
{
    Rows result;
    result.names = names;
    for (const QString &name : names)
        result.rows.append(catalogue.firstRow(c, statements::part(c, name)));
    return result;
}

void Comparison::apply(const Category &c, const Rows &rows)
{
    // Drops a read that was started before restart() switched to another category.
    if (m_category != &c)
        return;
    for (Part &p : m_parts) {
        const qsizetype at = rows.names.indexOf(p.name);
        if (at < 0)
            continue;
        // The state becomes Read even when no row was found; that pair is what isDeleted()
        // recognises.
        p.stored = rows.rows.value(at);
        p.state = State::Read;
    }
}

void Comparison::readFailed()
{
    for (Part &p : m_parts) {
        p.stored.reset();
        p.state = State::Failed;
    }
}

void Comparison::forget()
{
    for (Part &p : m_parts) {
        // Failed parts hold no value already and keep their state, so the failure stays visible.
        if (p.state == State::Read) {
            p.stored.reset();
            p.state = State::Unread;
        }
    }
}

bool Comparison::isDeleted(int part) const
{
    const Part &p = m_parts.at(part);
    return p.state == State::Read && !p.stored.has_value();
}

QVariant Comparison::value(int part, int row) const
{
    const std::optional<QVariantList> &stored = m_parts.at(part).stored;
    if (!stored || !m_category)
        return {};
    // An unknown row becomes position -1, for which value() returns an invalid QVariant.
    return stored->value(numberColumns(*m_category).value(row, -1));
}

QString Comparison::description(int part) const
{
    const std::optional<QVariantList> &stored = m_parts.at(part).stored;
    if (!stored || !m_category)
        return {};
    for (int i = 0; i < m_category->columns.size(); ++i) {
        if (m_category->columns[i].kind == ColumnKind::Description)
            return stored->value(i).toString();
    }
    return {};
}

QList<Mark> Comparison::marks(int row) const
{
    if (!m_category)
        return {};
    const Column &column = m_category->filterRows().at(row);
    QList<std::optional<double>> values;
    for (int p = 0; p < size(); ++p) {
        const QVariant stored = value(p, row);
        // A placeholder for a value not given must stay out, or it could win where lower is
        // better.
        values.append(column.isGiven(stored) ? std::optional<double>(stored.toDouble()) : std::nullopt);
    }
    return markValues(values, column.better);
}

} // namespace partanex
