#include "plotwindow.h"

#include "catalogue.h"
#include "cataloguechanges.h"
#include "catalogueworker.h"
#include "errorguard.h"
#include "listedvalues.h"
#include "namelist.h"
#include "numberreader.h"
#include "plotview.h"
#include "windowhabits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace partanex {

namespace {

// A read that takes longer than this says so under the plot, with a way
// to cancel it.
constexpr int ProgressAfterMs = 300;
// A tooltip names this many of the parts under the mouse, then counts the rest.
constexpr int NamedAtMost = 10;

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

// "a 1 další", "a 3 další", "a 5 dalších".
QString andMore(qsizetype n)
{
    return n < 5 ? QStringLiteral("a %1 další").arg(count(n)) : QStringLiteral("a %1 dalších").arg(count(n));
}

// One column's values per row of `names`, NaN where the catalogue has no
// row of that name (any more).
std::vector<double> valuesInListOrder(Catalogue &catalogue, const Category &c, const ListedRows &rows,
                                      const Names &names, const Column &column)
{
    ListedColumn read;
    catalogue.readColumn(c, rows, column, read);
    const std::vector<qsizetype> positions = positionsInList(names, read.names);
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

} // namespace

// What one read brings back: the columns it read for the list it read them
// for, and the figures that tell whether that is still the list and the
// table the window shows.
struct PlotWindow::Read {
    std::shared_ptr<const Names> names;
    quint64 listGeneration = 0;
    quint64 tableVersion = 0;
    int xColumn = 0;
    int yColumn = 0;
    bool readX = false;  // the column read; the other one's values are kept
    bool readY = false;
    // The values of a column not read, as the window held them when it asked.
    std::shared_ptr<const std::vector<double>> keptX;
    std::shared_ptr<const std::vector<double>> keptY;
    // The scales the window would choose: the user's own tick where they
    // gave one, else what the values suggest.
    std::optional<bool> ownLogX;
    std::optional<bool> ownLogY;
    // Built on the worker, a million points being more than a GUI thread's
    // turn: the points on those scales, and what the values suggest.
    PlotPoints points;
    bool spansX = false;
    bool spansY = false;
};

PlotWindow::PlotWindow(const Category &category, Catalogue &catalogue, CatalogueWorker &reads, const NameList &names,
                       QWidget *parent)
    : QWidget(parent, Qt::Window), m_category(category), m_catalogue(catalogue), m_reads(reads), m_names(names),
      m_channel(QStringLiteral("plot:") + category.code)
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
        // Alt+X and Alt+Y: the axis's own letter.
        a.log = new QCheckBox(QStringLiteral("Logaritmická osa &") + letter);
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
    m_whole = new QPushButton(QStringLiteral("&Celý graf"));
    m_whole->setObjectName(QStringLiteral("btnGrafCely") + code);
    m_whole->setToolTip(QStringLiteral("Zobrazí všechny body seznamu (Home, dvojklik do grafu)."));
    m_whole->setEnabled(false);
    axes->addWidget(m_whole);

    m_view = new PlotView(m_points);
    m_view->setObjectName(QStringLiteral("grfBody") + code);
    m_view->setToolTipText([this](const QList<int> &rows) { return toolTip(rows); });
    connect(m_view, &PlotView::rowsClicked, this, &PlotWindow::pointsClicked);
    connect(m_view, &PlotView::zoomChanged, this, [this] {
        m_whole->setEnabled(m_view->isZoomed());
        showNote();
    });
    connect(m_whole, &QPushButton::clicked, m_view, qOverload<>(&PlotView::resetZoom));

    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("lblGrafPoznamka") + code);
    m_note->setWordWrap(true);
    m_cancel = new QPushButton(QStringLiteral("&Zrušit čtení"));
    m_cancel->setObjectName(QStringLiteral("btnGrafZrusit") + code);
    m_cancel->setVisible(false);
    connect(m_cancel, &QPushButton::clicked, this, &PlotWindow::cancelRead);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_note, 1);
    bottom->addWidget(m_cancel, 0, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(axes);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);
    closeWithEscapeAndCtrlW(this);

    m_readSoon.setSingleShot(true);
    m_readSoon.setInterval(0);
    connect(&m_readSoon, &QTimer::timeout, this, &PlotWindow::postRead);
    m_progressDelay.setSingleShot(true);
    m_progressDelay.setInterval(ProgressAfterMs);
    connect(&m_progressDelay, &QTimer::timeout, this, [this] {
        m_progressShown = true;
        m_cancel->setVisible(true);
        showNote();
    });

    // This program's own writes; another desk's commits come through
    // tableChanged().
    connect(&m_catalogue.changes(), &CatalogueChanges::written, this, &PlotWindow::tableWritten);
    connect(&m_reads, &CatalogueWorker::written, this, &PlotWindow::tableWritten);
    applyScales();
}

PlotWindow::~PlotWindow()
{
    m_reads.cancel(m_channel);
}

const Column &PlotWindow::numberColumn(int index) const
{
    return m_category.columnsOf(ColumnKind::Number).at(index);
}

bool PlotWindow::pointsOfList() const
{
    return m_rows && m_pointsNames && m_pointsListGeneration == m_listGeneration
           && m_pointsNames == m_names.snapshot();
}

bool PlotWindow::pointsCurrent() const
{
    return pointsOfList() && m_pointsTableVersion == m_tableVersion;
}

void PlotWindow::listRefilled(const ListedRows &rows)
{
    m_rows = rows;
    ++m_listGeneration;
    m_view->setHighlightedRow(-1);
    scheduleRead(false);
}

void PlotWindow::tableChanged()
{
    ++m_tableVersion;
    scheduleRead(false);
}

void PlotWindow::tableWritten(const QString &table)
{
    if (table == m_category.table)
        tableChanged();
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
    // What changed while the window was hidden is read now.
    scheduleRead(false);
}

void PlotWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nobody looks: the read waits for the next showing.
    if (m_reading) {
        m_reads.cancel(m_channel);
        m_readSoon.stop();
        m_userAsked = false;
        setReading(false);
    }
}

void PlotWindow::keyPressEvent(QKeyEvent *event)
{
    // Home from any control that has no use for it.
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        m_view->resetZoom();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlotWindow::scheduleRead(bool userAsked)
{
    if (!m_rows || !isVisible())
        return;
    m_userAsked = m_userAsked || userAsked;
    setReading(true);
    m_readSoon.start();
}

void PlotWindow::postRead()
{
    if (!m_rows || !isVisible()) {
        setReading(false);
        return;
    }
    // A new list or new values need both columns; otherwise only the axes
    // whose column changed. Whatever an outdated read would have brought is
    // in this one too.
    const bool whole = !pointsCurrent();
    const int xColumn = m_x.column->currentIndex();
    const int yColumn = m_y.column->currentIndex();
    const bool readX = whole || xColumn != m_x.shownColumn;
    const bool readY = whole || yColumn != m_y.shownColumn;
    if (!readX && !readY) {
        m_reads.cancel(m_channel);
        m_userAsked = false;
        setReading(false);
        return;
    }
    Read asked;
    asked.names = m_names.snapshot();
    asked.listGeneration = m_listGeneration;
    asked.tableVersion = m_tableVersion;
    asked.xColumn = xColumn;
    asked.yColumn = yColumn;
    asked.readX = readX;
    asked.readY = readY;
    if (!readX)
        asked.keptX = m_points.sharedXValues();
    if (!readY)
        asked.keptY = m_points.sharedYValues();
    if (m_x.userChoseLog)
        asked.ownLogX = m_x.log->isChecked();
    if (m_y.userChoseLog)
        asked.ownLogY = m_y.log->isChecked();
    setReading(true);
    const Category *c = &m_category;
    m_reads.post<Read>(
        m_channel, this,
        [c, rows = *m_rows, asked](Catalogue &catalogue, const JobControl &control) {
            Read read = asked;
            const QList<Column> &numbers = c->columnsOf(ColumnKind::Number);
            const bool same = asked.readX && asked.readY && asked.xColumn == asked.yColumn;
            const int steps = int(asked.readX) + int(asked.readY && !same);
            int step = 0;
            const auto column = [&](int index) {
                control.throwIfCancelled();
                const Column &col = numbers.at(index);
                control.progress(step++, steps, col.label());
                return valuesInListOrder(catalogue, *c, rows, *asked.names, col);
            };
            std::vector<double> x = asked.readX ? column(asked.xColumn) : *asked.keptX;
            std::vector<double> y = same ? x : asked.readY ? column(asked.yColumn) : *asked.keptY;
            control.throwIfCancelled();
            const Column &xColumn = numbers.at(asked.xColumn);
            const Column &yColumn = numbers.at(asked.yColumn);
            read.spansX = spansMoreThanTwoDecades(xColumn, x);
            read.spansY = spansMoreThanTwoDecades(yColumn, y);
            read.points.setLog(asked.ownLogX.value_or(read.spansX), asked.ownLogY.value_or(read.spansY));
            read.points.setValues(xColumn, std::move(x), yColumn, std::move(y));
            return read;
        },
        [this, asked](CatalogueWorker::Outcome<Read> outcome) {
            // Between a change and the read it asks for (posted on the next
            // turn of the event loop) this one may still come: it is
            // outdated all the same.
            if (asked.listGeneration != m_listGeneration || asked.tableVersion != m_tableVersion
                || asked.xColumn != m_x.column->currentIndex() || asked.yColumn != m_y.column->currentIndex())
                return;
            if (outcome.value)
                applyRead(std::move(*outcome.value));
            else
                readFailed(outcome.error);
        },
        [this](qint64, qint64, const QString &column) {
            m_progressText = column;
            if (m_progressShown)
                showNote();
        });
}

void PlotWindow::applyRead(Read read)
{
    m_userAsked = false;
    const bool xChanged = read.xColumn != m_x.shownColumn;
    const bool yChanged = read.yColumn != m_y.shownColumn;
    // The points came built from the column kept as it was then; should the
    // window hold other values of it by now, only the column read is taken.
    const bool keptAsTheyWere = (read.readX || read.keptX == m_points.sharedXValues())
                                && (read.readY || read.keptY == m_points.sharedYValues());
    if (keptAsTheyWere) {
        m_points.adopt(std::move(read.points));
    } else if (read.readX) {
        m_points.setX(numberColumn(read.xColumn), read.points.xValues());
    } else if (read.readY) {
        m_points.setY(numberColumn(read.yColumn), read.points.yValues());
    }
    if (read.readX && read.readY) {
        m_pointsNames = read.names;
        m_pointsListGeneration = read.listGeneration;
        m_pointsTableVersion = read.tableVersion;
    }
    m_x.shownColumn = read.xColumn;
    m_y.shownColumn = read.yColumn;
    // A zoom into one quantity means nothing in another.
    m_view->resetZoom(xChanged, yChanged);
    m_failure.clear();
    m_cancelled = false;
    setReading(m_readSoon.isActive());
    if (keptAsTheyWere) {
        chooseScales(read.spansX, read.spansY);
    } else {
        chooseScales(spansMoreThanTwoDecades(numberColumn(m_x.shownColumn), m_points.xValues()),
                     spansMoreThanTwoDecades(numberColumn(m_y.shownColumn), m_points.yValues()));
    }
}

void PlotWindow::readFailed(const QString &message)
{
    const bool userAsked = std::exchange(m_userAsked, false);
    m_failure = message;
    m_cancelled = false;
    setReading(m_readSoon.isActive());
    // The combo boxes say what the plot still shows.
    showShownColumns();
    showNote();
    // The user's own change of a column hears why it did not happen, as any
    // other action of theirs would; a read nobody asked for just says so
    // under the plot.
    if (userAsked)
        showError(this, message);
}

void PlotWindow::cancelRead()
{
    if (!m_reading)
        return;
    m_reads.cancel(m_channel);
    m_readSoon.stop();
    m_userAsked = false;
    m_cancelled = true;
    showShownColumns();
    setReading(false);
}

void PlotWindow::setReading(bool reading)
{
    if (reading == m_reading)
        return;
    m_reading = reading;
    m_view->setBusy(reading);
    if (reading) {
        m_progressText.clear();
        m_progressDelay.start();
        return;
    }
    m_progressDelay.stop();
    m_progressShown = false;
    m_cancel->setVisible(false);
    showNote();
}

void PlotWindow::columnChanged(Axis axis)
{
    AxisControls &a = controls(axis);
    a.userChoseLog = false;
    if (!m_rows) {
        a.shownColumn = a.column->currentIndex();
        return;
    }
    // Hidden: read with the other column when the window next shows.
    scheduleRead(true);
}

void PlotWindow::showShownColumns()
{
    for (const Axis axis : {Axis::X, Axis::Y}) {
        AxisControls &a = controls(axis);
        const QSignalBlocker blocker(a.column);
        a.column->setCurrentIndex(a.shownColumn);
    }
}

void PlotWindow::chooseScales(bool spansX, bool spansY)
{
    if (!m_x.userChoseLog)
        m_x.log->setChecked(spansX);
    if (!m_y.userChoseLog)
        m_y.log->setChecked(spansY);
    applyScales();
}

void PlotWindow::applyScales()
{
    m_points.setLog(m_x.log->isChecked(), m_y.log->isChecked());
    m_view->setCaptions(numberColumn(m_x.shownColumn).label(), numberColumn(m_y.shownColumn).label());
    m_view->pointsChanged();
    showNote();
}

void PlotWindow::showNote()
{
    if (m_reading && m_progressShown) {
        m_note->setText(m_progressText.isEmpty()
                            ? QStringLiteral("Načítám body grafu…")
                            : QStringLiteral("Načítám body grafu: hodnoty %1…").arg(m_progressText));
        return;
    }
    QStringList parts;
    if (m_rows && !pointsOfList()) {
        // Points of an older list (or none): no counts that would pass for
        // the new one.
        if (m_cancelled)
            parts << QStringLiteral("Čtení bylo zrušeno: graf ukazuje předchozí seznam.");
        else if (!m_failure.isEmpty())
            parts << QStringLiteral("Graf ukazuje předchozí seznam: hodnoty nového se nepodařilo přečíst.") << m_failure;
        else if (m_pointsNames)
            parts << QStringLiteral("Graf ukazuje předchozí seznam.");
        m_note->setText(parts.join(QLatin1Char(' ')));
        return;
    }
    if (m_rows && !pointsCurrent()) {
        // Values the catalogue may no longer hold: counted only while the
        // new ones are on their way.
        if (m_cancelled) {
            m_note->setText(
                QStringLiteral("Čtení bylo zrušeno: graf ukazuje hodnoty z doby před poslední změnou v katalogu."));
            return;
        }
        if (!m_failure.isEmpty()) {
            parts << QStringLiteral("Graf ukazuje hodnoty z doby před poslední změnou v katalogu: nové se nepodařilo "
                                    "přečíst.")
                  << m_failure;
            m_note->setText(parts.join(QLatin1Char(' ')));
            return;
        }
        parts << QStringLiteral("Graf ukazuje hodnoty z doby před poslední změnou v katalogu.");
    } else if (m_cancelled) {
        parts << QStringLiteral("Čtení bylo zrušeno: graf ukazuje dosavadní parametry.");
    }
    const PlotPoints &p = m_points;
    QString counted = QStringLiteral("Bodů v grafu: %1 z %2").arg(count(p.plotted()), count(p.listed()));
    if (p.notGiven() > 0)
        counted += QStringLiteral("; bez údaje: %1").arg(count(p.notGiven()));
    parts << counted + QLatin1Char('.');
    if (p.leftOutOfLog() > 0)
        parts << QStringLiteral("Vynecháno na logaritmické ose: %1 (nekladné hodnoty).").arg(count(p.leftOutOfLog()));
    if (p.infinite() > 0)
        parts << QStringLiteral("Vynecháno: %1 (nekonečná hodnota).").arg(count(p.infinite()));
    if (m_view->isZoomed())
        parts << QStringLiteral("Zobrazen výřez; celý graf ukáže klávesa Home nebo dvojklik.");
    m_note->setText(parts.join(QLatin1Char(' ')));
}

QString PlotWindow::pointText(int row) const
{
    const Column &x = numberColumn(m_x.shownColumn);
    const Column &y = numberColumn(m_y.shownColumn);
    return QStringLiteral("%1 — %2: %3, %4: %5")
        .arg(m_pointsNames->at(row), x.symbol(), valueText(m_points.xValues()[size_t(row)], x), y.symbol(),
             valueText(m_points.yValues()[size_t(row)], y));
}

QString PlotWindow::toolTip(const QList<int> &rows) const
{
    // Points of an older list would name the wrong parts.
    if (!pointsOfList())
        return {};
    QStringList lines;
    for (const int row : rows) {
        if (row < 0 || row >= m_pointsNames->count() || size_t(row) >= m_points.xValues().size())
            return {};
        if (lines.size() < NamedAtMost)
            lines << pointText(row);
    }
    if (rows.size() > NamedAtMost)
        lines << andMore(rows.size() - NamedAtMost);
    if (!pointsCurrent())
        lines << QStringLiteral("(hodnoty z doby před poslední změnou v katalogu)");
    return lines.join(QLatin1Char('\n'));
}

void PlotWindow::pointsClicked(const QList<int> &rows)
{
    if (!pointsOfList() || rows.isEmpty())
        return;
    // Several parts under one point: each click selects the next of them
    // in the list's order, then the first again.
    const qsizetype at = rows.indexOf(m_view->highlightedRow());
    emit rowClicked(at >= 0 && at + 1 < rows.size() ? rows[at + 1] : rows.first());
}

} // namespace partanex
