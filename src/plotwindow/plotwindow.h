#pragma once

#include "category.h"
#include "plotpoints.h"
#include "statements.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;

namespace partanex {

class Catalogue;
class NameList;
class PlotView;

// frmGraf<code>: the names of a tab's list as points in two number columns
// chosen in two combo boxes, each axis linear or logarithmic. The window
// reads the columns of exactly the rows the list shows, follows every refill
// of the list, and says with rowClicked() which list row the user clicked;
// it never touches the tab itself.
class PlotWindow final : public QWidget
{
    Q_OBJECT
public:
    PlotWindow(const Category &category, Catalogue &catalogue, const NameList &names, QWidget *parent = nullptr);

    const Category &category() const { return m_category; }
    const PlotPoints &points() const { return m_points; }
    PlotView *view() const { return m_view; }

    // The list was refilled with these rows: read again now when the window
    // shows, else when it next shows. Errors are shown, not thrown.
    void listRefilled(const ListedRows &rows);
    // The tab's list selected this row (-1: none): drawn highlighted.
    void setSelectedRow(int row);
    void showAndRaise();

signals:
    // A click on the point of this list row.
    void rowClicked(int row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Axis { X, Y };
    struct AxisControls {
        QComboBox *column = nullptr;
        QCheckBox *log = nullptr;
        int shownColumn = 0;       // the column whose values the plot holds
        bool userChoseLog = false; // the user's own tick, kept until the column changes
    };

    AxisControls &controls(Axis axis) { return axis == Axis::X ? m_x : m_y; }
    const Column &column(const AxisControls &axis) const;
    // Reads both columns for the listed rows; on failure the plot stays.
    void reload();
    void columnChanged(Axis axis);
    // One column's values per list row, NaN where a row has none.
    std::vector<double> read(const Column &column);
    // A log axis by default where the listed values span more than two decades.
    void chooseScales();
    void applyScales();
    void showNote();
    QString toolTip(int row) const;

    const Category &m_category;
    Catalogue &m_catalogue;
    const NameList &m_names;
    PlotPoints m_points;
    AxisControls m_x;
    AxisControls m_y;
    PlotView *m_view = nullptr;
    QLabel *m_note = nullptr;
    std::optional<ListedRows> m_rows;
    // The points belong to an older list: read again before showing them,
    // and no click on them selects anything.
    bool m_stale = false;
};

} // namespace partanex
