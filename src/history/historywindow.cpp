/*
 * Shows the change history of one category's table and writes a chosen old version back through
 * the catalogue. openFor() and showDeleted() settle what to list, and both end in reload(), which
 * sets the texts, loads the model and selects the newest row. The selection decides whether the
 * restore button is enabled. restoreSelected() hands the catalogue the version wanted together
 * with the row as it was when read, so that a change made in between can be noticed, and reloads
 * once the catalogue has answered.
 */
#include "historywindow.h"

#include "catalogue.h"
#include "enginefailure.h"
#include "errorguard.h"
#include "historymodel.h"
#include "windowhabits.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace partanex {

namespace {

QString nameOf(const Category &c, const PartRow &row)
{
    // A row too short to hold the name column gives an empty string.
    return row.value(c.nameIndex()).toString();
}

QString whom(const std::optional<HistoryRecord> &latest)
{
    // Without a history record there is nobody to name, so the message blames another program that
    // left no record.
    return latest ? latest->byWhom() : QStringLiteral("jiný program, bez záznamu v historii");
}

} // namespace

// The category and the catalogue are held by reference and must outlive the window.
HistoryWindow::HistoryWindow(const Category &category, Catalogue &catalogue, QWidget *parent)
    : QWidget(parent, Qt::Window), m_category(category), m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("frmHistorie") + category.code);
    setWindowTitle(QStringLiteral("Historie změn – %1").arg(category.title));
    resize(900, 480);

    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("lblHistorie") + category.code);
    // A part's name goes into this label, and plain text keeps characters such as < from being
    // read as markup.
    m_title->setTextFormat(Qt::PlainText);

    m_model = new HistoryModel(category, catalogue, this);
    connect(m_model, &HistoryModel::readFailed, this, [this](const QString &message) { showError(this, message); });
    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("tblHistorie") + category.code);
    // Fixed heights of one text line plus 6 pixels spare the view from measuring the contents of
    // rows.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->hide();
    // Has to come before the connection to selectionModel() below, because setting a model gives
    // the view a new selection model.
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setAlternatingRowColors(true);
    m_view->horizontalHeader()->setStretchLastSection(true);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &HistoryWindow::selectionChanged);
    // A model reset clears the selection without emitting selectionChanged, so the button needs
    // this second trigger.
    connect(m_model, &QAbstractItemModel::modelReset, this, &HistoryWindow::selectionChanged);

    m_deleted = new QCheckBox(QStringLiteral("&Smazané součástky"));
    m_deleted->setObjectName(QStringLiteral("chkSmazane") + category.code);
    m_deleted->setToolTip(QStringLiteral("Součástky smazané z této tabulky, které v ní teď nejsou"));
    // toggled also fires when code sets the box, which is why openFor() and showDeleted() block
    // its signals while they do so.
    connect(m_deleted, &QCheckBox::toggled, this, &HistoryWindow::showDeleted);

    m_restore = new QPushButton(QStringLiteral("&Obnovit tuto verzi"));
    m_restore->setObjectName(QStringLiteral("btnObnovit") + category.code);
    m_restore->setAutoDefault(false);
    m_restore->setEnabled(false);
    connect(m_restore, &QPushButton::clicked, this, &HistoryWindow::restoreSelected);
    // A double click does not pass through the button, so it has to check the button's state
    // itself.
    connect(m_view, &QTableView::doubleClicked, this, [this] {
        if (m_restore->isEnabled())
            restoreSelected();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_deleted);
    buttons->addStretch(1);
    buttons->addWidget(m_restore);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    closeWithEscapeAndCtrlW(this);
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::openFor(const std::optional<QString> &name)
{
    m_part = name;
    {
        // Unticking the box would otherwise call showDeleted() and read the history twice. The
        // inner scope lifts the block before reload().
        const QSignalBlocker quiet(m_deleted);
        m_deleted->setChecked(false);
    }
    reload();
    show();
    raise();
    activateWindow();
}

void HistoryWindow::showDeleted(bool deleted)
{
    {
        // When the user clicks, the box already has this state and nothing changes. When other
        // code calls this, the block keeps toggled from calling the method a second time.
        const QSignalBlocker quiet(m_deleted);
        m_deleted->setChecked(deleted);
    }
    reload();
}

void HistoryWindow::reload()
{
    // The deleted list takes precedence over m_part, which is left as it is, so unticking the box
    // returns to the same part or table.
    const bool deleted = m_deleted->isChecked();
    if (deleted)
        m_title->setText(QStringLiteral("Smazané součástky tabulky %1, které v ní teď nejsou, naposledy smazané první")
                             .arg(m_category.table));
    else if (m_part)
        m_title->setText(QStringLiteral("Historie součástky „%1“, nejnovější změny první").arg(*m_part));
    else
        m_title->setText(QStringLiteral("Historie celé tabulky %1, nejnovější změny první").arg(m_category.table));
    m_restore->setText(deleted ? QStringLiteral("&Obnovit") : QStringLiteral("&Obnovit tuto verzi"));
    // load() throws on failure and leaves the model empty, so the steps after it have to cope with
    // a list that has no rows.
    guarded(this, [&] {
        if (deleted)
            m_model->load(HistoryModel::Mode::Deleted);
        else if (m_part)
            m_model->load(HistoryModel::Mode::Part, *m_part);
        else
            m_model->load(HistoryModel::Mode::Table);
    });
    m_view->resizeColumnsToContents();
    m_view->horizontalHeader()->setStretchLastSection(true);
    if (m_model->rowCount() > 0)
        m_view->selectRow(0);
    // Settles the button for an empty list too, where no row gets selected.
    selectionChanged();
}

void HistoryWindow::selectionChanged()
{
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // A deletion record in a part's or table's history has no version to go back to, so the button
    // stays disabled on it.
    m_restore->setEnabled(!rows.isEmpty() && m_model->version(rows.first().row()).has_value());
}

void HistoryWindow::restoreSelected()
{
    // The method is public and can be called without the button, so the selection and the version
    // are checked again here.
    const QModelIndexList rows = m_view->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.first().row();
    const std::optional<PartRow> version = m_model->version(row);
    if (!version)
        return;
    // Stays false when the restore is refused before the catalogue is asked, or when something
    // throws; the list and its selection then remain as they are.
    bool done = false;
    guarded(this, [&] {
        // A catalogue published for reading shows its history and restores nothing.
        if (m_catalogue.isReadOnly(m_category)) {
            showRefusal(this, enginefailure::readOnlyMessage(m_category));
            return;
        }
        const bool deleted = m_model->mode() == HistoryModel::Mode::Deleted;
        // Empty for a deleted part, or for a name that had no row when the history was read.
        const std::optional<PartRow> stored = m_model->storedWhenRead(row);
        const QString name = nameOf(m_category, *version);
        // Restoring the current version would change nothing, so it is refused before any write
        // and needs no reload.
        if (stored && history::sameRow(*stored, *version)) {
            showRefusal(this, QStringLiteral("Vybraná verze součástky „%1“ platí už teď. Nic nebylo zapsáno.").arg(name));
            return;
        }
        using Status = Catalogue::WriteOutcome::Status;
        // The row as read goes along with the wanted version, and the outcome tells whether the
        // part has since changed, gone, or lost the name to another one.
        const Catalogue::WriteOutcome outcome = m_catalogue.restore(m_category, stored, *version);
        switch (outcome.status) {
        case Status::Done:
            done = true;
            // The reload below looks the part up by m_part, so it must follow the rename. In the
            // deleted list m_part is left alone, since it still names what the window was opened
            // for.
            if (m_part && !deleted)
                m_part = name;  // a version under another name renamed the part
            // A part stored as B and restored to a version named A reports A with the previous
            // name B; a part that did not exist reports an empty previous name.
            emit partRestored(name, stored ? nameOf(m_category, *stored) : QString());
            return;
        case Status::NameTaken:
            // Both values go into one arg() call, which fills the places in a single pass, so a
            // "%2" inside a part's name is not taken for a placeholder. Outside the deleted list
            // the name comes from outcome.row when there is one, otherwise from the chosen
            // version.
            showRefusal(this, deleted ? QStringLiteral("Součástku „%1“ nelze obnovit: součástka tohoto názvu v katalogu "
                                                       "opět je (%2). Nic nebylo zapsáno.")
                                            .arg(name, whom(outcome.latest))
                                      : QStringLiteral("Vybranou verzi nelze obnovit: název „%1“ má teď jiná součástka "
                                                       "(%2). Nic nebylo zapsáno.")
                                            .arg(nameOf(m_category, outcome.row.value_or(*version)),
                                                 whom(outcome.latest)));
            break;
        case Status::Missing:
            // Names the part as it was stored when read, because the chosen version may bear an
            // older name that the user would not find in the table.
            showRefusal(this, QStringLiteral("Součástku „%1“ nelze obnovit na vybranou verzi: mezitím ji smazal %2. Nic "
                                             "nebylo zapsáno.")
                                  .arg(nameOf(m_category, *stored), whom(outcome.latest)));
            break;
        case Status::Changed:
            showRefusal(this, QStringLiteral("Součástku „%1“ nelze obnovit na vybranou verzi: od načtení historie ji "
                                             "změnil %2. Nic nebylo zapsáno; historie je načtena znovu.")
                                  .arg(nameOf(m_category, *stored), whom(outcome.latest)));
            break;
        }
        // What stood in the way is in the history now: show it.
        done = true;
    });
    // Reloading waits until the guarded block is over, as it replaces the records and the
    // selection that the block works from.
    if (done)
        reload();
}

} // namespace partanex
