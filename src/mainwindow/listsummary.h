#pragma once

#include "category.h"
#include "listedvalues.h"
#include "statements.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <optional>

class QLabel;

namespace partanex {

class Catalogue;
class CatalogueWorker;

// What a tab tells about the names it lists: the label under the list, "N z M"
// (names listed, parts in the table), and on each filter row's caption a
// tooltip with the span of that parameter among the listed names. The count
// follows every refill of a tab in sight; a tab out of sight counts when it is
// next shown, so start-up counts one table, not five. The spans of all rows
// are worked out together off the GUI thread, once per refill (or change of
// the table), when a tooltip first asks for one: a refill never waits for
// them, and hovering reads nothing.
class ListSummary final : public QObject
{
    Q_OBJECT
public:
    // `captions` are the filter rows' captions, in row order.
    ListSummary(const Category &category, Catalogue &catalogue, CatalogueWorker &reads, QLabel *count,
                QList<QLabel *> captions, QObject *parent = nullptr);

    // After a successful refill: `listed` names, the rows `rows`. Counts the
    // table's parts now when the label is in sight, else when it is next
    // shown; a count that fails reads "N z ?", with the reason in the
    // label's tooltip.
    // `note` follows the count after a dash ("0 z 200 – ...") until the
    // next refill. `mark` is the table's change mark as the refill read it
    // with the list (Catalogue::refreshNamesAndMark()), for the count now.
    void refilled(const ListedRows &rows, qsizetype listed, const QString &note = {},
                  const std::optional<QVariant> &mark = std::nullopt);
    // Whether refilled() will count at once (the label is in sight), for the
    // refill to read the count along with the list.
    bool countsAtRefill() const;
    // "V seznamu: od 0,1 do 200 (medián 45)" for filter row `row`, over the
    // given values only (Column::isGiven), with the number of parts without
    // one. Until the spans are read: a line that says so, and the reading
    // starts if it has not.
    QString rangeText(int row);
    // The listed rows' values may have changed (a write of this program or
    // another desk's commit): the spans are read again when next asked for.
    void tableChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readSpans();
    void showCount(const std::optional<QVariant> &mark);
    QString withNote(const QString &counted) const;
    void countOrSayWhyNot(const std::optional<QVariant> &mark = std::nullopt);

    const Category &m_category;
    Catalogue &m_catalogue;
    CatalogueWorker &m_reads;
    QString m_channel;
    QLabel *m_count;
    QList<QLabel *> m_captions;
    std::optional<ListedRows> m_rows;
    qsizetype m_listed = 0;
    QString m_note;
    bool m_countPending = false;
    // The spans of the current rows, per filter row, once read; or why they
    // could not be.
    std::optional<QList<ValueSpan>> m_spans;
    QString m_spanError;
    bool m_reading = false;
    QLabel *m_hovered = nullptr;  // the caption whose tooltip shows, if any
};

} // namespace partanex
