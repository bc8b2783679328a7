#include "plotwindow.h"

#include "catalogue.h"
#include "errorguard.h"
#include "listedvalues.h"
#include "namelist.h"
#include "numberreader.h"
#include "plotview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace partanex {

namespace {

QString count(qsizetype n)
{
    return QLocale(QLocale::Czech, QLocale::CzechRepublic).toString(qlonglong(n));
}

// "45 V", "300 MHz"; a unit-less column ("-") shows the number alone.
QString valueText(double value, const Column &column)
{
    const QString unit = column.unit;
    const QString number = numberBoxText(value);
    return unit.isEmpty() || unit == QStringLiteral("-") ? number : number + QLatin1Char(' ') + unit;
}

} // namespace

PlotWindow::PlotWindow(const Category &category, Catalogue &catalogue, const NameList &names, QWidget *parent)
    : QWidget(parent, Qt::Window), m_category(category), m_catalogue(catalogue), m_names(names)
{
    const QString &code = category.code;
    setObjectName(QStringLiteral("frmGraf") + code);
    setWindowTitle(category.title + QStringLiteral(" – graf"));

    const QList<Column> &numbers = category.columnsOf(ColumnKind::Number);
    auto *axes = new QHBoxLayout;
    for (const Axis axis : {Axis::X, Axis::Y}) {
        const QString letter = axis == Axis::X ? QStringLiteral("X") : QStringLiteral("Y");
        AxisControls &a = controls(axis);
        a.column = new QComboBox;
        a.column->setObjectName(QStringLiteral("cmbGraf") + letter + code);
        for (const Column &c : numbers)
            a.column->addItem(c.label());
        // The first two number columns, or the only one twice.
        a.shownColumn = axis == Axis::X ? 0 : int(std::min<qsizetype>(1, numbers.size() - 1));
        a.column->setCurrentIndex(a.shownColumn);
        a.log = new QCheckBox(QStringLiteral("Logaritmická osa ") + letter);
        a.log->setObjectName(QStringLiteral("chkGrafLog") + letter + code);
        auto *caption = new QLabel(letter + QLatin1Char(':'));
        caption->setBuddy(a.column);
        axes->addWidget(caption);
        axes->addWidget(a.column);
        axes->addWidget(a.log);
        axes->addSpacing(24);
        connect(a.column, &QComboBox::currentIndexChanged, this, [this, axis] { columnChanged(axis); });
        // Only the user's own click is a choice to keep; the default is set
        // without one.
        connect(a.log, &QCheckBox::clicked, this, [this, axis] {
            controls(axis).userChoseLog = true;
            applyScales();
        });
    }
    axes->addStretch(1);

    m_view = new PlotView(m_points);
    m_view->setObjectName(QStringLiteral("grfBody") + code);
    m_view->setToolTipText([this](int row) { return toolTip(row); });
    connect(m_view, &PlotView::rowClicked, this, [this](int row) {
        if (!m_stale)
            emit rowClicked(row);
    });
    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("lblGrafPoznamka") + code);
    m_note->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(axes);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_note);
    applyScales();
}

const Column &PlotWindow::column(const AxisControls &axis) const
{
    return m_category.columnsOf(ColumnKind::Number).at(axis.column->currentIndex());
}

void PlotWindow::listRefilled(const ListedRows &rows)
{
    m_rows = rows;
    m_stale = true;
    m_view->setHighlightedRow(-1);
    if (isVisible())
        reload();
}

void PlotWindow::setSelectedRow(int row)
{
    m_view->setHighlightedRow(row);
}

void PlotWindow::showAndRaise()
{
    show();
    raise();
    activateWindow();
}

void PlotWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale)
        reload();
}

std::vector<double> PlotWindow::read(const Column &column)
{
    ListedColumn read;
    m_catalogue.readColumn(m_category, *m_rows, column, read);
    const std::vector<qsizetype> positions = positionsInList(m_names, read.names);
    // The usual case: the engine returned the rows in the list's order.
    bool inOrder = positions.size() == read.numbers.size();
    for (size_t row = 0; inOrder && row < positions.size(); ++row)
        inOrder = positions[row] == qsizetype(row);
    if (inOrder)
        return std::move(read.numbers);
    std::vector<double> values(positions.size(), std::numeric_limits<double>::quiet_NaN());
    for (size_t row = 0; row < positions.size(); ++row) {
        if (positions[row] >= 0)
            values[row] = read.numbers[size_t(positions[row])];
    }
    return values;
}

void PlotWindow::reload()
{
    if (!m_rows)
        return;
    guarded(this, [this] {
        std::vector<double> x = read(column(m_x));
        std::vector<double> y = m_y.column->currentIndex() == m_x.column->currentIndex() ? x : read(column(m_y));
        m_points.setValues(std::move(x), std::move(y));
        m_x.shownColumn = m_x.column->currentIndex();
        m_y.shownColumn = m_y.column->currentIndex();
        m_stale = false;
        chooseScales();
    });
    if (m_stale)
        m_note->setText(QStringLiteral("Graf ukazuje předchozí seznam: hodnoty nového se nepodařilo přečíst."));
}

void PlotWindow::columnChanged(Axis axis)
{
    AxisControls &a = controls(axis);
    a.userChoseLog = false;
    if (!m_rows) {
        a.shownColumn = a.column->currentIndex();
        return;
    }
    if (!isVisible()) {
        // Read with the other column when the window next shows.
        m_stale = true;
        return;
    }
    if (m_stale) {
        // The points belong to an older list: both columns are read again.
        reload();
        return;
    }
    bool done = false;
    guarded(this, [&] {
        std::vector<double> values = read(column(a));
        if (axis == Axis::X)
            m_points.setX(std::move(values));
        else
            m_points.setY(std::move(values));
        a.shownColumn = a.column->currentIndex();
        chooseScales();
        done = true;
    });
    if (!done) {
        // The plot still shows the column it had: so does the combo box.
        const QSignalBlocker blocker(a.column);
        a.column->setCurrentIndex(a.shownColumn);
    }
}

void PlotWindow::chooseScales()
{
    if (!m_x.userChoseLog)
        m_x.log->setChecked(spansMoreThanTwoDecades(m_points.xValues()));
    if (!m_y.userChoseLog)
        m_y.log->setChecked(spansMoreThanTwoDecades(m_points.yValues()));
    applyScales();
}

void PlotWindow::applyScales()
{
    m_points.setLog(m_x.log->isChecked(), m_y.log->isChecked());
    const QList<Column> &numbers = m_category.columnsOf(ColumnKind::Number);
    m_view->setCaptions(numbers.at(m_x.shownColumn).label(), numbers.at(m_y.shownColumn).label());
    m_view->pointsChanged();
    showNote();
}

void PlotWindow::showNote()
{
    const PlotPoints &p = m_points;
    QStringList parts{QStringLiteral("Bodů v grafu: %1 z %2.").arg(count(p.plotted()), count(p.listed()))};
    if (p.withoutValue() > 0)
        parts << QStringLiteral("Bez hodnoty X nebo Y: %1.").arg(count(p.withoutValue()));
    if (p.leftOutOfLog() > 0)
        parts << QStringLiteral("Vynecháno na logaritmické ose: %1 (nekladné hodnoty).").arg(count(p.leftOutOfLog()));
    m_note->setText(parts.join(QLatin1Char(' ')));
}

QString PlotWindow::toolTip(int row) const
{
    // Points of an older list would name the wrong parts.
    if (m_stale || row < 0 || row >= m_names.count() || size_t(row) >= m_points.xValues().size())
        return {};
    const QList<Column> &numbers = m_category.columnsOf(ColumnKind::Number);
    const Column &x = numbers.at(m_x.shownColumn);
    const Column &y = numbers.at(m_y.shownColumn);
    return QStringLiteral("%1 — %2: %3, %4: %5")
        .arg(m_names.name(row), x.symbol(), valueText(m_points.xValues()[size_t(row)], x), y.symbol(),
             valueText(m_points.yValues()[size_t(row)], y));
}

} // namespace partanex
