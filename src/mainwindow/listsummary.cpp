#include "listsummary.h"

#include "catalogue.h"
#include "numberreader.h"

#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QToolTip>

namespace partanex {

namespace {

QString count(qsizetype n)
{
    // Grouped by three as Czech writes it: "500 000 z 1 000 000".
    return QLocale(QLocale::Czech, QLocale::CzechRepublic).toString(qlonglong(n));
}

} // namespace

ListSummary::ListSummary(const Category &category, Catalogue &catalogue, QLabel *count, QList<QLabel *> captions,
                         QObject *parent)
    : QObject(parent), m_category(category), m_catalogue(catalogue), m_count(count), m_captions(std::move(captions))
{
    for (QLabel *caption : std::as_const(m_captions))
        caption->installEventFilter(this);
    m_count->installEventFilter(this);
}

void ListSummary::refilled(const ListedRows &rows, qsizetype listed)
{
    m_rows = rows;
    m_listed = listed;
    // Counting a big table costs about as much as listing it, and nobody
    // reads the label of a tab out of sight.
    m_countPending = true;
    if (m_count->isVisible())
        showCount();
}

void ListSummary::showCount()
{
    const qsizetype parts = m_catalogue.rowCount(m_category);
    m_count->setText(QStringLiteral("%1 z %2").arg(count(m_listed), count(parts)));
    m_count->setToolTip(QString());
    m_countPending = false;
}

// Runs from the label's show event, before it is painted, where an error box
// has no place: the label says the count is unknown and why, and the next
// showing or refill tries again.
void ListSummary::countWhenShown()
{
    try {
        showCount();
    } catch (const Error &e) {
        m_count->setText(QStringLiteral("%1 z ?").arg(count(m_listed)));
        m_count->setToolTip(QStringLiteral("Počet součástek v tabulce nelze zjistit.\n") + e.message());
    }
}

QString ListSummary::rangeText(int row) const
{
    if (!m_rows || m_listed == 0)
        return QStringLiteral("V seznamu nejsou žádné součástky.");
    try {
        const std::optional<ValueSpan> span = m_catalogue.valueSpan(m_category, *m_rows, m_category.filterRows().at(row));
        if (!span)
            return QStringLiteral("V seznamu: žádná součástka nemá tento parametr vyplněný.");
        return QStringLiteral("V seznamu: od %1 do %2 (medián %3)")
            .arg(numberBoxText(span->min), numberBoxText(span->max), numberBoxText(span->median));
    } catch (const Error &e) {
        // A tooltip is no place for an error box: it says why it has no span.
        return QStringLiteral("Rozsah v seznamu nelze zjistit.\n") + e.message();
    }
}

bool ListSummary::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_count) {
        if (event->type() == QEvent::Show && m_countPending)
            countWhenShown();
        return false;
    }
    if (event->type() == QEvent::ToolTip) {
        const int row = int(m_captions.indexOf(qobject_cast<QLabel *>(watched)));
        if (row >= 0) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), rangeText(row), m_captions[row]);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace partanex
