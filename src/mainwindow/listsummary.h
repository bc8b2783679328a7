#pragma once

#include "category.h"
#include "statements.h"

#include <QList>
#include <QObject>

#include <optional>

class QLabel;

namespace partanex {

class Catalogue;

// What a tab tells about the names it lists: the label under the list, "N z M"
// (names listed, parts in the table), and on each filter row's caption a
// tooltip with the span of that parameter among the listed names. The count
// follows every refill of a tab in sight; a tab out of sight counts when it is
// next shown, so start-up counts one table, not five. The span is worked out
// when the tooltip is asked for, so a refill never waits for it.
class ListSummary final : public QObject
{
    Q_OBJECT
public:
    // `captions` are the filter rows' captions, in row order.
    ListSummary(const Category &category, Catalogue &catalogue, QLabel *count, QList<QLabel *> captions,
                QObject *parent = nullptr);

    // After a successful refill: `listed` names, the rows `rows`. Counts the
    // table's parts now when the label is in sight (throws StoreError, and
    // the label keeps its text), else when it is next shown.
    void refilled(const ListedRows &rows, qsizetype listed);
    // "V seznamu: od 0,1 do 200 (medián 45)" for filter row `row`; NULL
    // values left out.
    QString rangeText(int row) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCount();
    void countWhenShown();

    const Category &m_category;
    Catalogue &m_catalogue;
    QLabel *m_count;
    QList<QLabel *> m_captions;
    std::optional<ListedRows> m_rows;
    qsizetype m_listed = 0;
    bool m_countPending = false;
};

} // namespace partanex
