/*
 * Builds and runs the page of one part category: filter rows and selectors on the left, the name
 * list with its description beside them, and the buttons below. The list is filled in one place,
 * refill, reached through refreshList with the default rows, through filter with the ticked
 * ranges, or directly after a deletion. A refill can throw, so the handlers that lead to it run
 * inside guarded. A substitute search runs as a job on the worker, writes its ranges back into the
 * filter boxes and then filters like a user would. Rename, undo and restore move the datasheet
 * file along with the part's name.
 */
#include "categorytab.h"

#include "catalogue.h"
#include "catalogueworker.h"
#include "categoryform.h"
#include "documents.h"
#include "enginefailure.h"
#include "errorguard.h"
#include "listsummary.h"
#include "numberbox.h"
#include "numberreader.h"
#include "namelist.h"
#include "substitute.h"
#include "updown.h"
#include "values.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

namespace partanex {

// The order of construction matters. buildFilterGroup fills m_captions and buildListColumn creates
// m_count, and the ListSummary made afterwards is handed both. No refill happens here, so the list
// stays empty until a caller asks for one, for instance through refreshList.
CategoryTab::CategoryTab(const Category &category, Catalogue &catalogue, CatalogueWorker &reads,
                         QString documentFolder, QWidget *parent)
    : QWidget(parent), m_category(category), m_catalogue(catalogue), m_reads(reads),
      m_documentFolder(std::move(documentFolder))
{
    setObjectName(QStringLiteral("TabSheet%1").arg(category.index() + 1));
    auto *columns = new QHBoxLayout;
    columns->addWidget(buildFilterGroup(), 0, Qt::AlignTop);
    columns->addWidget(buildListColumn(), 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buildButtons());
    m_summary = new ListSummary(m_category, m_catalogue, m_reads, m_count, m_captions, this);
    // The worker reports busy states by channel name, so the tab compares the name with its own
    // substitute channel. Without that test the cursor would change for jobs the tab did not ask
    // for.
    connect(&m_reads, &CatalogueWorker::busyChanged, this, [this](const QString &channel, bool busy) {
        if (channel != substituteChannel())
            return;
        if (busy)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    });
}

// Creates one grid row per filter column, then one per selector, then the tick for all sub-types
// and the tolerance. It also fills m_captions, m_rows and m_selectors in descriptor order. Later
// code pairs these lists with the category's columns and selectors by index alone, so nothing may
// be inserted or skipped in one of them without the others.
QWidget *CategoryTab::buildFilterGroup()
{
    const QString &code = m_category.code;
    auto *group = new QGroupBox(QStringLiteral("Parametry třídění:"));
    group->setObjectName(QStringLiteral("GroupBoxTrideni") + code);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Od:")), 0, 1, 1, 2, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Do:")), 0, 4, 1, 2, Qt::AlignHCenter);

    const QList<Column> rows = m_category.filterRows();
    // k counts from 1 because grid row 0 holds the headings and the object names are numbered from
    // 1. The two boxes of a row take consecutive odd and even numbers: row 3 gets Edit5 and Edit6,
    // UpDown5 and UpDown6, but CheckBox3. Indexes into rows and m_rows use k - 1.
    for (int k = 1; k <= rows.size(); ++k) {
        const Column &col = rows[k - 1];
        // Made in the order the row reads, which is also the order Tab
        // follows: From, the tick, To.
        auto *caption = new QLabel(CategoryForm::caption(col));
        caption->setObjectName(QStringLiteral("lblParametr%1%2").arg(k).arg(code));
        m_captions.append(caption);
        auto *from = new QLineEdit(QStringLiteral("0"));
        auto *ticked = new QCheckBox;
        auto *to = new QLineEdit(QStringLiteral("0"));
        from->setObjectName(QStringLiteral("Edit%1%2").arg(2 * k - 1).arg(code));
        to->setObjectName(QStringLiteral("Edit%1%2").arg(2 * k).arg(code));
        ticked->setObjectName(QStringLiteral("CheckBox%1%2").arg(k).arg(code));
        ticked->setToolTip(QStringLiteral("Použít řádek %1 jako kritérium").arg(CategoryForm::caption(col)));
        const int rowIndex = k - 1;
        for (QLineEdit *e : {from, to}) {
            e->setFixedWidth(64);
            showValueWhileTyping(e, col.unit, EmptyMeans::Nothing);
            // Enter in a bound runs "Třídit", as a click on it does.
            connect(e, &QLineEdit::returnPressed, this, &CategoryTab::filter);
            // textChanged is also emitted when code sets the text, not just when the user types,
            // so a bound changed by other means is noticed as well. The tick is read at the moment
            // of the change, which is why code that fills a row should tick it before writing its
            // bounds.
            connect(e, &QLineEdit::textChanged, this, [this, rowIndex, ticked] {
                if (!ticked->isChecked())
                    markUntickedBound(rowIndex, true);
            });
        }
        // Ticking the row removes the mark, since its bounds now count. Unticking sets none: the
        // mark comes back with the next change of a bound.
        connect(ticked, &QCheckBox::toggled, this, [this, rowIndex](bool on) {
            if (on)
                markUntickedBound(rowIndex, false);
        });
        const int step = form(m_category).spinStep(k - 1);
        auto *fromSpinner = new UpDown(from, step);
        auto *toSpinner = new UpDown(to, step);
        fromSpinner->setObjectName(QStringLiteral("UpDown%1%2").arg(2 * k - 1).arg(code));
        toSpinner->setObjectName(QStringLiteral("UpDown%1%2").arg(2 * k).arg(code));
        grid->addWidget(caption, k, 0);
        grid->addWidget(from, k, 1);
        grid->addWidget(fromSpinner, k, 2);
        grid->addWidget(ticked, k, 3);
        grid->addWidget(to, k, 4);
        grid->addWidget(toSpinner, k, 5);
        m_rows.append({from, to, ticked, fromSpinner, toSpinner});
    }

    // The selectors continue below the filter rows. With 4 filter rows, which occupy grid rows 1
    // to 4, the first selector lands in row 5.
    int row = int(rows.size()) + 1;
    for (qsizetype i = 0; i < m_category.selectors.size(); ++i) {
        const Selector &sel = m_category.selectors[i];
        // The form's selectors run parallel to the category's, so the form must describe at least
        // as many of them; at(i) does not tolerate a missing entry.
        const SelectorForm &look = form(m_category).selectors.at(i);
        auto *caption = new QLabel(look.caption);
        auto *combo = new QComboBox;
        combo->setObjectName(look.objectName);
        combo->addItems(sel.items);
        // The initial item is set before the signal is connected. Both addItems on an empty box
        // and this call change the current index, and a connected selectorChanged would then
        // refresh a list whose model and summary have not been created yet.
        combo->setCurrentIndex(sel.initialIndex);
        caption->setBuddy(combo);
        grid->addWidget(caption, row, 0);
        grid->addWidget(combo, row, 1, 1, 5);
        connect(combo, &QComboBox::currentIndexChanged, this, &CategoryTab::selectorChanged);
        m_selectors.append(combo);
        ++row;
    }
    // Every sub-type at once, beside the selectors, which stay as they are.
    m_allSubTypes = new QCheckBox(QStringLiteral("&Všechny typy"));
    m_allSubTypes->setObjectName(QStringLiteral("chkVsechnyTypy") + code);
    m_allSubTypes->setToolTip(QStringLiteral("Načíst, Třídit, tabulka, graf i Náhrada berou všechny součástky "
                                             "kategorie bez ohledu na výběr typu."));
    connect(m_allSubTypes, &QCheckBox::toggled, this, &CategoryTab::allSubTypesToggled);
    grid->addWidget(m_allSubTypes, row, 1, 1, 5);
    ++row;

    // How far "Náhrada" lets a parameter with no better side stray.
    auto *toleranceCaption = new QLabel(QStringLiteral("Tolerance %:"));
    m_tolerance = new QSpinBox;
    m_tolerance->setObjectName(QStringLiteral("spnTolerance") + code);
    m_tolerance->setRange(0, 100);
    m_tolerance->setValue(20);
    // Collects the symbols of the columns for which neither direction is better, because the
    // tolerance has a meaning just for those. If there are none, the tooltip says that the
    // tolerance has no effect on this tab.
    QStringList windowed;
    for (const Column &col : rows) {
        if (col.better == Better::Neither)
            windowed.append(QStringLiteral("„%1“").arg(col.symbol()));
    }
    m_tolerance->setToolTip(
        windowed.isEmpty()
            ? QStringLiteral("Na této kartě má každý parametr lepší stranu; tolerance se při hledání náhrady neuplatní.")
            : QStringLiteral("Náhrada hledá %1 v rozmezí ± tolik procent kolem hodnoty vybrané součástky.")
                  .arg(windowed.join(QStringLiteral(", "))));
    toleranceCaption->setBuddy(m_tolerance);
    grid->addWidget(toleranceCaption, row, 0);
    grid->addWidget(m_tolerance, row, 1, 1, 2);
    ++row;
    grid->setRowStretch(row, 1);
    return group;
}

// Creates the name list with its count, the notice about changes made elsewhere, the description
// tick and the memo, and connects the selection to them. Object names use the category's position
// counted from 1, except for those that end in the category code.
QWidget *CategoryTab::buildListColumn()
{
    const QString number = QString::number(m_category.index() + 1);
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Dostupné součástky:")));

    m_names = new NameList(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("DBListBox") + number);
    // Setting the model gives the view a new selection model. The connections to selectionModel()
    // further down must therefore come after this line, or they would listen to an object the view
    // no longer uses.
    m_list->setModel(m_names);
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(200, 200);
    layout->addWidget(m_list, 1);
    // "N z M": names listed, parts in the table.
    m_count = new QLabel;
    m_count->setObjectName(QStringLiteral("lblPocet") + m_category.code);
    layout->addWidget(m_count);
    // Shown when another desk has changed the table since the list was
    // filled; the list itself stays as the user left it.
    m_changed = new QLabel;
    m_changed->setObjectName(QStringLiteral("lblZmeneno") + m_category.code);
    m_changed->setTextFormat(Qt::RichText);
    m_changed->setWordWrap(true);
    m_changed->hide();
    connect(m_changed, &QLabel::linkActivated, this, &CategoryTab::reload);
    layout->addWidget(m_changed);

    m_showDescription = new QCheckBox(QStringLiteral("Popis:"));
    m_showDescription->setObjectName(QStringLiteral("CheckBoxPopis") + m_category.code);
    layout->addWidget(m_showDescription);

    m_memo = new QPlainTextEdit;
    m_memo->setObjectName(QStringLiteral("Memo") + number);
    m_memo->setReadOnly(true);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setFixedHeight(90);
    layout->addWidget(m_memo);

    // The description follows the selection itself, whether the mouse or the
    // keyboard moved it. The current item is no trigger: a mouse press moves
    // it before it selects, and giving the list the focus moves it without
    // selecting anything. A click on the name that is already selected
    // changes no selection, yet it is a selection all the same.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CategoryTab::nameSelected);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectedRowChanged(selectedIndex()); });
    // Mouse events of an item view arrive at its viewport, not at the view itself, so the filter
    // that records the press has to sit there.
    m_list->viewport()->installEventFilter(this);
    // Delete in the list does what "Smazat" does, its question included.
    auto *remove = new QAction(m_list);
    remove->setShortcut(QKeySequence::Delete);
    // The widget context limits the key to moments when the list itself has the focus. With a
    // wider context, Delete pressed while editing a bound could start deleting a part.
    remove->setShortcutContext(Qt::WidgetShortcut);
    connect(remove, &QAction::triggered, this, &CategoryTab::deleteSelected);
    m_list->addAction(remove);
    // This handles the click on a name that was already selected. A click that newly selects a
    // name has been dealt with by selectionChanged, and m_selectedAtPress does not match it, so
    // the description is not read twice. The second condition drops a click that ended by
    // deselecting the name.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index == m_selectedAtPress && m_list->selectionModel()->isSelected(index))
            nameSelected();
    });
    return column;
}

// Remembers which name was already selected when the mouse went down. The filter runs before the
// view handles the press, so isSelected still gives the old state; by the time clicked arrives it
// would be too late to ask. A press on empty space gives an invalid index, which clears the
// memory. The event is passed on, so the view selects as usual.
bool CategoryTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        const QModelIndex pressed = m_list->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // A persistent index follows its row when the model changes and turns invalid when the row
        // goes away, so a refill between press and click cannot leave a stale row number here.
        m_selectedAtPress = m_list->selectionModel()->isSelected(pressed) ? QPersistentModelIndex(pressed)
                                                                           : QPersistentModelIndex();
    }
    return QWidget::eventFilter(watched, event);
}

QPushButton *CategoryTab::button(const QString &objectName, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(objectName);
    // An auto-default button inside a dialog reacts to Enter, which this tab uses in the bound
    // boxes to run the filter.
    b->setAutoDefault(false);
    return b;
}

QWidget *CategoryTab::buildButtons()
{
    const QString &code = m_category.code;
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    QPushButton *add = button(form(m_category).addButtonName, form(m_category).addButtonCaption);
    QPushButton *remove = button(QStringLiteral("btnSmaz") + code, QStringLiteral("Smazat"));
    QPushButton *change = button(QStringLiteral("btnZmenit") + code, QStringLiteral("Změnit"));
    QPushButton *filterButton = button(QStringLiteral("btnTridit") + code, QStringLiteral("Třídit"));
    QPushButton *reloadButton = button(QStringLiteral("btnNacti") + code, QStringLiteral("Načíst"));
    QPushButton *datasheet = button(QStringLiteral("btnZobrazPdf") + code, QStringLiteral("Datasheet"));
    grid->addWidget(add, 0, 0);
    grid->addWidget(remove, 0, 1);
    grid->addWidget(change, 0, 2);
    grid->addWidget(filterButton, 1, 0);
    grid->addWidget(reloadButton, 1, 1);
    grid->addWidget(datasheet, 1, 2);
    // The buttons beyond the original's have mnemonics; its own captions
    // stay as they were.
    QPushButton *table = button(QStringLiteral("btnTabulka") + code, QStringLiteral("&Tabulka"));
    grid->addWidget(table, 2, 0);
    QPushButton *plot = button(QStringLiteral("btnGraf") + code, QStringLiteral("&Graf"));
    grid->addWidget(plot, 2, 1);
    QPushButton *substitute = button(QStringLiteral("btnNahrada") + code, QStringLiteral("Náh&rada"));
    QPushButton *compare = button(QStringLiteral("btnPorovnat") + code, QStringLiteral("&Porovnat"));
    substitute->setToolTip(QStringLiteral("Vypsat součástky, které mohou vybranou nahradit"));
    compare->setToolTip(QStringLiteral("Přidat vybranou součástku do porovnání"));
    grid->addWidget(substitute, 3, 0);
    grid->addWidget(compare, 3, 1);
    QPushButton *rename = button(QStringLiteral("btnPrejmenovat") + code, QStringLiteral("Pře&jmenovat"));
    rename->setToolTip(QStringLiteral("Přejmenovat vybranou součástku"));
    m_undo = button(QStringLiteral("btnZpet") + code, QStringLiteral("&Zpět"));
    m_history = button(QStringLiteral("btnHistorie") + code, QStringLiteral("Histor&ie"));
    // Until the first refill says whether the catalogue keeps a history.
    m_undo->setEnabled(false);
    m_history->setEnabled(false);
    grid->addWidget(rename, 2, 2);
    grid->addWidget(m_undo, 3, 2);
    grid->addWidget(m_history, 4, 0);
    // Tab goes row by row, as the buttons stand.
    QWidget::setTabOrder(plot, rename);
    QWidget::setTabOrder(rename, substitute);
    QWidget::setTabOrder(compare, m_undo);
    QWidget::setTabOrder(m_undo, m_history);
    connect(rename, &QPushButton::clicked, this, &CategoryTab::renameSelected);
    connect(m_undo, &QPushButton::clicked, this, &CategoryTab::undoLast);
    // The name is sent even when nothing is selected: an empty optional asks for the history of
    // the whole table, as the button's tooltip promises.
    connect(m_history, &QPushButton::clicked, this, [this] { emit historyRequested(selectedName()); });
    auto *undoKey = new QShortcut(QKeySequence::Undo, this);
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, [this] {
        // The shortcut is separate from the button and stays active when the button is disabled,
        // so it has to ask for itself whether undo is available.
        if (m_undo->isEnabled())
            undoLast();
    });
    grid->setColumnStretch(3, 1);

    connect(add, &QPushButton::clicked, this, &CategoryTab::addRequested);
    connect(change, &QPushButton::clicked, this, [this] { emit changeRequested(selectedName()); });
    connect(remove, &QPushButton::clicked, this, &CategoryTab::deleteSelected);
    connect(filterButton, &QPushButton::clicked, this, &CategoryTab::filter);
    connect(reloadButton, &QPushButton::clicked, this, &CategoryTab::reload);
    connect(datasheet, &QPushButton::clicked, this, &CategoryTab::openDatasheet);
    connect(table, &QPushButton::clicked, this, &CategoryTab::tableRequested);
    connect(plot, &QPushButton::clicked, this, &CategoryTab::plotRequested);
    connect(substitute, &QPushButton::clicked, this, &CategoryTab::findSubstitute);
    connect(compare, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> name = selectedName())
            emit compareRequested(m_category.code, *name);
    });
    return box;
}

// One item index per selector, in the order of m_category.selectors; the statements read the
// positions in that order.
statements::Selection CategoryTab::selection() const
{
    statements::Selection s;
    for (const QComboBox *combo : m_selectors)
        s.append(combo->currentIndex());
    return s;
}

statements::AllSubTypes CategoryTab::allSubTypes() const
{
    return statements::AllSubTypes(m_allSubTypes->isChecked());
}

// The signal is blocked and the handler called by hand so that exactly one refill is attempted in
// either case. With the signal alone, setting the state the box already has would refresh nothing;
// with both, a real change would refresh twice.
void CategoryTab::setAllSubTypes(bool all)
{
    {
        const QSignalBlocker quiet(m_allSubTypes);
        m_allSubTypes->setChecked(all);
    }
    allSubTypesToggled();
}

// Lists the default rows for the current selectors, without the ticked ranges. It lets errors
// through, so call it inside guarded.
void CategoryTab::refreshList()
{
    refill(statements::defaultRows(m_category, selection(), allSubTypes()));
}

// Reading the names comes first because it can throw: everything after it describes the new list
// and must not run if that list never came. After a failure m_listed, the notice of changes made
// elsewhere and the count therefore still belong to the previous refill. The note goes to the
// summary, to explain a list such as one filtered with no row ticked.
void CategoryTab::refill(const ListedRows &rows, const QString &note)
{
    // The count under the list comes in the same exchange as the list when
    // it can: behind a slow network each exchange is a wait.
    const std::optional<QVariant> mark = m_catalogue.refreshNamesAndMark(
        m_category, statements::names(m_category, rows), *m_names, m_summary->countsAtRefill());
    // A substitute asked for before this list came is outdated by it.
    m_reads.cancel(substituteChannel());
    m_listed = rows;
    // The list now shows the table as it is, other desks' changes included.
    m_changedElsewhere = 0;
    m_changed->hide();
    emit listRefilled(rows);
    m_summary->refilled(rows, m_names->count(), note, mark);
    updateHistoryButtons();
}

// Runs after each successful refill. A failure to ask about the history is swallowed here, since
// letting it out would make a refill that succeeded look like one that failed to the callers.
void CategoryTab::updateHistoryButtons()
{
    bool history = false;
    try {
        history = m_catalogue.hasHistory(m_category);
    } catch (const Error &) {
        return;  // the list was refilled; the buttons stay as they were until the next refill
    }
    m_undo->setEnabled(history);
    m_history->setEnabled(history);
    if (history) {
        m_undo->setToolTip(QStringLiteral("Vrátit poslední přidání, změnu, přejmenování, smazání nebo obnovení "
                                          "součástky na této kartě (Ctrl+Z)"));
        m_history->setToolTip(QStringLiteral("Historie změn vybrané součástky; bez výběru celé tabulky"));
    } else {
        const QString why = QStringLiteral("Katalog nemá historii změn. Zapne ji příkaz "
                                           "„partanex-catalogue upgrade“.");
        m_undo->setToolTip(why);
        m_history->setToolTip(why);
    }
}

// The row's state is kept in a dynamic property on its tick box, and a call that changes nothing
// returns at once. That keeps typing cheap, as this runs at each change of the text, and lets
// clearUntickedMarks go over all rows freely. A box that was never marked has no such property,
// which reads as false.
void CategoryTab::markUntickedBound(int row, bool marked)
{
    QCheckBox *ticked = m_rows.at(row).ticked;
    if (ticked->property("untickedBound").toBool() == marked)
        return;
    ticked->setProperty("untickedBound", marked);
    const QString caption = CategoryForm::caption(m_category.filterRows().at(row));
    if (marked) {
        ticked->setStyleSheet(QStringLiteral("QCheckBox { background-color: #ffd54f; border-radius: 3px; }"));
        ticked->setToolTip(QStringLiteral("V řádku %1 je zadaná mez, ale řádek není zaškrtnutý: „Třídit“ ji "
                                          "nepoužije. Zaškrtněte ho, má-li se podle něj třídit.")
                               .arg(caption));
    } else {
        ticked->setStyleSheet(QString());
        ticked->setToolTip(QStringLiteral("Použít řádek %1 jako kritérium").arg(caption));
    }
}

void CategoryTab::clearUntickedMarks()
{
    for (int i = 0; i < m_rows.size(); ++i)
        markUntickedBound(i, false);
}

QString CategoryTab::rangeText(int filterRow)
{
    return m_summary->rangeText(filterRow);
}

void CategoryTab::tableChanged()
{
    m_summary->tableChanged();
}

// The same name must be used to post the job, to cancel it in refill and to recognise its busy
// signal, so it is built in one place. The category code keeps this tab's job apart from those of
// other categories.
QString CategoryTab::substituteChannel() const
{
    return QStringLiteral("substitute:") + m_category.code;
}

// A row outside the list, -1 included, clears the selection instead of failing. A valid row
// becomes both current and selected, and the selectionChanged this causes loads the description
// and reports the row.
void CategoryTab::selectRow(int row)
{
    if (row < 0 || row >= m_names->count()) {
        m_list->selectionModel()->clearSelection();
        return;
    }
    const QModelIndex index = m_names->index(row);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

namespace {

// The selector position that lists a part with these sub-type values, the
// current one when it does; -1 when no item does.
int itemFor(const Category &c, const Selector &selector, const QVariantList &subTypeValues, int current)
{
    // subTypeValues holds the sub-type column or the flag columns, in
    // descriptor order.
    QStringList columns;
    for (const Column &col : c.columns) {
        if (col.kind == ColumnKind::SubType || col.kind == ColumnKind::Flag)
            columns.append(col.name);
    }
    // A column that is not among them has index -1, for which value() gives an empty variant, so
    // the lookup yields an empty string and not an access out of range.
    auto valueOf = [&](const QString &column) { return subTypeValues.value(columns.indexOf(column)).toString(); };
    if (!selector.isFlagSelector())
        return int(selector.items.indexOf(valueOf(selector.column)));
    // The items of a flag selector are themselves names of flag columns, and a part can have
    // several flags set. The current item wins if its flag is set, so that the selector moves no
    // more than needed. With items A, B, C and flags B and C set, current 2 stays 2, while current
    // 0 gives 1, the first match.
    if (current >= 0 && valueOf(selector.items.value(current)) == FlagSet)
        return current;
    for (int i = 0; i < selector.items.size(); ++i) {
        if (valueOf(selector.items[i]) == FlagSet)
            return i;
    }
    return -1;
}

} // namespace

// Brings a part into the list and selects it. All selector positions are worked out before any
// selector moves, because a single one without a match means that the selectors cannot list the
// part. In that case they stay as they are and the tick for all sub-types is set instead. A failed
// refill and a name absent from the new list both return NotListed, with the selectors or the tick
// already changed.
CategoryTab::PartShown CategoryTab::showPart(const QString &name, const QVariantList &subTypeValues)
{
    QList<int> items;
    bool offered = true;
    for (int i = 0; i < m_selectors.size(); ++i) {
        items.append(itemFor(m_category, m_category.selectors[i], subTypeValues, m_selectors[i]->currentIndex()));
        offered = offered && items.last() >= 0;
    }
    if (offered) {
        for (int i = 0; i < m_selectors.size(); ++i) {
            // One refill for all selectors, below, instead of one per selector.
            const QSignalBlocker quiet(m_selectors[i]);
            m_selectors[i]->setCurrentIndex(items[i]);
        }
    } else {
        // A sub-type that no item offers ("JFET-P", an empty Typ): only the
        // list of every sub-type holds the part.
        const QSignalBlocker quiet(m_allSubTypes);
        m_allSubTypes->setChecked(true);
    }
    // guarded keeps the error to itself, so the flag is the way to learn whether the refill went
    // through. Searching after a failure would look through the previous list.
    bool refilled = false;
    guarded(this, [&] {
        refreshList();
        refilled = true;
    });
    if (!refilled)
        return PartShown::NotListed;
    // Names are compared as UTF-8 bytes, exactly and with regard to case, so the list's names need
    // no conversion. The sizes are compared first because std::equal reads as many bytes from
    // wanted as the listed name has: \"AB12\" against \"AB1\" would read past the third byte.
    const QByteArray wanted = name.toUtf8();
    qsizetype row = -1;
    for (qsizetype i = 0; i < m_names->count() && row < 0; ++i) {
        const QUtf8StringView listed = m_names->nameUtf8(i);
        if (listed.size() == wanted.size() && std::equal(listed.begin(), listed.end(), wanted.begin()))
            row = i;
    }
    if (row < 0)
        return PartShown::NotListed;
    // The tick must be set before the row is selected, since nameSelected reads it when the
    // selection changes. The selection is cleared first because selecting a row that is already
    // selected emits no signal, and the memo would then not be filled.
    m_showDescription->setChecked(true);
    m_list->selectionModel()->clearSelection();
    selectRow(int(row));
    m_list->setFocus(Qt::OtherFocusReason);
    return PartShown::Shown;
}

void CategoryTab::clearMemo()
{
    m_memo->clear();
}

// Goes by the selection and not by the current item, which can be on a row that is not selected.
// Returns -1 when nothing is selected.
int CategoryTab::selectedIndex() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

std::optional<QString> CategoryTab::selectedName() const
{
    const int row = selectedIndex();
    if (row < 0)
        return std::nullopt;
    return m_names->name(row);
}

// The memo is emptied after the refill, so if the refill throws, the old list and its description
// stay together.
void CategoryTab::partAdded()
{
    guarded(this, [this] {
        refreshList();
        clearMemo();
    });
}

void CategoryTab::selectorChanged()
{
    // Choosing a sub-type asks for that sub-type: the list follows the
    // selectors again, with the statement of the selection alone.
    if (m_allSubTypes->isChecked()) {
        // Unblocked, the change of the tick would call allSubTypesToggled and refill the list once
        // more.
        const QSignalBlocker quiet(m_allSubTypes);
        m_allSubTypes->setChecked(false);
    }
    guarded(this, [this] { refreshList(); });
}

void CategoryTab::allSubTypesToggled()
{
    guarded(this, [this] { refreshList(); });
}

// Returns to the default rows. The ticks and bounds stay in their boxes but play no part until the
// next filter; just the marks on unticked rows go. The link in the notice about changes made
// elsewhere leads here too.
void CategoryTab::reload()
{
    clearUntickedMarks();
    guarded(this, [this] {
        clearMemo();
        refreshList();
    });
}

// Reads the bounds of the ticked rows; text in an unticked row is not looked at, so it cannot
// cause an error. The first bound that cannot be read ends the whole reading with an InputError
// that names its row and heading.
QList<FilterRange> CategoryTab::tickedRanges() const
{
    const QList<Column> columns = m_category.filterRows();
    QList<FilterRange> ranges;
    for (int i = 0; i < m_rows.size(); ++i) {
        const FilterRow &row = m_rows[i];
        if (!row.ticked->isChecked())
            continue;
        const Column &column = columns[i];
        auto bound = [&](const QLineEdit *box, const QString &heading) {
            const NumberReading reading = readNumber(box->text(), column.unit);
            if (reading.accepted())
                return *reading.value;
            const QString hint = QLatin1Char('\n') + numberHint(column.unit);
            if (reading.refusal == NumberRefusal::Empty)
                throw InputError(QStringLiteral("V řádku „%1“ chybí mez „%2“.").arg(CategoryForm::caption(column), heading) + hint);
            throw InputError(QStringLiteral("Mez „%1“ v řádku „%2“ není číslo: „%3“. %4")
                                 .arg(heading, CategoryForm::caption(column), box->text(), reading.reason)
                             + hint);
        };
        // The elements of a braced list are evaluated from left to right, so when both bounds are
        // bad the message speaks of the lower one. The stored i is the position among the filter
        // rows, not among the ticked ones: with rows 0 and 2 ticked, the ranges carry 0 and 2.
        ranges.append({i, bound(row.from, QStringLiteral("Od:")), bound(row.to, QStringLiteral("Do:"))});
    }
    return ranges;
}

void CategoryTab::filter()
{
    clearUntickedMarks();
    guarded(this, [this] {
        clearMemo();
        // The bounds are read before the list is touched. A bad one throws here, and the list
        // stays as it was, although the memo has already been emptied.
        const QList<FilterRange> ranges = tickedRanges();
        // With no row ticked the statement is the category's probe, which
        // rarely lists anything: the count says why.
        refill(statements::filterRows(m_category, ranges, selection(), allSubTypes()),
               ranges.isEmpty() ? QStringLiteral("není zaškrtnut žádný parametr") : QString());
    });
}

// With the description tick off, the query still runs, but with an empty name, and a result
// without a value empties the memo. With the tick on and nothing selected it returns early and
// leaves the memo alone, so code that clears the selection has to call clearMemo itself if the
// text should go.
void CategoryTab::nameSelected()
{
    guarded(this, [this] {
        QString name;
        if (m_showDescription->isChecked()) {
            const std::optional<QString> selected = selectedName();
            if (!selected)
                return;
            name = *selected;
        }
        const std::optional<QVariant> text = m_catalogue.firstValue(m_category, statements::description(m_category, name));
        m_memo->setPlainText(text ? text->toString() : QString());
    });
}

void CategoryTab::deleteSelected()
{
    guarded(this, [this] {
        // The sub-type and the name are taken before the dialog opens, because exec() runs an
        // event loop of its own. The deletion and the refill then refer to what was in force when
        // the user asked.
        const statements::Selection subType = selection();
        const statements::AllSubTypes all = allSubTypes();
        const std::optional<QString> name = selectedName();
        if (!name)
            return;
        // Asking to confirm a deletion that cannot happen would mislead.
        if (m_catalogue.isReadOnly(m_category)) {
            showRefusal(this, enginefailure::readOnlyMessage(m_category));
            return;
        }
        QMessageBox confirm(QMessageBox::Question, QStringLiteral("Confirm"),
                            QStringLiteral("Opravdu chcete součástku ") + *name + QStringLiteral(" odstranit?"),
                            QMessageBox::Yes | QMessageBox::No, this);
        confirm.setObjectName(QStringLiteral("ConfirmBox"));
        // The name is shown exactly as the list shows it, markup-like text included.
        confirm.setTextFormat(Qt::PlainText);
        // Enter confirms the deletion, while Escape or closing the box counts as No.
        confirm.setDefaultButton(QMessageBox::Yes);
        confirm.setEscapeButton(QMessageBox::No);
        const bool yes = confirm.exec() == QMessageBox::Yes;
        // After a No, the category's form decides: either nothing more happens, or the memo is
        // emptied and the list goes back to the default rows just as after a deletion.
        if (yes)
            m_catalogue.removePart(m_category, *name);
        else if (!form(m_category).refillWhenDeleteDeclined)
            return;
        clearMemo();
        refill(statements::defaultRows(m_category, subType, all));
    });
}

// Posts the search to the worker and returns at once. The job gets its own copies of the name and
// the tolerance, so later changes in the tab do not affect it, and it reads from the catalogue it
// is handed, not from m_catalogue. The category is passed as a pointer and must stay valid until
// the job has finished.
void CategoryTab::findSubstitute()
{
    const std::optional<QString> name = selectedName();
    if (!name)
        return;
    const Category *c = &m_category;
    m_reads.post<QList<SubstituteRow>>(
        substituteChannel(), this,
        [c, part = *name, tolerance = m_tolerance->value()](Catalogue &catalogue, const JobControl &) {
            return substituteRows(catalogue, *c, part, tolerance);
        },
        [this](CatalogueWorker::Outcome<QList<SubstituteRow>> outcome) {
            if (!outcome.value) {
                showError(this, outcome.error);
                return;
            }
            const QList<SubstituteRow> &rows = *outcome.value;
            // Row i of the result belongs to filter row i. The tick is set before the texts, as
            // otherwise the change of the text would mark the row as an unticked bound. Unticked
            // rows keep their old texts, which the filter ignores.
            for (int i = 0; i < m_rows.size(); ++i) {
                const SubstituteRow &r = rows.value(i);
                m_rows[i].ticked->setChecked(r.ticked);
                if (!r.ticked)
                    continue;
                m_rows[i].from->setText(numberBoxText(r.from));
                m_rows[i].to->setText(numberBoxText(r.to));
            }
            // The new ranges are read back from the boxes like typed ones, so numberBoxText must
            // produce text that readNumber accepts for the column's unit.
            filter();
        });
}

// The catalogue is changed first and the datasheet file follows after success, so a refused rename
// leaves the file where it was. The typed name is passed on as it is; just an empty one is refused
// beforehand.
void CategoryTab::renameSelected()
{
    guarded(this, [this] {
        const std::optional<QString> name = selectedName();
        if (!name)
            return;
        if (m_catalogue.isReadOnly(m_category)) {
            showRefusal(this, enginefailure::readOnlyMessage(m_category));
            return;
        }
        QInputDialog ask(this);
        ask.setObjectName(QStringLiteral("PrejmenovatDialog"));
        ask.setWindowTitle(QStringLiteral("Přejmenovat součástku"));
        ask.setLabelText(QStringLiteral("Nový název součástky „%1“:").arg(*name));
        ask.setTextValue(*name);
        ask.setOkButtonText(QStringLiteral("&Přejmenovat"));
        ask.setCancelButtonText(QStringLiteral("&Zrušit"));
        if (ask.exec() != QDialog::Accepted)
            return;
        const QString newName = ask.textValue();
        if (newName.isEmpty()) {
            showRefusal(this, NameMissingMessage);
            return;
        }
        const Catalogue::WriteOutcome outcome = m_catalogue.renamePart(m_category, *name, newName);
        switch (outcome.status) {
        case Catalogue::WriteOutcome::Status::Done:
            renameDatasheet(*name, newName);
            refillSelecting(newName);
            return;
        case Catalogue::WriteOutcome::Status::NameTaken:
            // If the outcome carries the row that holds the name, the message shows the name as
            // stored there; otherwise it shows the typed one.
            showRefusal(this, duplicateMessage(outcome.row ? outcome.row->value(m_category.nameIndex()).toString()
                                                           : newName));
            return;
        default:
            showRefusal(this, QStringLiteral("V katalogu není součástka s názvem „%1“. Nic nebylo změněno.").arg(*name));
            return;
        }
    });
}

void CategoryTab::undoLast()
{
    guarded(this, [this] {
        // The state of the button dates from the last refill and may be older still if asking for
        // the history failed then, so the question is asked again before the undo.
        if (!m_catalogue.hasHistory(m_category))
            return;
        if (m_catalogue.isReadOnly(m_category)) {
            showRefusal(this, enginefailure::readOnlyMessage(m_category));
            return;
        }
        const Catalogue::UndoOutcome outcome = m_catalogue.undo(m_category);
        switch (outcome.status) {
        case Catalogue::UndoOutcome::Status::Nothing:
            showRefusal(this, QStringLiteral("Na kartě „%1“ jste od spuštění programu nic nezměnili, není co "
                                             "vrátit.")
                                  .arg(form(m_category).tabCaption));
            return;
        case Catalogue::UndoOutcome::Status::Refused:
            showRefusal(this, outcome.message);
            return;
        case Catalogue::UndoOutcome::Status::Done:
            break;
        }
        // The list as after the operation undone: a change refills nothing,
        // a rename selects the part under its name, the rest refill the list.
        switch (outcome.undone) {
        case HistoryOperation::Change:
            return;
        case HistoryOperation::Rename:
            // Here \"before\" and \"after\" refer to the undo itself. If a part was renamed from A
            // to B, undoing it moves the datasheet from B back to A and selects A.
            renameDatasheet(outcome.nameBefore, outcome.nameAfter);
            refillSelecting(outcome.nameAfter);
            return;
        default:
            clearMemo();
            refreshList();
            return;
        }
    });
}

// Adds up the reports since the last refill, which sets the sum back to 0. Czech needs three forms
// of the noun: 1 \"změna\", 2 to 4 \"změny\", anything else \"změn\". Reports of 3 and then 2
// changes thus show first \"3 změny\" and then \"5 změn\".
void CategoryTab::changedElsewhere(int changes)
{
    m_changedElsewhere += changes;
    const int n = m_changedElsewhere;
    const QString count = n == 1 ? QStringLiteral("1 změna")
                          : n >= 2 && n <= 4 ? QStringLiteral("%1 změny").arg(n)
                                             : QStringLiteral("%1 změn").arg(n);
    m_changed->setText(QStringLiteral("Katalog změnil jiný uživatel – <a href=\"nacist\">Načíst</a> (%1)").arg(count));
    m_changed->setToolTip(QStringLiteral("Seznam ukazuje tabulku, jak byla při posledním načtení. „Načíst“ nebo "
                                         "„Třídit“ ji načte znovu."));
    m_changed->show();
}

// An empty previousName, or one equal to name, means that there is no file to move; the list is
// refilled and the part selected in either case.
void CategoryTab::partRestored(const QString &name, const QString &previousName)
{
    guarded(this, [&] {
        if (!previousName.isEmpty() && previousName != name)
            renameDatasheet(previousName, name);
        refillSelecting(name);
    });
}

// Unlike showPart, this leaves the selectors alone. If the part belongs to a sub-type that is not
// listed now, the refill stands and nothing gets selected. Errors pass through, so the callers
// wrap it in guarded.
void CategoryTab::refillSelecting(const QString &name)
{
    clearMemo();
    refreshList();
    const QByteArray wanted = name.toUtf8();
    for (qsizetype row = 0; row < m_names->count(); ++row) {
        if (m_names->nameUtf8(row) == QUtf8StringView(wanted)) {
            selectRow(int(row));
            return;
        }
    }
}

// Called once the part already bears its new name, so a failure here is reported but takes nothing
// back. An empty path, a missing old file or an existing file under the new name ends it without a
// message; the last case keeps another part's datasheet from being replaced.
void CategoryTab::renameDatasheet(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty() || from == to)
        return;
    const QString oldPath = documents::datasheetPath(m_documentFolder, m_category, from);
    const QString newPath = documents::datasheetPath(m_documentFolder, m_category, to);
    if (oldPath.isEmpty() || newPath.isEmpty() || !QFileInfo::exists(oldPath) || QFileInfo::exists(newPath))
        return;
    QFile file(oldPath);
    if (!file.rename(newPath))
        showRefusal(this, QStringLiteral("Součástka se jmenuje „%1“, ale její datasheet „%2“ se nepodařilo "
                                         "přejmenovat: %3.")
                              .arg(to, QDir::toNativeSeparators(oldPath), file.errorString()));
}

void CategoryTab::openDatasheet()
{
    const std::optional<QString> name = selectedName();
    if (!name)
        return;
    // A name that leads outside the category's folder opens nothing.
    const QString path = documents::datasheetPath(m_documentFolder, m_category, *name);
    if (path.isEmpty())
        return;
    // Two messages are handed over because there are two ways to fail: the file is not there, or
    // the system has no program to show it.
    documents::openOrSay(this, path, QStringLiteral("Datasheet součástky „%1“ není k dispozici.").arg(*name),
                         QStringLiteral("Datasheet součástky „%1“ se nepodařilo otevřít: v systému není program, "
                                        "který by soubor PDF zobrazil.")
                             .arg(*name));
}

} // namespace partanex
