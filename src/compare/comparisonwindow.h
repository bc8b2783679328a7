#pragma once

#include "comparison.h"

#include <QWidget>

class QLabel;
class QTableWidget;

namespace partanex {

class Catalogue;

// frmPorovnani: the parts that "Porovnat" collected, one column each, one row
// per parameter and the description last, the best and the worst value of
// each parameter marked. One window for the whole program; it reads the
// parts' values from the catalogue whenever it is shown and when a part is
// added, so a part changed or deleted meanwhile shows what the table holds.
class ComparisonWindow final : public QWidget
{
    Q_OBJECT
public:
    // The item data role that carries a value cell's Mark (as int).
    static constexpr int MarkRole = Qt::UserRole + 1;

    explicit ComparisonWindow(Catalogue &catalogue, QWidget *parent = nullptr);

    const Comparison &comparison() const { return m_comparison; }

    // btnPorovnatBT ...: adds the part and shows the window. A part of
    // another category asks first whether to start anew; the part already
    // there is only shown; a seventh part is refused.
    void addPart(const QString &categoryCode, const QString &name);
    // btnOdebrat1 ...: drops the part in that column (0-based).
    void removePart(int column);
    void showAndRaise();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool startAnewFor(const Category &c);
    // Reads the parts' values, then shows them; a failure is shown in the
    // error box and leaves the table as it was.
    void refresh();
    void rebuild();

    Catalogue &m_catalogue;
    Comparison m_comparison;
    QLabel *m_heading = nullptr;
    QTableWidget *m_table = nullptr;
};

} // namespace partanex
