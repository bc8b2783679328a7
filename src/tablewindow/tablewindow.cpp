#include "tablewindow.h"

#include "cataloguetransfer.h"
#include "csvtransfer.h"
#include "errorguard.h"
#include "namelist.h"
#include "parttablemodel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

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
        break;
    }
    return 300;
}

// The wait cursor while a long read or write runs.
class BusyCursor final
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

} // namespace

TableWindow::TableWindow(const Category &category, Catalogue &catalogue, const NameList &names,
                         const std::optional<ListedRows> &rows, QWidget *parent)
    : QWidget(parent, Qt::Window), m_category(category), m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("frmTabulka") + category.code);
    setWindowTitle(category.title);
    resize(960, 540);

    m_model = new PartTableModel(category, catalogue, names, this);
    m_model->setListedRows(rows);
    connect(m_model, &PartTableModel::readFailed, this, [this](const QString &message) { showError(this, message); });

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
    for (int i = 0; i < m_model->columnCount(); ++i)
        header->resizeSection(i, columnWidth(m_model->column(i)));
    connect(header, &QHeaderView::sectionClicked, this, &TableWindow::headerClicked);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TableWindow::rowChanged);

    m_save = new QPushButton(QStringLiteral("Uložit CSV"));
    m_save->setObjectName(QStringLiteral("btnUlozCsv") + category.code);
    m_save->setAutoDefault(false);
    m_save->setToolTip(QStringLiteral("Uloží řádky tabulky v zobrazeném pořadí do souboru CSV."));
    connect(m_save, &QPushButton::clicked, this, qOverload<>(&TableWindow::saveCsv));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
}

TableWindow::~TableWindow() = default;

void TableWindow::showAndRaise()
{
    show();
    raise();
    activateWindow();
}

void TableWindow::follow(const ListedRows &rows)
{
    // The model went back to the list's order with the list itself.
    m_model->setListedRows(rows);
    if (m_sortColumn >= 0 && isVisible()) {
        guarded(this, [this] {
            BusyCursor busy;
            m_model->sortBy(m_sortColumn, m_sortOrder);
        });
    }
    m_sortColumn = m_model->sortColumn();
    m_sortOrder = m_model->sortOrder();
    showSortIndicator();
}

void TableWindow::headerClicked(int column)
{
    guarded(this, [this, column] {
        BusyCursor busy;
        if (column != m_model->sortColumn())
            m_model->sortBy(column, Qt::AscendingOrder);
        else if (m_model->sortOrder() == Qt::AscendingOrder)
            m_model->sortBy(column, Qt::DescendingOrder);
        else
            m_model->sortByList();
    });
    m_sortColumn = m_model->sortColumn();
    m_sortOrder = m_model->sortOrder();
    showSortIndicator();
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    if (!selected.isEmpty())
        m_view->scrollTo(selected.first());
}

void TableWindow::showSortIndicator()
{
    QHeaderView *header = m_view->horizontalHeader();
    header->setSortIndicatorShown(m_sortColumn >= 0);
    header->setSortIndicator(m_sortColumn, m_sortOrder);
}

void TableWindow::selectListRow(int listRow)
{
    m_following = true;
    if (listRow < 0 || listRow >= m_model->rowCount()) {
        m_view->selectionModel()->clearSelection();
    } else {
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
    emit rowSelected(selected.isEmpty() ? -1 : m_model->listRow(selected.first().row()));
}

void TableWindow::saveCsv()
{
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
    const csv::Dialect dialect = dialog.selectedNameFilter() == CatalogueTransfer::czechCsvFilter()
                                     ? csv::Dialect::czech()
                                     : csv::Dialect::standard();
    guarded(this, [&] {
        BusyCursor busy;
        saveCsv(path, dialect);
    });
}

int TableWindow::saveCsv(const QString &path, const csv::Dialect &dialect)
{
    const int rows = m_model->rowCount();
    std::vector<int> order(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        order[size_t(r)] = m_model->listRow(r);
    // Before the first refill nothing is listed, and the file holds its header alone.
    return csvtransfer::exportListed(m_catalogue, m_category, m_model->listedRows().value_or(ListedRows{}),
                                     m_model->names(), order, path, dialect);
}

} // namespace partanex
