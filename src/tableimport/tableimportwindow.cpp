/*
 * Lets the user open a text table, map its columns to a category, see the result and import it.
 * openFile detects the format, readTable keeps the headers and a limited number of records, and a
 * recalled or guessed mapping fills the grid. From then on the controls hold the mapping:
 * refreshPreview, askCatalogue, startScan and importTable read it from the grid anew. The
 * catalogue lookup, the scan of the whole file and the import are posted to a worker, and their
 * callbacks store the answers in members and redraw. m_building is set while code changes the
 * combos, so that their change handlers do nothing.
 */
#include "tableimportwindow.h"

#include "catalogue.h"
#include "catalogueworker.h"
#include "errorguard.h"
#include "importreportdialog.h"
#include "mappinggrid.h"
#include "preview.h"
#include "tableguess.h"
#include "tableimport.h"
#include "transfererror.h"
#include "transferfiles.h"
#include "windowhabits.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QVBoxLayout>

#include <atomic>

namespace partanex {

namespace {

const QString CatalogueChannel = QStringLiteral("tableimport-catalogue");
const QString ScanChannel = QStringLiteral("tableimport-scan");
const QString WriteChannel = QStringLiteral("tableimport-write");

// Sub-type texts offered a combo each; a file with more is no list of types.
constexpr int MaxSubTypeTexts = 60;

// What a catalogue job brings back. counted tells counts that were not asked for from counts that
// came back empty.
struct CatalogueFacts {
    QList<Catalogue::NotGivenCount> counts;
    bool counted = false;
    QSet<QString> stored;
};

// What reading the whole file brings back. A read error travels beside the rows counted up to it,
// so a file broken half way still gives a result.
struct ScanResult {
    qint64 rows = 0;
    QString error;
    QStringList subTypes;
};

using tablefile::Encoding;

// The encodings offered in the combo; findData() finds no item for one that is not listed here.
QList<Encoding> encodings()
{
    return {Encoding::Utf8, Encoding::Windows1250, Encoding::Iso88592, Encoding::Utf16LE, Encoding::Utf16BE};
}

QString encodingItem(Encoding e)
{
    switch (e) {
    case Encoding::Utf16LE:
        return QStringLiteral("UTF-16 LE");
    case Encoding::Utf16BE:
        return QStringLiteral("UTF-16 BE");
    default:
        return tablefile::encodingName(e);
    }
}

// Reduces records to plain strings for tableguess, dropping whether a field was quoted.
QList<QStringList> texts(const QList<tablefile::Record> &records)
{
    QList<QStringList> rows;
    for (const tablefile::Record &r : records) {
        QStringList fields;
        for (const tablefile::Field &f : r.fields)
            fields.append(f.text);
        rows.append(fields);
    }
    return rows;
}

// The buddy makes the letter after & in the text move the focus to the control.
QLabel *buddyLabel(const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// An empty rememberFolder means the default folder under the application's configuration.
TableImportWindow::TableImportWindow(Catalogue &catalogue, QString rememberFolder, QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_catalogue(catalogue),
      m_rememberFolder(rememberFolder.isEmpty() ? defaultRememberFolder() : std::move(rememberFolder))
{
    setObjectName(QStringLiteral("frmImportTabulky"));
    setWindowTitle(QStringLiteral("Import tabulky"));
    buildWidgets();
    closeWithEscapeAndCtrlW(this);
    resize(1150, 720);
}

// Defined here because destroying m_worker needs the complete CatalogueWorker type.
TableImportWindow::~TableImportWindow() = default;

QString TableImportWindow::defaultRememberFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath(QStringLiteral("mapovani"));
}

// Creates the controls first and connects them last: a combo's index changes when its first item
// is added, and with the connections in place that would call the handlers on a half-built window.
void TableImportWindow::buildWidgets()
{
    auto *layout = new QVBoxLayout(this);
    m_file = new QLabel;
    m_file->setObjectName(QStringLiteral("lblSoubor"));
    m_file->setTextFormat(Qt::PlainText);
    m_file->setWordWrap(true);
    layout->addWidget(m_file);

    auto *choices = new QHBoxLayout;
    m_category = new QComboBox;
    m_category->setObjectName(QStringLiteral("cmbKategorie"));
    // The code is kept as item data: category() looks the category up by it and showMapping finds
    // the item by it.
    for (const Category &c : categories())
        m_category->addItem(QStringLiteral("%1 – %2").arg(c.code, c.title), c.code);
    m_encoding = new QComboBox;
    m_encoding->setObjectName(QStringLiteral("cmbKodovani"));
    for (const Encoding e : encodings())
        m_encoding->addItem(encodingItem(e), int(e));
    m_separator = new QComboBox;
    m_separator->setObjectName(QStringLiteral("cmbOddelovac"));
    for (const QChar s : tablefile::separators())
        m_separator->addItem(tablefile::separatorName(s), QString(s));
    choices->addWidget(buddyLabel(QStringLiteral("Kate&gorie:"), m_category));
    choices->addWidget(m_category);
    choices->addSpacing(16);
    choices->addWidget(buddyLabel(QStringLiteral("&Kódování:"), m_encoding));
    choices->addWidget(m_encoding);
    choices->addWidget(buddyLabel(QStringLiteral("&Oddělovač:"), m_separator));
    choices->addWidget(m_separator);
    choices->addStretch(1);
    layout->addLayout(choices);

    m_mappingNote = new QLabel;
    m_mappingNote->setObjectName(QStringLiteral("lblMapovani"));
    m_mappingNote->setWordWrap(true);
    m_mappingNote->hide();
    layout->addWidget(m_mappingNote);

    auto *splitter = new QSplitter(Qt::Horizontal);
    auto *scroll = new QScrollArea;
    m_grid = new MappingGrid;
    scroll->setWidget(m_grid);
    scroll->setWidgetResizable(true);
    scroll->setMinimumWidth(360);
    splitter->addWidget(scroll);
    m_preview = new QTableWidget;
    m_preview->setObjectName(QStringLiteral("tblNahled"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->horizontalHeader()->setStretchLastSection(false);
    splitter->addWidget(m_preview);
    // The preview takes the extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    auto *duplicates = new QHBoxLayout;
    m_duplicates = new QComboBox;
    m_duplicates->setObjectName(QStringLiteral("cmbDuplicity"));
    m_duplicates->addItem(QStringLiteral("Přeskočit"), int(tableimport::Duplicates::Skip));
    m_duplicates->addItem(QStringLiteral("Nahradit"), int(tableimport::Duplicates::Replace));
    m_duplicates->addItem(QStringLiteral("Zastavit import"), int(tableimport::Duplicates::Stop));
    duplicates->addWidget(buddyLabel(QStringLiteral("&Duplicitní názvy (součástka už v katalogu je):"), m_duplicates));
    duplicates->addWidget(m_duplicates);
    duplicates->addStretch(1);
    layout->addLayout(duplicates);

    m_state = new QLabel;
    m_state->setObjectName(QStringLiteral("lblStav"));
    m_state->setWordWrap(true);
    m_state->setTextFormat(Qt::PlainText);
    layout->addWidget(m_state);

    auto *buttons = new QHBoxLayout;
    // Adds the buttons in the order of the calls, so the stretch put in between them parts the
    // mapping buttons on the left from import and close on the right.
    const auto button = [&](const QString &name, const QString &text) {
        auto *b = new QPushButton(text);
        b->setObjectName(name);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_save = button(QStringLiteral("btnUlozitMapovani"), QStringLiteral("&Uložit mapování…"));
    m_load = button(QStringLiteral("btnNacistMapovani"), QStringLiteral("&Načíst mapování…"));
    m_guess = button(QStringLiteral("btnOdhadnout"), QStringLiteral("Odhadnout &znovu"));
    buttons->addStretch(1);
    m_import = button(QStringLiteral("btnImportovat"), QStringLiteral("&Importovat"));
    QPushButton *close = button(QStringLiteral("btnZavrit"), QStringLiteral("Za&vřít"));
    layout->addLayout(buttons);

    connect(m_category, &QComboBox::currentIndexChanged, this, [this] { categoryChosen(); });
    connect(m_encoding, &QComboBox::currentIndexChanged, this, [this] { formatChosen(); });
    connect(m_separator, &QComboBox::currentIndexChanged, this, [this] { formatChosen(); });
    connect(m_grid, &MappingGrid::changed, this, &TableImportWindow::mappingChanged);
    connect(m_duplicates, &QComboBox::currentIndexChanged, this, [this] { refreshPreview(); });
    // These three run through guarded(); saveMapping and loadMapping have no try of their own
    // around file functions that can throw.
    connect(m_import, &QPushButton::clicked, this, [this] { guarded(this, [this] { importTable(); }); });
    connect(m_save, &QPushButton::clicked, this, [this] { guarded(this, [this] { saveMapping(); }); });
    connect(m_load, &QPushButton::clicked, this, [this] { guarded(this, [this] { loadMapping(); }); });
    connect(m_guess, &QPushButton::clicked, this, [this] { guessAgain(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

// The qualified name is needed because this method hides the free function. The reference also
// serves as identity: askCatalogue compares addresses to see whether the category has changed.
const Category &TableImportWindow::category() const
{
    return partanex::category(m_category->currentData().toString());
}

void TableImportWindow::chooseFile(QWidget *dialogParent)
{
    const QString start = m_path.isEmpty() ? QDir::homePath() : QFileInfo(m_path).absolutePath();
    const QString path = QFileDialog::getOpenFileName(
        dialogParent, QStringLiteral("Tabulka k importu"), start,
        QStringLiteral("Tabulky CSV a text (*.csv *.txt *.tsv *.tab);;Všechny soubory (*)"));
    if (!path.isEmpty())
        openFile(path);
}

// Returns true once the file's headers could be read. m_format is replaced only after that, so on
// failure it still describes the previous file, which is then read again with it.
bool TableImportWindow::openFile(const QString &path)
{
    if (m_importing) {
        showRefusal(this, QStringLiteral("Import tabulky „%1“ ještě běží; počkejte, až skončí.").arg(shownPath(m_path)));
        return false;
    }
    tablefile::Format detected;
    try {
        detected = tablefile::sniff(path);
    } catch (...) {
        showError(isVisible() ? this : parentWidget(), errorMessage(std::current_exception()));
        return false;
    }
    const QString previous = m_path;
    m_path = path;
    if (!readTable(detected)) {
        // Copied now because reading the previous file again clears m_readError.
        const QString why = m_readError;
        // The window goes on showing the file it showed.
        m_path = previous;
        if (!previous.isEmpty()) {
            readTable(m_format);
            refreshPreview();
        }
        showError(isVisible() ? this : parentWidget(), why);
        return false;
    }
    m_detected = detected;
    m_format = detected;
    // Without the flag each of the two calls could start formatChosen, the first with the new
    // encoding but the old separator.
    m_building = true;
    m_encoding->setCurrentIndex(m_encoding->findData(int(detected.encoding)));
    m_separator->setCurrentIndex(m_separator->findData(QString(detected.separator)));
    m_building = false;
    m_file->setText(QStringLiteral("Soubor „%1“: zjištěno kódování %2, oddělovač %3.")
                        .arg(shownPath(path), tablefile::encodingName(detected.encoding, detected.bom),
                             tablefile::separatorName(detected.separator)));
    // Makes askCatalogue count again, and keeps names found for the previous file from greying
    // rows of this one.
    m_catalogueKnown = false;
    m_stored.clear();
    // Must come before askCatalogue and startScan: it sets the category and the mapping that both
    // read from the controls.
    guessOrRecall();
    show();
    raise();
    activateWindow();
    askCatalogue();
    startScan();
    return true;
}

// Drops what was known of the file and reads its beginning from m_path. m_fileRows of -1 means the
// whole file has not been scanned yet; refreshPreview and updateState choose by it.
bool TableImportWindow::readTable(const tablefile::Format &format)
{
    m_headers.clear();
    m_units.clear();
    m_rows.clear();
    m_readError.clear();
    m_scanError.clear();
    m_scanSubTypes.clear();
    m_fileRows = -1;
    try {
        tablefile::Table table(m_path, format);
        m_headers = table.headers();
        m_units = table.units();
        // The preview reads on the GUI thread: a few megabytes at most,
        // whatever the rows' length.
        tablefile::Record record;
        // next() stands last so that no record is taken from the table once a limit is reached.
        while (m_rows.size() < PreviewRows && table.bytesRead() < PreviewBytes && table.next(record))
            m_rows.append(record);
    } catch (...) {
        m_readError = errorMessage(std::current_exception());
    }
    // The headers decide, not the error. If the 40th record fails, the 39 before it stay for the
    // preview and the result is true, while m_readError is shown and keeps the import button
    // disabled.
    return !m_headers.isEmpty();
}

// Puts a mapping on the controls, its category included. The flag stops categoryChosen from
// replacing the mapping with a guess, and must be off again before refreshPreview, which returns
// at once while it is set. An empty note hides the label.
void TableImportWindow::showMapping(const TableMapping &mapping, const QString &note)
{
    m_building = true;
    m_category->setCurrentIndex(m_category->findData(mapping.category->code));
    m_grid->build(*mapping.category, m_headers, mapping);
    m_building = false;
    m_mappingNote->setText(note);
    m_mappingNote->setVisible(!note.isEmpty());
    refreshPreview();
}

// Prefers the mapping remembered for these headers, which also brings its category. Failing that,
// it guesses the category from the headers, units and preview records, and then the mapping for
// that category.
void TableImportWindow::guessOrRecall()
{
    const QString remembered = rememberedMappingPath(m_rememberFolder, m_headers);
    if (QFileInfo::exists(remembered)) {
        try {
            const MappingFile file = loadMappingFile(remembered, m_headers);
            showMapping(file.mapping, QStringLiteral("Mapování pro tato záhlaví je z minulého importu; "
                                                     "„Odhadnout znovu“ ho nahradí odhadem."));
            return;
        } catch (const Error &) {
            // A remembered mapping that no longer reads is simply not offered.
        }
    }
    const tableguess::Sample sample = tableguess::sampleOf(m_headers, m_units, texts(m_rows));
    const Category &c = tableguess::guessCategory(sample);
    showMapping(tableguess::guessMapping(c, sample), {});
}

// Unlike guessOrRecall it keeps the category chosen in the combo and ignores a remembered mapping.
// The new mapping may take the sub-type from other columns, so the file is scanned again.
void TableImportWindow::guessAgain()
{
    if (m_headers.isEmpty())
        return;
    const tableguess::Sample sample = tableguess::sampleOf(m_headers, m_units, texts(m_rows));
    showMapping(tableguess::guessMapping(category(), sample), {});
    startScan();
}

void TableImportWindow::categoryChosen()
{
    if (m_building || m_headers.isEmpty())
        return;
    // The counts and the stored names belong to the category just left; the names go before
    // guessAgain redraws the preview.
    m_catalogueKnown = false;
    m_stored.clear();
    guessAgain();
    // Comes after guessAgain because it reads the name column from the rebuilt grid.
    askCatalogue();
}

void TableImportWindow::formatChosen()
{
    if (m_building || m_path.isEmpty())
        return;
    tablefile::Format format;
    format.encoding = Encoding(m_encoding->currentData().toInt());
    format.separator = m_separator->currentData().toString().front();
    // A byte order mark was found for the detected encoding only. With UTF-8 and a mark detected,
    // choosing Windows-1250 gives false, and going back to UTF-8 gives true again.
    format.bom = format.encoding == m_detected.encoding && m_detected.bom;
    const QStringList before = m_headers;
    // Taken before reading again, while the grid still matches the old headers. The mapping's
    // sources are column positions, so it is kept only if the headers come out the same; a line
    // A;B read with a comma becomes one header instead of two, and the mapping is guessed anew.
    const TableMapping mapping = m_grid->mapping();
    m_format = format;
    readTable(format);
    // With no headers there is nothing to map: the grid and the preview are emptied, and
    // updateState shows the error and disables import and save.
    if (m_headers.isEmpty()) {
        m_grid->build(category(), {}, TableMapping::empty(category()));
        m_preview->clear();
        m_preview->setRowCount(0);
        m_counts = {};
        updateState();
        return;
    }
    if (m_headers == before)
        showMapping(mapping, m_mappingNote->text());
    else
        guessAgain();
    // Another encoding can change the names even where the headers stay the same.
    askCatalogue();
    startScan();
}

// Any change may have moved the name column, so the catalogue is asked again. The scan collects
// just sub-type texts and a row count, so other changes are spared a pass through the whole file.
void TableImportWindow::mappingChanged(bool subTypeSources)
{
    refreshPreview();
    askCatalogue();
    if (subTypeSources)
        startScan();
}

// Converts the kept records by the present mapping and fills the table from them. It reads no file
// and asks no catalogue, so the worker's callbacks can call it whenever an answer arrives.
void TableImportWindow::refreshPreview()
{
    if (m_building || m_headers.isEmpty())
        return;
    const TableMapping mapping = m_grid->mapping();
    const RowConverter converter(mapping, m_headers, m_units, m_notGiven);
    QList<ConvertedRow> rows;
    QStringList unknown;
    for (const tablefile::Record &record : std::as_const(m_rows)) {
        rows.append(converter.convert(record));
        const QString &text = rows.last().subTypeText;
        // Collects each unrecognised text once, in the order of the rows, for the grid to offer
        // until the scan has finished.
        if (!text.isEmpty() && !unknown.contains(text) && !tableguess::recognisedSubType(category(), text))
            unknown.append(text);
    }
    // The whole file's texts once it has been read through.
    m_grid->setSubTypeTexts(m_fileRows >= 0 ? m_scanSubTypes : unknown);
    m_counts = fillPreview(m_preview, category(), rows, m_stored,
                           tableimport::Duplicates(m_duplicates->currentData().toInt()));
    updateState();
}

// Builds the status line and decides which buttons work. A read or scan error and a missing name
// column block the import; a catalogue error is reported but does not.
void TableImportWindow::updateState()
{
    QStringList parts;
    // An error from reading the beginning goes before one from the scan.
    const QString error = !m_readError.isEmpty() ? m_readError : m_scanError;
    if (!m_catalogueError.isEmpty())
        parts.append(QStringLiteral("Katalog nelze přečíst: %1").arg(m_catalogueError));
    if (!error.isEmpty())
        parts.append(QStringLiteral("Soubor nelze importovat: %1").arg(error));
    else if (m_fileRows >= 0)
        parts.append(QStringLiteral("Datových řádků v souboru: %1.").arg(m_fileRows));
    else
        parts.append(QStringLiteral("Soubor se čte celý…"));
    parts.append(QStringLiteral("Náhled ukazuje %1 řádků, jak se uloží.").arg(m_counts.rows));
    if (m_counts.badCells > 0)
        parts.append(QStringLiteral("Buněk, které nelze přečíst: %1 (červeně); řádků, které se proto nezapíší: %2.")
                         .arg(m_counts.badCells)
                         .arg(m_counts.badRows));
    if (m_counts.notes > 0)
        parts.append(QStringLiteral("Hodnot s poznámkou: %1 (žlutě).").arg(m_counts.notes));
    if (m_counts.stored > 0)
        parts.append(QStringLiteral("Součástek, které už v katalogu jsou: %1 (šedě).").arg(m_counts.stored));
    // A source below 0 is no column of the table, so the name has nowhere to come from.
    const bool named = !m_headers.isEmpty() && m_grid->mapping().source(category().nameIndex()) >= 0;
    if (!m_headers.isEmpty() && !named)
        parts.append(QStringLiteral("Zvolte sloupec s názvem součástky."));
    if (m_importing)
        parts.append(QStringLiteral("Importuje se…"));
    m_state->setText(parts.join(QLatin1Char(' ')));
    m_import->setEnabled(error.isEmpty() && named && !m_importing);
    m_save->setEnabled(!m_headers.isEmpty());
}

// Created at first use, with the configuration of the window's catalogue; the jobs work on the
// Catalogue the worker passes them.
CatalogueWorker &TableImportWindow::worker()
{
    if (!m_worker)
        m_worker = std::make_unique<CatalogueWorker>(m_catalogue.config());
    return *m_worker;
}

// Asks which names of the preview rows the catalogue holds and, when m_catalogueKnown is off, also
// for the category's not-given counts. The names cover the kept records, not the whole file.
void TableImportWindow::askCatalogue()
{
    if (m_headers.isEmpty())
        return;
    const Category &c = category();
    const int nameSource = m_grid->mapping().source(c.nameIndex());
    QStringList names;
    for (const tablefile::Record &r : std::as_const(m_rows)) {
        // Rows too short to have the name column are passed over. An unquoted field is trimmed and
        // a quoted one kept exactly: " X1 " without quotes is looked up as "X1", in quotes with
        // its spaces.
        if (nameSource >= 0 && nameSource < r.fields.size())
            names.append(r.fields[nameSource].quoted ? r.fields[nameSource].text : r.fields[nameSource].text.trimmed());
    }
    const bool count = !m_catalogueKnown;
    worker().post<CatalogueFacts>(
        CatalogueChannel, this,
        [&c, names, count](Catalogue &catalogue, const JobControl &) {
            CatalogueFacts facts;
            if (count) {
                facts.counts = catalogue.notGivenCounts(c);
                facts.counted = true;
            }
            for (const QVariantList &row : catalogue.rowsNamed(c, names))
                facts.stored.insert(row.value(c.nameIndex()).toString());
            return facts;
        },
        [this, &c](CatalogueWorker::Outcome<CatalogueFacts> outcome) {
            // The user may have chosen another category while the job ran; its answer would then
            // mark the wrong rows.
            if (&c != &category())
                return;
            if (!outcome.value) {
                m_catalogueError = outcome.error;
                updateState();
                return;
            }
            m_catalogueError.clear();
            // Without this test an answer that did not count would replace the known values with
            // an empty list.
            if (outcome.value->counted) {
                m_notGiven = notGivenOf(outcome.value->counts);
                m_catalogueKnown = true;
            }
            m_stored = outcome.value->stored;
            refreshPreview();
        });
}

// Reads the whole file on the worker for the row count, the unrecognised sub-type texts and any
// error further down than the preview reaches. It does not start when the beginning already failed
// to read.
void TableImportWindow::startScan()
{
    if (m_headers.isEmpty() || !m_readError.isEmpty())
        return;
    m_fileRows = -1;
    m_scanError.clear();
    // The job gets copies, so it does not touch members that may change while it reads.
    const QString path = m_path;
    const tablefile::Format format = m_format;
    const TableMapping mapping = m_grid->mapping();
    worker().post<ScanResult>(
        ScanChannel, this,
        [path, format, mapping](Catalogue &, const JobControl &control) {
            ScanResult result;
            try {
                tablefile::Table table(path, format);
                const RowConverter converter(mapping, table.headers(), table.units(), {});
                tablefile::Record record;
                while (table.next(record)) {
                    // Counts every row but looks for a cancellation at rows 1000, 2000 and so on.
                    if (++result.rows % 1000 == 0)
                        control.throwIfCancelled();
                    const QString text = converter.subTypeText(record);
                    // Once MaxSubTypeTexts are collected no more are added, but the loop goes on,
                    // because the row count and late errors still matter.
                    if (!text.isEmpty() && result.subTypes.size() < MaxSubTypeTexts && !result.subTypes.contains(text)
                        && !tableguess::recognisedSubType(*mapping.category, text))
                        result.subTypes.append(text);
                }
            } catch (const TransferError &e) {
                result.error = e.message();
            }
            return result;
        },
        [this](CatalogueWorker::Outcome<ScanResult> outcome) {
            if (outcome.value) {
                m_fileRows = outcome.value->rows;
                m_scanError = outcome.value->error;
                m_scanSubTypes = outcome.value->subTypes;
            } else {
                // m_fileRows stays at -1 here, so the preview goes on offering the texts of its
                // own rows.
                m_scanError = outcome.error;
            }
            refreshPreview();
        });
}

// Takes the settings from the controls once and runs the import on the worker under a progress
// dialog. While m_importing is set, a second import and openFile are refused.
void TableImportWindow::importTable()
{
    if (m_importing || m_headers.isEmpty())
        return;
    const Category &c = category();
    // Not-given values are passed on only when they are known for this category; otherwise the
    // list is empty.
    tableimport::Job job{m_path, m_format, m_grid->mapping(),
                         tableimport::Duplicates(m_duplicates->currentData().toInt()), false,
                         m_catalogueKnown ? m_notGiven : QList<NotGiven>()};
    m_importing = true;
    updateState();
    // Shared by the dialog's lambdas and the worker's job, which may end in either order; atomic
    // because two threads use them.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto written = std::make_shared<std::atomic<qint64>>(0);
    m_progress = new QProgressDialog(this);
    m_progress->setObjectName(QStringLiteral("TransferProgress"));
    m_progress->setWindowTitle(QStringLiteral("Import tabulky"));
    m_progress->setLabelText(QStringLiteral("Importuji „%1“ do tabulky %2…").arg(shownPath(m_path), c.table));
    m_progress->setCancelButtonText(QStringLiteral("Zrušit"));
    m_progress->setWindowModality(Qt::ApplicationModal);
    // Otherwise the dialog would reset and hide on reaching 1000, before the job has reported its
    // end.
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progress->setRange(0, 1000);
    m_progress->setMinimumWidth(420);
    // A quick import shows no dialog at all; a long one after 300 ms.
    m_progress->setMinimumDuration(300);
    m_progress->setValue(0);
    // Sets a flag and no more; the job sees it at its next step, and the dialog object stays until
    // the result callback deletes it.
    connect(m_progress, &QProgressDialog::canceled, this, [this, cancel] {
        cancel->store(true);
        if (m_progress)
            m_progress->setLabelText(QStringLiteral("Ruším import…"));
    });
    const TableMapping mapping = job.mapping;
    const tablefile::Format format = m_format;
    const QStringList headers = m_headers;
    worker().post<ImportOutcome>(
        WriteChannel, this,
        [job, cancel, written](Catalogue &catalogue, const JobControl &control) {
            return tableimport::run(catalogue, job, [&](const tableimport::Step &step) {
                // Throwing from the step callback is how a running import is stopped, by the user
                // or by the worker.
                if (cancel->load() || control.cancelled())
                    throw ImportCancelled();
                // The row count travels beside the progress, whose two numbers are bytes read and
                // file size.
                written->store(step.rows);
                control.progress(step.bytes, step.size);
            });
        },
        [this, mapping, format, headers](CatalogueWorker::Outcome<ImportOutcome> outcome) {
            // The dialog goes and m_importing is cleared before updateState, so the button can
            // work again, and before any message or report is opened.
            delete m_progress;
            m_progress = nullptr;
            m_importing = false;
            updateState();
            if (!outcome.value) {
                showError(this, QStringLiteral("Import tabulky se nezdařil, do katalogu nebylo nic zapsáno.\n%1")
                                    .arg(outcome.error));
                return;
            }
            imported(*outcome.value, mapping, format, headers);
        },
        [this, written, c = &c](qint64 done, qint64 total, const QString &) {
            // After a cancel the label must keep saying that the import is being stopped, even if
            // progress still arrives.
            if (!m_progress || m_progress->wasCanceled())
                return;
            // Thousandths of the bytes, to fit the range: 3000 of 12000 bytes gives 250. An
            // unknown or zero size gives 0 instead of a division by zero.
            m_progress->setValue(total > 0 ? int(done * 1000 / total) : 0);
            m_progress->setLabelText(QStringLiteral("%1: zapsáno %2 řádků").arg(c->table).arg(written->load()));
        });
}

// Ends an import that returned a result. The mapping, format and headers are those the import
// started with, so what is remembered is what was really used. An import that was cancelled or
// stopped is reported but not remembered.
void TableImportWindow::imported(const ImportOutcome &outcome, const TableMapping &mapping,
                                 const tablefile::Format &format, const QStringList &headers)
{
    const bool finished = !outcome.cancelled && !outcome.stopped;
    if (finished) {
        // Offered again the next time the same headers come; a failure to
        // keep it costs only the offer.
        try {
            saveMappingFile(rememberedMappingPath(m_rememberFolder, headers), mapping, headers, format);
        } catch (const Error &) {
        }
    }
    // An empty list gives a default summary.
    const TableSummary summary = outcome.summaries.value(0);
    ImportReportDialog report(outcome, this);
    report.exec();
    if (finished && summary.written > 0)
        emit catalogueChanged();
    // The import may have changed the counts and added names, so both are fetched again and rows
    // now in the catalogue turn grey.
    m_catalogueKnown = false;
    askCatalogue();
}

void TableImportWindow::saveMapping()
{
    if (m_headers.isEmpty())
        return;
    // Suggests a name beside the table: odpory.csv gives odpory.mapovani.ini.
    const QString suggested = QFileInfo(m_path).absoluteDir().filePath(QFileInfo(m_path).completeBaseName()
                                                                       + QStringLiteral(".mapovani.ini"));
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Uložit mapování"), suggested,
                                                      QStringLiteral("Mapování (*.ini)"));
    if (path.isEmpty())
        return;
    saveMappingFile(path, m_grid->mapping(), m_headers, m_format);
}

// Applies a mapping file to the open table, changing the table's format first if the file names a
// different one. Errors in reading it leave through guarded().
void TableImportWindow::loadMapping()
{
    if (m_headers.isEmpty())
        return;
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Načíst mapování"),
                                                      QFileInfo(m_path).absolutePath(),
                                                      QStringLiteral("Mapování (*.ini);;Všechny soubory (*)"));
    if (path.isEmpty())
        return;
    MappingFile file = loadMappingFile(path, m_headers);
    // What the mapping file does not name stays as it is: one that gives just a separator keeps
    // the present encoding.
    const tablefile::Format named{file.encoding.value_or(m_format.encoding), m_format.bom,
                                  file.separator.value_or(m_format.separator)};
    if (!(named == m_format)) {
        // The mapping knows the file's format better: read it so, then
        // place the mapping's headers again.
        m_format = named;
        // Keeps formatChosen from reading the table and replacing the mapping while the combos
        // follow the new format.
        m_building = true;
        m_encoding->setCurrentIndex(m_encoding->findData(int(named.encoding)));
        m_separator->setCurrentIndex(m_separator->findData(QString(named.separator)));
        m_building = false;
        readTable(named);
        file = loadMappingFile(path, m_headers);
    }
    showMapping(file.mapping, QStringLiteral("Mapování je ze souboru „%1“.").arg(shownPath(path)));
    // The mapping may have brought another category, so its not-given counts are fetched as well.
    m_catalogueKnown = false;
    askCatalogue();
    startScan();
    // Shown last because exec() waits for the user; the mapping is in place and both jobs are
    // posted by then.
    if (!file.warnings.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Načíst mapování"),
                        QStringLiteral("Mapování se nepoužilo celé:\n%1").arg(file.warnings.join(QLatin1Char('\n'))),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("MappingWarnings"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

} // namespace partanex
