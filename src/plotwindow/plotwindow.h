#pragma once

#include "category.h"
#include "plotpoints.h"
#include "statements.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace partanex {

class Catalogue;
class CatalogueWorker;
class NameList;
class Names;
class PlotView;

// frmGraf<code>: the names of a tab's list as points in two number columns
// chosen in two combo boxes, each axis linear or logarithmic. The window
// reads the columns of exactly the rows the list shows, off the GUI thread
// on `reads` (on its channel "plot:<code>"), after every refill of the list,
// every write to its table and every change of a column; says with
// rowClicked() which list row the user clicked; and never touches the tab
// itself. While it reads, the points it has stay: a click or the mouse over
// them names a part only while they belong to the list the tab shows.
class PlotWindow final : public QWidget
{
    Q_OBJECT
public:
    PlotWindow(const Category &category, Catalogue &catalogue, CatalogueWorker &reads, const NameList &names,
               QWidget *parent = nullptr);
    ~PlotWindow() override;

    const Category &category() const { return m_category; }
    const PlotPoints &points() const { return m_points; }
    PlotView *view() const { return m_view; }
    // Whether a read is asked for or under way and not yet applied.
    bool reading() const { return m_reading; }

    // The list was refilled with these rows: read again now when the window
    // shows, else when it next shows. Errors are shown in the note.
    void listRefilled(const ListedRows &rows);
    // The tab's list selected this row (-1: none): drawn highlighted.
    void setSelectedRow(int row);
    void showAndRaise();

public slots:
    // The table's rows may have changed (another desk's commit): the points
    // are read again, now when the window shows, else when it next shows.
    void tableChanged();
    // Some catalogue wrote to `table`: the same, when it is this plot's.
    void tableWritten(const QString &table);

signals:
    // A click on the point of this list row.
    void rowClicked(int row);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Axis { X, Y };
    struct AxisControls {
        QComboBox *column = nullptr;
        QCheckBox *log = nullptr;
        int shownColumn = 0;       // the column whose values the plot holds
        bool userChoseLog = false; // the user's own tick, kept until the column changes
    };
    struct Read;

    AxisControls &controls(Axis axis) { return axis == Axis::X ? m_x : m_y; }
    const Column &numberColumn(int index) const;
    // The points belong to the list the tab shows now.
    bool pointsOfList() const;
    // ... and hold the values the catalogue held at the last change it told of.
    bool pointsCurrent() const;
    // Asks for a read of what the points lack, on the next turn of the
    // event loop, so that a write and the refill it brings read once.
    void scheduleRead(bool userAsked);
    void postRead();
    void applyRead(Read read);
    void readFailed(const QString &message);
    void cancelRead();
    void setReading(bool reading);
    void columnChanged(Axis axis);
    // The combo boxes back on the columns the points hold.
    void showShownColumns();
    // A log axis by default where the listed values span more than two
    // decades (as the worker found).
    void chooseScales(bool spansX, bool spansY);
    void applyScales();
    void showNote();
    QString toolTip(const QList<int> &rows) const;
    QString pointText(int row) const;
    void pointsClicked(const QList<int> &rows);

    const Category &m_category;
    Catalogue &m_catalogue;
    CatalogueWorker &m_reads;
    const NameList &m_names;
    const QString m_channel;
    PlotPoints m_points;
    AxisControls m_x;
    AxisControls m_y;
    PlotView *m_view = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_whole = nullptr;

    std::optional<ListedRows> m_rows;
    // Grow with each refill of the list and each change of its table; the
    // points remember the figures they were read at.
    quint64 m_listGeneration = 0;
    quint64 m_tableVersion = 0;
    quint64 m_pointsListGeneration = 0;
    quint64 m_pointsTableVersion = 0;
    std::shared_ptr<const Names> m_pointsNames;  // the names the points' rows index

    bool m_reading = false;
    bool m_userAsked = false;      // the read under way answers the user's change of a column
    QTimer m_readSoon;             // posts the read on the next turn of the event loop
    QTimer m_progressDelay;        // a progress line only for reads that take a while
    bool m_progressShown = false;
    QString m_progressText;
    QString m_failure;             // why the last read failed, until one succeeds
    bool m_cancelled = false;      // the user cancelled the last read
};

} // namespace partanex
