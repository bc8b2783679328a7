/*
 * Turns an ImportOutcome into a dialog, all of it in the constructor: a verdict, a summary per
 * table, and then sections for problems, replaced parts, notes and unlisted parts, each present
 * only when there is something to show. The tables are all built by makeTable and filled by
 * addRow. The dialog's result steers the caller: CatalogueTransfer::runImport takes Accepted as
 * the wish to run again without the bad rows, and the button for it exists only when bad rows were
 * the cause of the stop.
 */
#include "importreportdialog.h"

#include "transferruns.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace partanex {

namespace {

// The order of the tests matters. A cancel goes before everything else, and a stop with a reason
// of its own before the general text about bad rows. Problems in an import that was neither
// cancelled nor stopped are rows that were left out.
QString verdictOf(const ImportOutcome &outcome)
{
    if (outcome.cancelled)
        return QStringLiteral("Import byl přerušen. Tabulky, u nichž je uvedeno zapsáno, jsou v katalogu celé; "
                              "tabulka, která se právě zapisovala, ani tabulky po ní se nezměnily.");
    if (outcome.stopped && !outcome.stopReason.isEmpty())
        return outcome.stopReason;
    if (outcome.stopped)
        return QStringLiteral("Import zastaven, do katalogu nebylo nic zapsáno: některé řádky nelze importovat. "
                              "Opravte je a import spusťte znovu, nebo importujte ostatní řádky bez nich.");
    if (!outcome.problems.isEmpty())
        return QStringLiteral("Import je dokončen; řádky uvedené níže byly vynechány.");
    return QStringLiteral("Import je dokončen.");
}

// The table has no parent yet; the caller has to add it to the layout, which gives it to the
// dialog.
QTableWidget *makeTable(const QString &name, const QStringList &headers)
{
    auto *table = new QTableWidget(0, int(headers.size()));
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headers);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The cells have to come in the order of the headers. Rows are filled one cell at a time, which
// relies on sorting being off, as it is by default in QTableWidget; otherwise a row could move
// before it is complete.
void addRow(QTableWidget *table, const QStringList &cells)
{
    const int row = table->rowCount();
    table->insertRow(row);
    for (int i = 0; i < cells.size(); ++i) {
        auto *item = new QTableWidgetItem(cells[i]);
        // The tooltip gives the whole text where the column is too narrow for it.
        item->setToolTip(cells[i]);
        table->setItem(row, i, item);
    }
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

ImportReportDialog::ImportReportDialog(const ImportOutcome &outcome, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportReport"));
    setWindowTitle(QStringLiteral("Výsledek importu"));
    auto *layout = new QVBoxLayout(this);

    m_verdict = new QLabel(verdictOf(outcome));
    m_verdict->setObjectName(QStringLiteral("ImportVerdict"));
    m_verdict->setWordWrap(true);
    // The stop reason comes from outside this dialog and is shown literally, never as markup.
    m_verdict->setTextFormat(Qt::PlainText);
    layout->addWidget(m_verdict);

    QTableWidget *summary = makeTable(QStringLiteral("ImportSummary"),
                                      {QStringLiteral("Tabulka"), QStringLiteral("Soubor"), QStringLiteral("Přečteno"),
                                       QStringLiteral("Zapsáno"), QStringLiteral("Chybných")});
    for (const TableSummary &s : outcome.summaries)
        addRow(summary, {s.table, fileName(s.file), QString::number(s.read), QString::number(s.written),
                         QString::number(s.skipped)});
    // The summary is only for reading, so it takes neither selection nor focus.
    summary->setSelectionMode(QAbstractItemView::NoSelection);
    summary->setFocusPolicy(Qt::NoFocus);
    summary->resizeColumnsToContents();
    // Room for the header, one row per table and one row to spare. With a header of 25 pixels,
    // rows of 30 and three tables that is 25 + 30 * 4 = 145. The cap leaves the remaining height
    // to the lists below, which are added with a stretch of 1.
    summary->setMaximumHeight(summary->horizontalHeader()->height()
                              + summary->verticalHeader()->defaultSectionSize() * (int(outcome.summaries.size()) + 1));
    layout->addWidget(summary);

    if (!outcome.problems.isEmpty()) {
        auto *caption = new QLabel(QStringLiteral("Řádky, které nelze importovat (%1):").arg(outcome.problems.size()));
        layout->addWidget(caption);
        QTableWidget *problems = makeTable(QStringLiteral("ImportProblems"),
                                           {QStringLiteral("Tabulka"), QStringLiteral("Soubor"), QStringLiteral("Řádek"),
                                            QStringLiteral("Sloupec"), QStringLiteral("Důvod")});
        // Per table, in the order of the file's rows: the reader and the
        // checks find their problems in two rounds.
        QStringList files;
        // Collects each file once, in the order in which it first appears; its index is the first
        // sort key below.
        for (const RowProblem &p : outcome.problems) {
            if (!files.contains(p.file))
                files.append(p.file);
        }
        QList<RowProblem> sorted = outcome.problems;
        // Sorts by file, then by row. Problems found as A row 5, B row 2, A row 3 are listed as A
        // 3, A 5, B 2. The sort is stable, so several problems of one row stay in the order they
        // were found.
        std::stable_sort(sorted.begin(), sorted.end(), [&files](const RowProblem &a, const RowProblem &b) {
            return std::pair(files.indexOf(a.file), a.row) < std::pair(files.indexOf(b.file), b.row);
        });
        for (const RowProblem &p : std::as_const(sorted))
            addRow(problems, {p.table, fileName(p.file), QString::number(p.row), p.column, p.reason});
        problems->resizeColumnsToContents();
        layout->addWidget(problems, 1);
        // The outcome lists only some of the problems when this count is above zero; the rest are
        // given just as a number.
        if (outcome.unlistedProblems > 0)
            layout->addWidget(new QLabel(QStringLiteral("… a dalších %1 neuvedených.").arg(outcome.unlistedProblems)));
    }

    int replaced = 0;
    for (const TableSummary &s : outcome.summaries)
        replaced += s.replaced;
    // Left out for a stopped or cancelled import, even if the summaries carry counts of replaced
    // parts.
    if (replaced > 0 && !outcome.stopped && !outcome.cancelled) {
        auto *label = new QLabel(QStringLiteral("Ze zapsaných řádků nahradilo součástky, které už v katalogu byly: %1.")
                                     .arg(replaced));
        label->setObjectName(QStringLiteral("ImportReplaced"));
        layout->addWidget(label);
    }

    // What reading the values chose or left out; the rows went in.
    if (!outcome.notes.isEmpty()) {
        // The heading counts the notes that are not listed as well: 200 listed and 15 unlisted
        // give 215.
        layout->addWidget(new QLabel(QStringLiteral("Poznámky k hodnotám (%1):")
                                         .arg(outcome.notes.size() + outcome.unlistedNotes)));
        QTableWidget *notes = makeTable(QStringLiteral("ImportNotes"),
                                        {QStringLiteral("Tabulka"), QStringLiteral("Soubor"), QStringLiteral("Řádek"),
                                         QStringLiteral("Sloupec"), QStringLiteral("Poznámka")});
        // Notes keep the order of the outcome; unlike the problems they are not sorted.
        for (const RowProblem &n : outcome.notes)
            addRow(notes, {n.table, fileName(n.file), QString::number(n.row), n.column, n.reason});
        notes->resizeColumnsToContents();
        layout->addWidget(notes, 1);
        if (outcome.unlistedNotes > 0)
            layout->addWidget(new QLabel(QStringLiteral("… a dalších %1 neuvedených.").arg(outcome.unlistedNotes)));
    }

    if (!outcome.unlisted.isEmpty()) {
        auto *caption = new QLabel(cataloguetool::unlistedHeading(outcome.unlistedCount));
        caption->setObjectName(QStringLiteral("ImportUnlistedNote"));
        caption->setWordWrap(true);
        layout->addWidget(caption);
        QTableWidget *unlisted = makeTable(QStringLiteral("ImportUnlisted"),
                                           {QStringLiteral("Tabulka"), QStringLiteral("Součástka"),
                                            QStringLiteral("Typ v katalogu")});
        for (const UnlistedPart &p : outcome.unlisted)
            addRow(unlisted, {p.table, p.name, p.why});
        unlisted->resizeColumnsToContents();
        layout->addWidget(unlisted, 1);
    }

    auto *buttons = new QDialogButtonBox;
    // The same condition under which verdictOf tells the user to correct the rows or go on without
    // them. A stop with its own reason gets no such button, because leaving out rows is not the
    // answer offered for it.
    if (outcome.stopped && outcome.stopReason.isEmpty()) {
        QPushButton *again = buttons->addButton(QStringLiteral("Importovat bez chybných řádků"),
                                                QDialogButtonBox::AcceptRole);
        again->setObjectName(QStringLiteral("btnImportWithoutBadRows"));
    }
    QPushButton *close = buttons->addButton(QStringLiteral("Zavřít"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnZavrit"));
    // Enter closes the report, so a new import that writes into the catalogue needs a deliberate
    // press of the other button.
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The taller size is used as soon as one of the three long lists is present.
    resize(720, outcome.problems.isEmpty() && outcome.unlisted.isEmpty() && outcome.notes.isEmpty() ? 260 : 480);
}

QString ImportReportDialog::verdict() const
{
    return m_verdict->text();
}

} // namespace partanex
