#include "listsummary.h"

#include "catalogue.h"
#include "cataloguechanges.h"
#include "catalogueworker.h"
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

ListSummary::ListSummary(const Category &category, Catalogue &catalogue, CatalogueWorker &reads, QLabel *count,
                         QList<QLabel *> captions, QObject *parent)
    : QObject(parent), m_category(category), m_catalogue(catalogue), m_reads(reads),
      m_channel(QStringLiteral("spans:") + category.code), m_count(count), m_captions(std::move(captions))
{
    for (QLabel *caption : std::as_const(m_captions))
        caption->installEventFilter(this);
    m_count->installEventFilter(this);
    // This program's own writes change the spans; another desk's commits
    // come through tableChanged().
    connect(&m_catalogue.changes(), &CatalogueChanges::written, this, [this](const QString &table) {
        if (table == m_category.table)
            tableChanged();
    });
    connect(&m_reads, &CatalogueWorker::written, this, [this](const QString &table) {
        if (table == m_category.table)
            tableChanged();
    });
}

void ListSummary::refilled(const ListedRows &rows, qsizetype listed, const QString &note,
                           const std::optional<QVariant> &mark)
{
    m_rows = rows;
    m_listed = listed;
    m_note = note;
    tableChanged();
    // Counting a big table costs about as much as listing it, and nobody
    // reads the label of a tab out of sight. The refill's mark is good for
    // this count only: by the time the tab is shown it may be old.
    m_countPending = true;
    if (countsAtRefill())
        countOrSayWhyNot(mark);
}

bool ListSummary::countsAtRefill() const
{
    return m_count->isVisible();
}

void ListSummary::showCount(const std::optional<QVariant> &mark)
{
    const qsizetype parts = m_catalogue.rowCount(m_category, mark);
    m_count->setText(withNote(QStringLiteral("%1 z %2").arg(count(m_listed), count(parts))));
    m_count->setToolTip(QString());
    m_countPending = false;
}

// The list is refilled by now, and an error box over it would say the
// refill failed: the label says the count is unknown and why, and the next
// showing or refill tries again. From the label's show event too, before it
// is painted.
void ListSummary::countOrSayWhyNot(const std::optional<QVariant> &mark)
{
    try {
        showCount(mark);
    } catch (const Error &e) {
        m_count->setText(withNote(QStringLiteral("%1 z ?").arg(count(m_listed))));
        m_count->setToolTip(QStringLiteral("Počet součástek v tabulce nelze zjistit.\n") + e.message());
    }
}

QString ListSummary::withNote(const QString &counted) const
{
    return m_note.isEmpty() ? counted : counted + QStringLiteral(" – ") + m_note;
}

void ListSummary::tableChanged()
{
    m_reads.cancel(m_channel);
    m_reading = false;
    m_spans.reset();
    m_spanError.clear();
}

QString ListSummary::rangeText(int row)
{
    if (!m_rows || m_listed == 0)
        return QStringLiteral("V seznamu nejsou žádné součástky.");
    // A tooltip is no place for an error box: it says why it has no span.
    if (!m_spanError.isEmpty())
        return QStringLiteral("Rozsah v seznamu nelze zjistit.\n") + m_spanError;
    if (!m_spans) {
        readSpans();
        return QStringLiteral("Zjišťuji rozsah hodnot v seznamu…");
    }
    const ValueSpan &span = m_spans->at(row);
    QString text = span.count == 0
                       ? QStringLiteral("V seznamu: žádná součástka nemá tento parametr vyplněný.")
                       : QStringLiteral("V seznamu: od %1 do %2 (medián %3)")
                             .arg(numberBoxText(span.min), numberBoxText(span.max), numberBoxText(span.median));
    if (span.count > 0 && span.notGiven > 0)
        text += QStringLiteral("; bez údaje: %1").arg(count(span.notGiven));
    return text;
}

void ListSummary::readSpans()
{
    if (m_reading)
        return;
    m_reading = true;
    const Category *c = &m_category;
    m_reads.post<QList<ValueSpan>>(
        m_channel, this,
        [c, rows = *m_rows](Catalogue &catalogue, const JobControl &control) {
            QList<ValueSpan> spans;
            for (const Column &column : c->filterRows()) {
                control.throwIfCancelled();
                ListedColumn read;
                catalogue.readColumn(*c, rows, column, read);
                spans.append(spanOf(column, read.numbers));
            }
            return spans;
        },
        [this](CatalogueWorker::Outcome<QList<ValueSpan>> outcome) {
            m_reading = false;
            if (outcome.value)
                m_spans = std::move(*outcome.value);
            else
                m_spanError = outcome.error;
            // The tooltip that asked shows the answer.
            const int row = int(m_captions.indexOf(m_hovered));
            if (row >= 0 && QToolTip::isVisible())
                QToolTip::showText(m_hovered->mapToGlobal(m_hovered->rect().center()), rangeText(row), m_hovered);
        });
}

bool ListSummary::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_count) {
        if (event->type() == QEvent::Show && m_countPending)
            countOrSayWhyNot();
        return false;
    }
    if (event->type() == QEvent::ToolTip) {
        const int row = int(m_captions.indexOf(qobject_cast<QLabel *>(watched)));
        if (row >= 0) {
            m_hovered = m_captions[row];
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), rangeText(row), m_captions[row]);
            return true;
        }
    }
    if (event->type() == QEvent::Leave && watched == m_hovered)
        m_hovered = nullptr;
    return QObject::eventFilter(watched, event);
}

} // namespace partanex
