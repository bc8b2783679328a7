/*
 * Shows one category's listed names as a table and keeps its row order, selection and CSV files in
 * step with the list. Header clicks, refills and writes to the table lead to requestSort(), which
 * posts a job that works on captured copies and hands the finished order to the model. The members
 * hold the order asked for and the model the order shown; cancelSort() sets the first back to the
 * second, so code that wants another state sets it afterwards. Saving captures the rows and their
 * order in the same way, but runs on a second worker made at first use.
 */
#include "tablewindow.h"

#include "catalogue.h"
#include "cataloguechanges.h"
#include "cataloguetransfer.h"
#include "catalogueworker.h"
#include "csvtransfer.h"
#include "errorguard.h"
#include "namelist.h"
#include "parttablemodel.h"
#include "progressline.h"
#include "tablesort.h"
#include "windowhabits.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <numeric>
#include <vector>

namespace partanex {

namespace {

// Widths that fit what each kind of column holds; the description takes the
// rest of the window.
int columnWidth(const Column &column)
{
    switch (column.kind) {
    case ColumnKind::Name:
        return 150;
    case ColumnKind::Number:
        return 95;
    case ColumnKind::SubType:
        return 85;
    case ColumnKind::Flag:
        return 90;
    case ColumnKind::Description:
        // Shares the 300 below, which also gives the function a result for a value outside the
        // enumerators.
        break;
    }
    return 300;
}

// Groups digits the Czech way whatever the system's locale, so 1234567 reads as 1 234 567.
QString czechCount(qint64 n)
{
    return QLocale(QLocale::Czech, QLocale::CzechRepublic).toString(qlonglong(n));
}

// Needs no category code, unlike sortChannel(), because each window saves on a worker of its own.
const QString SaveChannel = QStringLiteral("csv");

} // namespace

// The category, the catalogue and the shared worker are kept as references, so all three must
// outlive the window; the destructor still calls the worker.
TableWindow::TableWindow(const Category &category, Catalogue &catalogue, CatalogueWorker &reads, const NameList &names,
                         const std::optional<ListedRows> &rows, QWidget *parent)
    : QWidget(parent, Qt::Window), m_category(category), m_catalogue(catalogue), m_reads(reads)
{
    setObjectName(QStringLiteral("frmTabulka") + category.code);
    setWindowTitle(category.title);
    resize(960, 540);

    m_model = new PartTableModel(category, catalogue, names, this);
    // The first rows go in before the signals are connected: showStatus() writes to m_status,
    // which is created further down.
    m_model->setListedRows(rows);
    connect(m_model, &PartTableModel::readFailedNow, this, &TableWindow::showStatus);
    connect(m_model, &PartTableModel::valuesDropped, this, &TableWindow::showStatus);

    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("tblParametry") + category.code);
    // Every row as high as the font: a million rows lay out without asking
    // any of them for its size. Set before the model comes, as the header
    // resizes each of the model's rows one by one for a new default.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->hide();
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setAlternatingRowColors(true);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(true);
    // Sections exist only once the model is set, so the widths have to come after setModel().
    for (int i = 0; i < m_model->columnCount(); ++i)
        header->resizeSection(i, columnWidth(m_model->column(i)));
    connect(header, &QHeaderView::sectionClicked, this, &TableWindow::headerClicked);
    // setModel() gives the view a new selection model, so this connection must follow it; made
    // earlier, it would miss the selection model in use.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TableWindow::rowChanged);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblStav") + category.code);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("QLabel { color: #b71c1c; }"));
    m_status->hide();

    m_sorting = new ProgressLine(QStringLiteral("Razeni") + category.code, QStringLiteral("&Zrušit řazení"));
    connect(m_sorting, &ProgressLine::cancelRequested, this, &TableWindow::cancelSort);
    m_saving = new ProgressLine(QStringLiteral("Ukladani") + category.code, QStringLiteral("&Přerušit ukládání"));
    connect(m_saving, &ProgressLine::cancelRequested, this, &TableWindow::cancelSaving);

    m_save = new QPushButton(QStringLiteral("&Uložit CSV"));
    m_save->setObjectName(QStringLiteral("btnUlozCsv") + category.code);
    m_save->setAutoDefault(false);
    m_save->setToolTip(QStringLiteral("Uloží řádky tabulky v zobrazeném pořadí do souboru CSV."));
    // qOverload<>() picks the saveCsv() without parameters, the one that opens the dialog.
    connect(m_save, &QPushButton::clicked, this, qOverload<>(&TableWindow::saveCsv));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);
    layout->addWidget(m_sorting);
    layout->addWidget(m_saving);
    layout->addLayout(buttons);

    closeWithEscapeAndCtrlW(this);

    // This program's writes to the table, on the GUI thread's catalogue or
    // on the worker's (an import); another desk's commits come through
    // tableChanged().
    const auto written = [this](const QString &table) {
        // Both signals name the table written, and a write to another category's table must not
        // cost this window a reread and a sort.
        if (table == m_category.table)
            tableChanged();
    };
    connect(&m_catalogue.changes(), &CatalogueChanges::written, this, written);
    connect(&m_reads, &CatalogueWorker::written, this, written);
}

TableWindow::~TableWindow()
{
    // Nothing outdated keeps the shared worker busy for a window that is gone.
    m_reads.cancel(sortChannel());
}

void TableWindow::showAndRaise()
{
    show();
    raise();
    activateWindow();
}

// The worker is shared between windows, so the code in the channel's name keeps a cancel or busy
// check here from touching another table's sort.
QString TableWindow::sortChannel() const
{
    return QStringLiteral("sort:") + m_category.code;
}

bool TableWindow::isSorting() const
{
    return m_reads.busy(sortChannel());
}

bool TableWindow::isSaving() const
{
    return m_saves && m_saves->busy(SaveChannel);
}

// Made from the configuration of the window's catalogue at the first save, then kept for later
// ones; isSaving() checks the pointer itself so that asking creates no worker.
CatalogueWorker &TableWindow::saves()
{
    if (!m_saves)
        m_saves = std::make_unique<CatalogueWorker>(m_catalogue.config());
    return *m_saves;
}

void TableWindow::follow(const ListedRows &rows)
{
    // The model went back to the list's order with the list itself.
    m_model->setListedRows(rows);
    m_sortProblem.clear();
    // m_sortColumn is the order asked for, so a sort still running when the refill comes is asked
    // for again with the new rows.
    if (m_sortColumn >= 0 && isVisible()) {
        requestSort(m_sortColumn, m_sortOrder, false);
    } else {
        // cancelSort() copies the model's order into the members, so the reset to no sorting comes
        // after it.
        cancelSort();
        m_sortColumn = -1;
        m_sortOrder = Qt::AscendingOrder;
        m_sortWhenShown = false;
    }
    showSortIndicator();
    showStatus();
}

void TableWindow::tableChanged()
{
    // The values are dropped even when no sort follows, since the cells shown may be outdated too.
    m_model->reread();
    // The list's own order does not depend on the values, so a change to them cannot disturb it.
    if (m_sortColumn < 0)
        return;
    // A hidden table only notes the change: ten writes while it is out of sight cost one sort when
    // it is shown.
    if (isVisible())
        requestSort(m_sortColumn, m_sortOrder, false);
    else
        m_sortWhenShown = true;
}

void TableWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_sortWhenShown) {
        m_sortWhenShown = false;
        // sortBy(-1) leaves the flag set, so there may be no column left to sort by.
        if (m_sortColumn >= 0)
            requestSort(m_sortColumn, m_sortOrder, false);
    }
}

void TableWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nobody waits for the order of a table out of sight; it is sorted again
    // when shown if the table changes meanwhile.
    if (isSorting()) {
        cancelSort();
        // Reads the column after cancelSort() has set it back to the one shown. With the table
        // sorted by column 2 and a click on column 4 still pending, hiding drops 4 and the next
        // show sorts by 2 again.
        m_sortWhenShown = m_sortColumn >= 0;
    }
}

void TableWindow::headerClicked(int column)
{
    // The cycle goes on from the order asked for last, even before it came.
    if (column != m_sortColumn)
        sortBy(column, Qt::AscendingOrder);
    else if (m_sortOrder == Qt::AscendingOrder)
        sortBy(column, Qt::DescendingOrder);
    else
        sortBy(-1);
    // Serves the orders that are applied at once; a background sort scrolls again when its result
    // arrives.
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        m_view->scrollTo(selected.first());
}

void TableWindow::sortBy(int column, Qt::SortOrder order)
{
    if (column >= 0) {
        requestSort(column, order, true);
        return;
    }
    // Cancelled first, or the result of a running sort could later replace the list's order.
    cancelSort();
    m_model->sortByList();
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
    showSortIndicator();
}

void TableWindow::requestSort(int column, Qt::SortOrder order, bool asked)
{
    m_sortColumn = column;
    m_sortOrder = order;
    m_sortProblem.clear();
    showSortIndicator();
    showStatus();
    // The shared pointer keeps these names alive for the job even if the list is refilled, and its
    // identity later tells whether the result still belongs to the list shown.
    const std::shared_ptr<const Names> names = m_model->names().snapshot();
    const std::optional<ListedRows> &rows = m_model->listedRows();
    if (!rows || names->isEmpty()) {
        // Nothing listed, nothing to read.
        cancelSort();
        // cancelSort() has just overwritten both members with the order shown, so the request is
        // put back.
        m_sortColumn = column;
        m_sortOrder = order;
        // Each row maps to itself, 0, 1, 2 and so on, so the model records the column and
        // direction without moving a row.
        std::vector<int> none(size_t(m_model->rowCount()));
        std::iota(none.begin(), none.end(), 0);
        m_model->applyOrder(column, order, std::move(none));
        showSortIndicator();
        return;
    }
    const Category *c = &m_category;
    // A copy, so that the job never reaches into the model, which belongs to the GUI thread.
    const Column sorted = m_model->column(column);
    m_sorting->start(QStringLiteral("Řadím podle „%1“…").arg(sorted.label()));
    // The first function gets the worker's catalogue and uses only what it captured; the other two
    // touch widgets and the model, so they belong on the GUI thread.
    m_reads.post<std::vector<int>>(
        sortChannel(), this,
        [c, rows = *rows, names, sorted, order](Catalogue &catalogue, const JobControl &control) {
            return tablesort::sortListed(catalogue, *c, rows, *names, sorted, order, control);
        },
        [this, names, column, order, asked, label = sorted.label()](CatalogueWorker::Outcome<std::vector<int>> outcome) {
            // Comes before the checks so that the progress line ends on each way out, including a
            // failure or an outdated result.
            m_sorting->finish();
            // Another list came meanwhile without a sort of its own.
            if (names != m_model->names().snapshot())
                return;
            if (!outcome.value) {
                // The table stays in the order it has.
                m_sortColumn = m_model->sortColumn();
                m_sortOrder = m_model->sortOrder();
                showSortIndicator();
                const QString problem = QStringLiteral("Tabulku nelze seřadit podle „%1“: %2").arg(label, outcome.error);
                if (asked) {
                    showError(this, problem);
                } else {
                    m_sortProblem = problem;
                    showStatus();
                }
                return;
            }
            m_model->applyOrder(column, order, std::move(*outcome.value));
            // The new order may have moved the selected row out of sight.
            const QModelIndexList selected = m_view->selectionModel()->selectedRows();
            if (!selected.isEmpty())
                m_view->scrollTo(selected.first());
        },
        [this](qint64 done, qint64 total, const QString &text) { m_sorting->progress(done, total, text); });
}

void TableWindow::cancelSort()
{
    m_reads.cancel(sortChannel());
    m_sorting->finish();
    m_sortColumn = m_model->sortColumn();
    m_sortOrder = m_model->sortOrder();
    showSortIndicator();
}

void TableWindow::showSortIndicator()
{
    QHeaderView *header = m_view->horizontalHeader();
    // A column of -1 means the list's order, which shows no arrow.
    header->setSortIndicatorShown(m_sortColumn >= 0);
    header->setSortIndicator(m_sortColumn, m_sortOrder);
}

void TableWindow::showStatus()
{
    // Built afresh from the model's read error and the last sort problem, so it can be called
    // after either changes; both may show at once, on separate lines.
    QStringList lines;
    if (m_model->readFailed())
        lines << QStringLiteral("Hodnoty označené „%1“ se nepodařilo načíst: %2 Načtou se znovu po další změně "
                                "tabulky nebo obnovení seznamu.")
                     .arg(PartTableModel::UnreadText, m_model->readError());
    if (!m_sortProblem.isEmpty())
        lines << m_sortProblem;
    m_status->setText(lines.join(QLatin1Char('\n')));
    m_status->setVisible(!lines.isEmpty());
}

void TableWindow::selectListRow(int listRow)
{
    // Changing the selection calls rowChanged() before this method returns; the flag stops it from
    // sending the list's own selection back to the list.
    m_following = true;
    // Covers -1 for no selection as well as a row beyond the model's end.
    if (listRow < 0 || listRow >= m_model->rowCount()) {
        m_view->selectionModel()->clearSelection();
    } else {
        // The list row is turned into its place in the current sort order. The current column is
        // kept so the view does not jump sideways; without a current cell its -1 becomes 0.
        const QModelIndex index = m_model->index(m_model->tableRow(listRow), std::max(0, m_view->currentIndex().column()));
        m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(index);
    }
    m_following = false;
}

void TableWindow::rowChanged()
{
    if (m_following)
        return;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    // The row goes back through the sort order, as the list knows only its own numbering; -1 says
    // that nothing is selected.
    emit rowSelected(selected.isEmpty() ? -1 : m_model->listRow(selected.first().row()));
}

void TableWindow::saveCsv()
{
    // One save at a time: both the channel and the progress line serve a single file.
    if (isSaving())
        return;
    QFileDialog dialog(this, QStringLiteral("Uložit tabulku do CSV"));
    dialog.setObjectName(QStringLiteral("UlozitCsvDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.setNameFilters({CatalogueTransfer::standardCsvFilter(), CatalogueTransfer::czechCsvFilter()});
    dialog.setDirectory(m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder);
    dialog.selectFile(m_category.table + QStringLiteral(".csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    m_lastFolder = QFileInfo(path).absolutePath();
    // The filter chosen in the dialog, not the file's name, decides the dialect; anything but the
    // Czech filter gives the standard one.
    const csv::Dialect dialect = dialog.selectedNameFilter() == CatalogueTransfer::czechCsvFilter()
                                     ? csv::Dialect::czech()
                                     : csv::Dialect::standard();
    startSaving(path, dialect);
}

void TableWindow::startSaving(const QString &path, const csv::Dialect &dialect)
{
    const Category *c = &m_category;
    const std::shared_ptr<const Names> names = m_model->names().snapshot();
    // Before the first refill nothing is listed, and the file holds its header alone.
    const ListedRows rows = m_model->listedRows().value_or(ListedRows{});
    // The order is taken now, together with the names and rows, so a sort or refill during the
    // save does not change what the file holds.
    std::vector<int> order = m_model->shownOrder();
    const QString file = QFileInfo(path).fileName();
    m_save->setEnabled(false);
    m_saving->start(QStringLiteral("Ukládám „%1“…").arg(file));
    saves().post<int>(
        SaveChannel, this,
        [c, names, rows, order = std::move(order), path, dialect, file](Catalogue &catalogue,
                                                                        const JobControl &control) {
            const qint64 total = qint64(order.size());
            return csvtransfer::exportListed(catalogue, *c, rows, *names, order, path, dialect,
                                             [&](qsizetype written) {
                                                 // Checked before progress is reported; the exception
                                                 // leaves through exportListed() and so ends the
                                                 // export.
                                                 control.throwIfCancelled();
                                                 control.progress(written, total,
                                                                  QStringLiteral("Ukládám „%1“: %2 z %3 řádků…")
                                                                      .arg(file, czechCount(written), czechCount(total)));
                                             });
        },
        [this](CatalogueWorker::Outcome<int> outcome) {
            // The progress line and button are restored on success and failure alike; the count of
            // rows written is not shown.
            m_saving->finish();
            m_save->setEnabled(true);
            if (!outcome.value)
                showError(this, outcome.error);
        },
        [this](qint64 done, qint64 total, const QString &text) { m_saving->progress(done, total, text); });
}

void TableWindow::cancelSaving()
{
    // The job stops at its next row count; the half-written file goes with it.
    if (m_saves)
        m_saves->cancel(SaveChannel);
    // The window is ready at once, without waiting for the job to notice the cancellation.
    m_saving->finish();
    m_save->setEnabled(true);
}

int TableWindow::saveCsv(const QString &path, const csv::Dialect &dialect)
{
    // Runs on the caller's thread with the window's own catalogue and passes no progress callback,
    // so it cannot be cancelled; errors reach the caller as exceptions instead of a box.
    return csvtransfer::exportListed(m_catalogue, m_category, m_model->listedRows().value_or(ListedRows{}),
                                     *m_model->names().snapshot(), m_model->shownOrder(), path, dialect);
}

} // namespace partanex
