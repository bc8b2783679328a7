#include "comparisonwindow.h"

#include "errorguard.h"
#include "numberreader.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace partanex {

namespace {

const QColor BestColour(0x1b, 0x7a, 0x1b);
const QColor WorstColour(0xc6, 0x28, 0x28);
const QColor DeletedColour(0x80, 0x80, 0x80);

// The first row holds each column's "Odebrat"; the parameters follow, the
// description last.
constexpr int RemoveRow = 0;
constexpr int FirstParameterRow = 1;

// A stored value as the other windows show it: a number in the Czech form
// (the not-given value as "-10"), nothing for a missing one, foreign text as
// it is.
QString valueText(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return {};
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return ok ? numberBoxText(value) : stored.toString();
}

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

void mark(QTableWidgetItem *item, Mark m)
{
    item->setData(ComparisonWindow::MarkRole, int(m));
    if (m == Mark::None)
        return;
    // Colour alone is not enough: the best is also bold, and both say
    // what they are.
    QFont font = item->font();
    font.setBold(m == Mark::Best);
    item->setFont(font);
    item->setForeground(m == Mark::Best ? BestColour : WorstColour);
    item->setToolTip(m == Mark::Best ? QStringLiteral("nejlepší") : QStringLiteral("nejhorší"));
}

QTableWidgetItem *deletedCell()
{
    QTableWidgetItem *item = cell(QStringLiteral("smazána"));
    QFont font = item->font();
    font.setItalic(true);
    item->setFont(font);
    item->setForeground(DeletedColour);
    item->setToolTip(QStringLiteral("Součástka už v tabulce není."));
    return item;
}

} // namespace

ComparisonWindow::ComparisonWindow(Catalogue &catalogue, QWidget *parent)
    : QWidget(parent, Qt::Window), m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("frmPorovnani"));
    setWindowTitle(QStringLiteral("Porovnání součástek"));

    m_heading = new QLabel;
    m_heading->setObjectName(QStringLiteral("lblPorovnani"));
    m_table = new QTableWidget;
    m_table->setObjectName(QStringLiteral("tblPorovnani"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setMinimumSectionSize(110);
    // A bold heading would read as a mark of its own.
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *legend = new QLabel(QStringLiteral(
        "Tučně zeleně nejlepší hodnota parametru, červeně nejhorší; hodnoty, které se liší nejvýše o 1 %, "
        "platí za stejné. Napájecí napětí se neoznačuje: vyšší ani nižší není lepší. "
        "Hodnota -10 znamená, že údaj není zadán."));
    legend->setObjectName(QStringLiteral("lblLegenda"));
    legend->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_table, 1);
    layout->addWidget(legend);
    resize(820, 520);
    rebuild();
}

void ComparisonWindow::showAndRaise()
{
    show();
    raise();
    activateWindow();
}

void ComparisonWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

bool ComparisonWindow::startAnewFor(const Category &c)
{
    // The user sees what would be dropped while deciding.
    showAndRaise();
    QMessageBox question(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                         QStringLiteral("Porovnání obsahuje jinou kategorii. Začít nové?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("QuestionBox"));
    question.setDefaultButton(QMessageBox::No);
    question.setEscapeButton(QMessageBox::No);
    if (question.exec() != QMessageBox::Yes)
        return false;
    m_comparison.restart(c);
    return true;
}

void ComparisonWindow::addPart(const QString &categoryCode, const QString &name)
{
    guarded(this, [&] {
        const Category &c = category(categoryCode);
        Comparison::Outcome outcome = m_comparison.add(c, name);
        if (outcome == Comparison::Outcome::OtherCategory) {
            if (!startAnewFor(c))
                return;
            outcome = m_comparison.add(c, name);
        }
        // Shown before the refusal, so that the user sees which parts fill it.
        if (isVisible())
            refresh();
        showAndRaise();
        if (outcome == Comparison::Outcome::Full)
            showRefusal(this, QStringLiteral("Porovnat lze nejvýše %1 součástek. Odeberte některou, než přidáte „%2“.")
                                  .arg(Comparison::MaxParts)
                                  .arg(name));
    });
}

void ComparisonWindow::removePart(int column)
{
    m_comparison.remove(column);
    rebuild();
}

void ComparisonWindow::refresh()
{
    guarded(this, [this] {
        m_comparison.refresh(m_catalogue);
        rebuild();
    });
}

void ComparisonWindow::rebuild()
{
    // Emptied first: removing the rows lets the view delete the old
    // "Odebrat" buttons later, since one of them may be what runs this.
    // Until then they must not answer to their names.
    for (int p = 0; p < m_table->columnCount(); ++p) {
        if (QWidget *old = m_table->cellWidget(RemoveRow, p))
            old->setObjectName(QString());
    }
    m_table->setRowCount(0);
    m_table->setColumnCount(0);
    const Category *c = m_comparison.category();
    const int parts = m_comparison.size();
    if (!c || parts == 0) {
        m_heading->setText(QStringLiteral("Porovnání je prázdné. Vyberte součástku v seznamu a stiskněte „Porovnat“."));
        return;
    }
    m_heading->setText(QStringLiteral("%1: %2 z nejvýše %3 součástek")
                           .arg(c->title)
                           .arg(parts)
                           .arg(Comparison::MaxParts));

    const QList<Column> &rows = c->filterRows();
    const int descriptionRow = FirstParameterRow + int(rows.size());
    m_table->setColumnCount(parts);
    m_table->setRowCount(descriptionRow + 1);
    m_table->setHorizontalHeaderLabels(m_comparison.names());
    QStringList rowLabels{QString()};
    for (const Column &col : rows)
        rowLabels.append(col.label());
    rowLabels.append(QStringLiteral("Popis"));
    m_table->setVerticalHeaderLabels(rowLabels);

    for (int p = 0; p < parts; ++p) {
        auto *remove = new QPushButton(QStringLiteral("Odebrat"));
        remove->setObjectName(QStringLiteral("btnOdebrat%1").arg(p + 1));
        remove->setToolTip(QStringLiteral("Odebrat „%1“ z porovnání").arg(m_comparison.names().at(p)));
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, [this, p] { removePart(p); });
        m_table->setCellWidget(RemoveRow, p, remove);
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QList<Mark> marks = m_comparison.marks(r);
        for (int p = 0; p < parts; ++p) {
            if (m_comparison.isDeleted(p)) {
                m_table->setItem(FirstParameterRow + r, p, deletedCell());
                continue;
            }
            const QVariant stored = m_comparison.value(p, r);
            QTableWidgetItem *item = cell(valueText(stored));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            mark(item, marks.value(p, Mark::None));
            m_table->setItem(FirstParameterRow + r, p, item);
        }
    }
    for (int p = 0; p < parts; ++p) {
        QTableWidgetItem *item = m_comparison.isDeleted(p) ? deletedCell() : cell(m_comparison.description(p));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_table->setItem(descriptionRow, p, item);
    }
}

} // namespace partanex
