/*
 * Turns typing in a box into catalogue searches on a worker thread and shows the answers in a list
 * with a status line under it. A keystroke starts the pause timer; its timeout, or Enter, runs
 * searchNow(), which posts the search, and the outcome goes to showResults() or showFailure().
 * When the search brings no total, a second worker counts the parts and showCount() completes the
 * status line. Row i of the list is entry i of m_hits, so the two are always filled and cleared
 * together; choose() relies on it to find the part behind a row.
 */
#include "searchpanel.h"

#include "catalogue.h"
#include "cataloguechanges.h"
#include "catalogueworker.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace partanex {

namespace {

// Posting and cancelling must name the same channel: textChanged() withdraws a search or a count
// by these names.
const QString SearchChannel = QStringLiteral("hledani");
const QString CountChannel = QStringLiteral("hledani-pocet");

const QString IndexedTip = QStringLiteral("Hledá název součástky (bez ohledu na velikost písmen, mezery, pomlčky, "
                                          "tečky a lomítka) a slova popisu (i bez háčků a čárek) ve všech "
                                          "kategoriích. Ctrl+F sem přesune kurzor, Esc hledání vymaže.");
const QString ScanTip = QStringLiteral("Katalog nemá vyhledávací index, proto se hledá pomaleji, procházením všech "
                                       "součástek. Příkaz „partanex-catalogue upgrade“ index vytvoří a hledání "
                                       "zrychlí.");

// "NPN\nTO-92" gives "NPN"; text without a newline comes back whole. The cut comes before the
// trimming, so text that begins with a newline gives an empty string.
QString firstLine(const QString &text)
{
    const qsizetype end = text.indexOf(u'\n');
    return (end < 0 ? text : text.left(end)).trimmed();
}

QString more(qsizetype count)
{
    return QStringLiteral("… a dalších %1").arg(QLocale().toString(qlonglong(count)));
}

} // namespace

SearchPanel::SearchPanel(Catalogue &catalogue, QWidget *parent)
    : QWidget(parent), m_catalogue(catalogue), m_worker(std::make_unique<CatalogueWorker>(catalogue.config())),
      m_counter(std::make_unique<CatalogueWorker>(catalogue.config()))
{
    setObjectName(QStringLiteral("pnlHledat"));
    m_box = new QLineEdit;
    m_box->setObjectName(QStringLiteral("edtHledat"));
    m_box->setPlaceholderText(QStringLiteral("Hledat součástku…"));
    m_box->setClearButtonEnabled(true);
    m_box->setToolTip(IndexedTip);
    m_box->installEventFilter(this);

    m_list = new QTreeWidget;
    m_list->setObjectName(QStringLiteral("lstVysledky"));
    m_list->setHeaderLabels({QStringLiteral("Název"), QStringLiteral("Kategorie"), QStringLiteral("Typ"),
                             QStringLiteral("Popis")});
    m_list->setRootIsDecorated(false);
    // Spares the view measuring each row. firstLine() keeps descriptions to one line, which suits
    // this.
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFixedHeight(180);
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 140);
    m_list->setColumnWidth(1, 170);
    m_list->setColumnWidth(2, 130);
    m_list->installEventFilter(this);
    m_list->hide();

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("lblVysledky"));
    m_status->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_box);
    layout->addWidget(m_list);
    layout->addWidget(m_status);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(TypingPause);
    connect(m_pause, &QTimer::timeout, this, &SearchPanel::searchNow);
    connect(m_box, &QLineEdit::textChanged, this, &SearchPanel::textChanged);
    // Enter does not wait for the pause; searchNow() stops the timer, so the same text is not
    // searched a second time.
    connect(m_box, &QLineEdit::returnPressed, this, &SearchPanel::searchNow);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &SearchPanel::choose);

    m_changed = new QTimer(this);
    m_changed->setSingleShot(true);
    m_changed->setInterval(ChangePause);
    // Visibility is asked again here because emptying the box hides the list but leaves this timer
    // running.
    connect(m_changed, &QTimer::timeout, this, [this] {
        // Typing searches anyway; hidden results need no reading.
        if (!m_pause->isActive() && m_list->isVisible())
            searchNow();
    });
    connect(&catalogue.changes(), &CatalogueChanges::written, this, &SearchPanel::catalogueChanged);

    // Ctrl+F anywhere in the window.
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &SearchPanel::focusBox);

    // Whether the catalogue can be searched quickly shows in the box's
    // tooltip from the start; a lookup at the worker's first connection.
    m_worker->post<bool>(
        QStringLiteral("hledani-index"), this,
        [](Catalogue &worker, const JobControl &) { return searchIndexed(worker); },
        [this](CatalogueWorker::Outcome<bool> outcome) {
            // A failed lookup is passed over: the tooltip stays as it is until showResults() sets
            // it from a real search.
            if (outcome.value)
                setIndexed(*outcome.value);
        });
}

// Defined here, where CatalogueWorker is a complete type; the header only declares it, and the
// unique_ptr members need the full type to delete it.
SearchPanel::~SearchPanel() = default;

bool SearchPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Esc is taken only while the box holds text; in an empty box it goes on to the usual
        // handling.
        if (watched == m_box && key->key() == Qt::Key_Escape && !m_box->text().isEmpty()) {
            clear();
            return true;
        }
        // Down from the box goes on into the results, as in a completer.
        if (watched == m_box && key->key() == Qt::Key_Down && m_list->isVisible()
            && m_list->topLevelItemCount() > 0) {
            m_list->setFocus();
            if (!m_list->currentItem())
                m_list->setCurrentItem(m_list->topLevelItem(0));
            return true;
        }
        // Return is the main key and Enter the keypad's. The key is swallowed even when no row is
        // current.
        if (watched == m_list && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (QTreeWidgetItem *item = m_list->currentItem())
                choose(item);
            return true;
        }
        if (watched == m_list && key->key() == Qt::Key_Escape) {
            m_box->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SearchPanel::focusBox()
{
    m_box->setFocus(Qt::ShortcutFocusReason);
    m_box->selectAll();
}

void SearchPanel::catalogueChanged()
{
    // Each further write restarts the timer: writes at 0, 200 and 400 ms lead to one search at 700
    // ms.
    if (m_list->isVisible() && !m_box->text().trimmed().isEmpty())
        m_changed->start();
}

void SearchPanel::clear()
{
    // The box's textChanged signal does the rest: textChanged() cancels the jobs and hides the
    // list.
    m_box->clear();
}

void SearchPanel::textChanged()
{
    if (m_box->text().trimmed().isEmpty()) {
        m_pause->stop();
        // Both jobs are withdrawn, else a late answer would bring the list back under an empty
        // box.
        m_worker->cancel(SearchChannel);
        m_counter->cancel(CountChannel);
        m_hits.clear();
        m_list->clear();
        m_list->hide();
        m_status->hide();
        return;
    }
    // Starting a running timer restarts it: keystrokes at 0, 80 and 160 ms give one search at 280
    // ms.
    m_pause->start();
}

void SearchPanel::searchNow()
{
    m_pause->stop();
    const QString text = m_box->text();
    if (text.trimmed().isEmpty())
        return;
    // A count still running belongs to the previous results; its total would be set against the
    // new hits.
    m_counter->cancel(CountChannel);
    m_worker->post<SearchResults>(
        SearchChannel, this,
        [text](Catalogue &worker, const JobControl &control) {
            return findParts(worker, searchtext::Query(text), [&control] { control.throwIfCancelled(); });
        },
        [this, text](CatalogueWorker::Outcome<SearchResults> outcome) {
            if (outcome.value)
                showResults(text, *outcome.value);
            else
                showFailure(outcome.error);
        });
}

void SearchPanel::showResults(const QString &query, const SearchResults &results)
{
    // One table that had to be scanned is enough to switch the tooltip to the slower search.
    setIndexed(results.scannedTables.isEmpty());
    // The result the user stands on stays chosen when it is found again
    // (results read again after a change, or a longer query).
    QString chosenCode;
    QString chosenName;
    // Must be read before m_hits is replaced and the list cleared, which deletes the current item.
    // The category is kept along with the name, as the same name may occur in two categories.
    if (QTreeWidgetItem *current = m_list->currentItem()) {
        const int row = m_list->indexOfTopLevelItem(current);
        if (row >= 0 && row < m_hits.size()) {
            chosenCode = m_hits[row].categoryCode;
            chosenName = m_hits[row].name;
        }
    }
    m_hits = results.hits;
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(m_hits.size());
    for (const SearchHit &hit : std::as_const(m_hits)) {
        auto *item = new QTreeWidgetItem(
            {hit.name, category(hit.categoryCode).title, hit.subType, firstLine(hit.description)});
        item->setToolTip(0, searchtext::rankReason(hit.rank));
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    // A null name means that nothing was chosen, and the loop is skipped.
    for (qsizetype i = 0; i < m_hits.size() && !chosenName.isNull(); ++i) {
        if (m_hits[i].categoryCode == chosenCode && m_hits[i].name == chosenName) {
            m_list->setCurrentItem(items[i]);
            m_list->scrollToItem(items[i]);
            break;
        }
    }
    m_list->show();
    // Takes off the red that showFailure() may have left.
    m_status->setStyleSheet(QString());
    m_status->show();
    if (m_hits.isEmpty()) {
        m_status->setText(QStringLiteral("Nic nenalezeno"));
        emit resultsShown();
        return;
    }
    if (results.total) {
        showCount(*results.total);
        emit resultsShown();
        return;
    }
    // More than the list shows: counted apart, so that the list need not
    // wait for the count.
    m_status->setText(QStringLiteral("… a další (počítám)"));
    m_counter->post<qsizetype>(
        CountChannel, this,
        [query](Catalogue &worker, const JobControl &control) {
            return countParts(worker, searchtext::Query(query), [&control] { control.throwIfCancelled(); });
        },
        [this](CatalogueWorker::Outcome<qsizetype> outcome) {
            if (outcome.value)
                showCount(*outcome.value);
            else
                showFailure(outcome.error);
        });
    // Sent without waiting for the count, so the status line may still say that it is counting.
    emit resultsShown();
}

void SearchPanel::showCount(qsizetype total)
{
    // With 100 hits listed, a total of 250 leaves 150 to announce; a total of 100 or less gives
    // the plain number found.
    const qsizetype hidden = total - m_hits.size();
    m_status->setText(hidden > 0 ? more(hidden) : QStringLiteral("Nalezeno: %1").arg(m_hits.size()));
}

void SearchPanel::showFailure(const QString &message)
{
    // Typing goes on, so a failed search is said here, not in a box that
    // every keystroke would raise again.
    m_hits.clear();
    m_list->clear();
    // The empty list stays visible on purpose of the flow: catalogueChanged() searches again only
    // while it is shown, so a later change retries a failed search.
    m_list->show();
    m_status->setStyleSheet(QStringLiteral("color: #b00000"));
    m_status->setText(QStringLiteral("Hledání se nezdařilo: %1").arg(message));
    m_status->show();
    emit resultsShown();
}

void SearchPanel::setIndexed(bool indexed)
{
    m_box->setToolTip(indexed ? IndexedTip : ScanTip);
}

void SearchPanel::choose(QTreeWidgetItem *item)
{
    // An item that is not in the list gives -1, and nothing is emitted.
    const int row = m_list->indexOfTopLevelItem(item);
    if (row >= 0 && row < m_hits.size())
        emit partChosen(m_hits[row]);
}

} // namespace partanex
