/*
 * Shows the comparison as a table and keeps it in step with the catalogue. Showing the window,
 * adding a part to it while visible and a write to the parts' table all lead to refresh(), which
 * redraws at once and posts a read to the worker. The answer goes into m_comparison and a second
 * rebuild() draws it. Cells are made only from m_comparison and m_readError, so a change to either
 * must be followed by rebuild(). Parts may be added, dropped or replaced while a read runs, so its
 * answer is matched to the list as it stands on arrival.
 */
#include "comparisonwindow.h"

#include "catalogue.h"
#include "cataloguechanges.h"
#include "catalogueworker.h"
#include "errorguard.h"
#include "numberreader.h"
#include "progressline.h"
#include "windowhabits.h"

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
const QColor FailedBackground(0xff, 0xe0, 0xe0);

// Ties this window's reads together on the shared worker: posting, cancelling and asking whether
// one is running must all use the same name.
const QString Channel = QStringLiteral("compare");

// The first row holds each column's "Odebrat"; the parameters follow, the
// description last.
constexpr int RemoveRow = 0;
constexpr int FirstParameterRow = 1;

// A stored value as the other windows show it: a number in the Czech form
// (the not-given value as "-10"), nothing for a missing one, foreign text as
// it is.
QString valueText(const QVariant &stored)
{
    // Tested before the conversion, because a NULL turned into a number could show as a 0 that
    // nobody stored.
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
    // Set for None too, so each value cell carries the role; deleted and unknown cells have no
    // data under it.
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

// A cell of a part whose values are not known now: being read, or the read
// failed. Never an old value.
QTableWidgetItem *unknownCell(Comparison::State state, const QString &error)
{
    if (state == Comparison::State::Failed) {
        QTableWidgetItem *item = cell(ComparisonWindow::FailedText);
        item->setBackground(FailedBackground);
        item->setToolTip(QStringLiteral("Hodnotu se nepodařilo načíst: %1").arg(error));
        return item;
    }
    QTableWidgetItem *item = cell(ComparisonWindow::UnreadText);
    item->setForeground(DeletedColour);
    item->setToolTip(QStringLiteral("Hodnota se načítá."));
    return item;
}

} // namespace

ComparisonWindow::ComparisonWindow(Catalogue &catalogue, CatalogueWorker &reads, QWidget *parent)
    : QWidget(parent, Qt::Window), m_catalogue(catalogue), m_reads(reads)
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
    // Stretching divides the width among the parts; with this minimum six columns need at least 6
    // × 110 = 660 pixels.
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
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblStavPorovnani"));
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("QLabel { color: #b71c1c; }"));
    m_status->hide();
    m_reading = new ProgressLine(QStringLiteral("Nacitani"), QStringLiteral("&Zrušit načítání"));
    connect(m_reading, &ProgressLine::cancelRequested, this, &ComparisonWindow::cancelReading);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_status);
    layout->addWidget(m_reading);
    layout->addWidget(legend);
    resize(820, 520);
    closeWithEscapeAndCtrlW(this);
    // This program's writes, on the GUI thread's catalogue or on the
    // worker's; another desk's commits come through tableChanged().
    connect(&m_catalogue.changes(), &CatalogueChanges::written, this, &ComparisonWindow::tableChanged);
    connect(&m_reads, &CatalogueWorker::written, this, &ComparisonWindow::tableChanged);
    // Only draws the empty state. No part is there yet, and the first read comes with showEvent().
    rebuild();
}

ComparisonWindow::~ComparisonWindow()
{
    // The functions that receive a read's result use this window, so a read still running is given
    // up before the members go.
    m_reads.cancel(Channel);
}

bool ComparisonWindow::isReading() const
{
    return m_reads.busy(Channel);
}

void ComparisonWindow::tableChanged(const QString &table)
{
    const Category *c = m_comparison.category();
    // A hidden window reads when it is shown again.
    if (!isVisible() || !c || (!table.isEmpty() && table != c->table))
        return;
    refresh();
}

void ComparisonWindow::showAndRaise()
{
    show();
    raise();
    activateWindow();
}

// Each showing reads again, which makes up for the writes that tableChanged() passed over while
// the window was hidden.
void ComparisonWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

// Returns true only once the old parts are gone and the list belongs to `c`; on No the comparison
// is untouched. The caller still has to add the new part.
bool ComparisonWindow::startAnewFor(const Category &c)
{
    // The user sees what would be dropped while deciding.
    showAndRaise();
    QMessageBox question(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                         QStringLiteral("Porovnání obsahuje jinou kategorii. Začít nové?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setObjectName(QStringLiteral("QuestionBox"));
    // Both Enter and Escape keep the collected parts, since dropping them cannot be undone.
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
            // The first add() refused without changing anything. After the restart the list is
            // empty, so this one is accepted.
            outcome = m_comparison.add(c, name);
        }
        // Shown before the refusal, so that the user sees which parts fill it.
        if (isVisible())
            refresh();
        // A hidden window gets its refresh() from showEvent(), which is why the call above is
        // limited to a visible one; otherwise the same read would be posted twice.
        showAndRaise();
        if (outcome == Comparison::Outcome::Full)
            showRefusal(this, QStringLiteral("Porovnat lze nejvýše %1 součástek. Odeberte některou, než přidáte „%2“.")
                                  .arg(Comparison::MaxParts)
                                  .arg(name));
    });
}

void ComparisonWindow::removePart(int column)
{
    // No new read is needed: the remaining parts keep their values, and only marks and column
    // numbers change. If a read is running, apply() ignores the row of the part dropped here.
    m_comparison.remove(column);
    rebuild();
}

void ComparisonWindow::refresh()
{
    // Drawn before the read so that a part just added appears at once with "…", while parts read
    // earlier keep their values until the answer comes.
    rebuild();
    const Category *c = m_comparison.category();
    if (!c || m_comparison.isEmpty()) {
        // With no parts left there is nothing to wait for, so a read still running and its
        // progress line are both ended.
        m_reads.cancel(Channel);
        m_reading->finish();
        return;
    }
    m_reading->start(QStringLiteral("Načítám hodnoty součástek…"));
    // The reading function works on its own copy of the names and on the catalogue handed to it,
    // never on m_comparison, which the window may change meanwhile. Only the second function
    // touches the window's state.
    m_reads.post<Comparison::Rows>(
        Channel, this,
        [c, names = m_comparison.names()](Catalogue &catalogue, const JobControl &) {
            return Comparison::read(catalogue, *c, names);
        },
        [this, c](CatalogueWorker::Outcome<Comparison::Rows> outcome) {
            m_reading->finish();
            if (outcome.value) {
                // `c` is the category the read was posted for, not the current one, so that
                // apply() can tell an outdated answer. If A and B were read and C was added since,
                // C simply stays unread.
                m_comparison.apply(*c, *outcome.value);
                showStatus({});
            } else {
                m_comparison.readFailed();
                // Kept beyond this call because each later rebuild() needs it for the tooltips of
                // the failed cells.
                m_readError = outcome.error;
                showStatus(QStringLiteral("Hodnoty součástek se nepodařilo načíst (v tabulce „%1“): %2 Načtou se znovu, "
                                          "až se okno znovu zobrazí nebo se tabulka změní.")
                               .arg(FailedText, outcome.error));
            }
            rebuild();
        });
}

void ComparisonWindow::cancelReading()
{
    // Cancelled before the values are forgotten and the table redrawn, so that the abandoned read
    // is out of the way first.
    m_reads.cancel(Channel);
    m_reading->finish();
    // What was shown may no longer be what the table holds.
    m_comparison.forget();
    showStatus(QStringLiteral("Načítání hodnot bylo zrušeno. Načtou se znovu, až se okno znovu zobrazí nebo se "
                              "tabulka změní."));
    rebuild();
}

void ComparisonWindow::showStatus(const QString &text)
{
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

// Makes the whole table anew instead of patching it, so that columns, button numbers and marks
// always fit the current list. It reads nothing from the catalogue and may be called after any
// change to m_comparison.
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
    // With 5 parameters the buttons are in row 0, the parameters in rows 1 to 5 and the
    // description in row 6, which makes 7 rows.
    const int descriptionRow = FirstParameterRow + int(rows.size());
    m_table->setColumnCount(parts);
    m_table->setRowCount(descriptionRow + 1);
    m_table->setHorizontalHeaderLabels(m_comparison.names());
    // The empty first label stands beside the row of buttons; without it each parameter's label
    // would sit one row too high.
    QStringList rowLabels{QString()};
    for (const Column &col : rows)
        rowLabels.append(col.label());
    rowLabels.append(QStringLiteral("Popis"));
    m_table->setVerticalHeaderLabels(rowLabels);

    for (int p = 0; p < parts; ++p) {
        // Each with its own mnemonic, the column's number: Alt+1 removes
        // the first part, and no two buttons share a key.
        auto *remove = new QPushButton(QStringLiteral("Odebrat &%1").arg(p + 1));
        remove->setObjectName(QStringLiteral("btnOdebrat%1").arg(p + 1));
        remove->setToolTip(QStringLiteral("Odebrat „%1“ z porovnání").arg(m_comparison.names().at(p)));
        remove->setAutoDefault(false);
        // The captured index holds only until the list changes, which is why removePart() ends in
        // rebuild(). After B is removed from A, B, C, the button for C is made again with index 1
        // instead of 2.
        connect(remove, &QPushButton::clicked, this, [this, p] { removePart(p); });
        m_table->setCellWidget(RemoveRow, p, remove);
    }
    for (int r = 0; r < rows.size(); ++r) {
        // Ranked once per row over all parts, because a mark depends on the other columns;
        // removing the best part can make another one best.
        const QList<Mark> marks = m_comparison.marks(r);
        for (int p = 0; p < parts; ++p) {
            // Must come before the state test: a deleted part counts as Read and would otherwise
            // get an empty cell, looking like a value that is merely missing.
            if (m_comparison.isDeleted(p)) {
                m_table->setItem(FirstParameterRow + r, p, deletedCell());
                continue;
            }
            if (m_comparison.state(p) != Comparison::State::Read) {
                m_table->setItem(FirstParameterRow + r, p, unknownCell(m_comparison.state(p), m_readError));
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
        // The same three cases in the same order as above, but a description takes no part in the
        // ranking and carries no mark.
        QTableWidgetItem *item = m_comparison.isDeleted(p)                          ? deletedCell()
                                 : m_comparison.state(p) != Comparison::State::Read ? unknownCell(m_comparison.state(p), m_readError)
                                                                                    : cell(m_comparison.description(p));
        // Descriptions may wrap over several lines, so they start at the top left, unlike the
        // right-aligned numbers.
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_table->setItem(descriptionRow, p, item);
    }
}

} // namespace partanex
