/*
 * Lets the user choose Paradox tables or CSV files to import, or a folder to export to, and runs
 * the work on m_worker under a TransferProgress dialog. Both imports fill an ImportJob and hand it
 * to runImport, which repeats it when the user names a code page or agrees to leave out bad rows.
 * The lambdas given to progress.run reach the dialog only through TransferProgress::step, and what
 * they throw is thrown again here by run, where it is shown. All three actions start their file
 * dialogs from the folder last used.
 */
#include "cataloguetransfer.h"

#include "catalogue.h"
#include "catalogueworker.h"
#include "errorguard.h"
#include "importreportdialog.h"
#include "transfererror.h"
#include "transferfiles.h"
#include "transferprogress.h"
#include "transferruns.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace partanex {

using cataloguetool::CategoryFile;
using cataloguetool::ImportJob;

CatalogueTransfer::CatalogueTransfer(Catalogue &catalogue, QWidget *parent)
    : m_catalogue(catalogue), m_worker(std::make_unique<CatalogueWorker>(catalogue.config())), m_parent(parent)
{
}

CatalogueTransfer::~CatalogueTransfer() = default;

QString CatalogueTransfer::standardCsvFilter()
{
    return QStringLiteral("CSV v UTF-8, oddělené čárkami (*.csv)");
}

// importCsv compares the filter picked in the dialog with this text to choose the dialect, so it
// has to differ from the standard one. Neither may contain ";;", which separates filters in Qt.
QString CatalogueTransfer::czechCsvFilter()
{
    return QStringLiteral("CSV z českého Excelu, oddělené středníky (*.csv)");
}

QString CatalogueTransfer::standardCsvFormat()
{
    return QStringLiteral("Standardní CSV: UTF-8, oddělovač čárka, desetinná tečka");
}

// exportCsv recognises the Czech dialect by comparing the chosen item with this text, so the two
// format texts have to differ.
QString CatalogueTransfer::czechCsvFormat()
{
    return QStringLiteral("Pro český Excel: oddělovač středník, desetinná čárka, Windows-1250");
}

// The home folder serves until the first choice has been remembered.
QString CatalogueTransfer::startFolder() const
{
    return m_lastFolder.isEmpty() ? QDir::homePath() : m_lastFolder;
}

void CatalogueTransfer::remember(const QString &path)
{
    const QFileInfo info(path);
    // A chosen folder is kept itself, a chosen file gives the folder it lies in: "/data/a.csv"
    // leaves "/data".
    m_lastFolder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

bool CatalogueTransfer::importParadox()
{
    const QString folder = QFileDialog::getExistingDirectory(
        m_parent, QStringLiteral("Složka s tabulkami Paradoxu starého programu"), startFolder());
    // An empty path means that the dialog was cancelled; the remembered folder then stays as it
    // was.
    if (folder.isEmpty())
        return false;
    remember(folder);
    ImportJob job;
    try {
        // Only the job is put together here, before any run, so an error returns false and the
        // lists need no refill.
        job = cataloguetool::paradoxFolderJob(folder);
    } catch (...) {
        showError(m_parent, errorMessage(std::current_exception()));
        return false;
    }
    return runImport(job);
}

bool CatalogueTransfer::importCsv()
{
    // Receives the filter that was selected when the dialog closed.
    QString filter;
    const QStringList paths = QFileDialog::getOpenFileNames(
        m_parent, QStringLiteral("Soubory CSV k importu (<tabulka>.csv)"), startFolder(),
        standardCsvFilter() + QStringLiteral(";;") + czechCsvFilter(), &filter);
    if (paths.isEmpty())
        return false;
    remember(paths.first());

    ImportJob job;
    job.format = ImportJob::Format::Csv;
    // One dialect holds for all files of the selection. Any filter text other than the Czech one
    // means the standard dialect.
    job.dialect = filter == czechCsvFilter() ? csv::Dialect::czech() : csv::Dialect::standard();
    QStringList tables;
    for (const Category &c : categories())
        tables.append(c.table);
    for (const QString &path : paths) {
        const Category *c = cataloguetool::categoryOfCsvFile(path);
        if (!c) {
            // A file saved under a name of its own: the user says what it holds.
            bool ok = false;
            const QString table = QInputDialog::getItem(
                m_parent, QStringLiteral("Import z CSV"),
                QStringLiteral("Do které tabulky patří soubor „%1“?").arg(QFileInfo(path).fileName()), tables, 0, false,
                &ok);
            // Giving up on one file drops the whole import, including the files already assigned,
            // since nothing runs before the loop is through.
            if (!ok)
                return false;
            // The input list is not editable, so the answer is one of `tables`. These were
            // appended in the order of categories(), so the index found in one is valid in the
            // other.
            c = &categories()[tables.indexOf(table)];
        }
        // A table may have only one file in a job. Categories are compared by address, and a
        // second file for the same one ends the import before it starts.
        for (const CategoryFile &known : std::as_const(job.files)) {
            if (known.category == c) {
                showError(m_parent, QStringLiteral("Soubory „%1“ a „%2“ patří oba do tabulky %3; importujte je "
                                                   "jeden po druhém.")
                                        .arg(shownPath(known.path), shownPath(path), c->table));
                return false;
            }
        }
        job.files.append({c, path});
    }
    return runImport(job);
}

bool CatalogueTransfer::runImport(ImportJob &job)
{
    // Each round is one complete run of the job. The loop goes round again after a code page was
    // chosen, or after the report was accepted; every other way out returns.
    for (;;) {
        ImportOutcome outcome;
        try {
            // Lives inside the try block so that the progress dialog is gone before the code page
            // question, the error box or the report opens; it is modal for the whole application.
            TransferProgress progress(m_parent, QStringLiteral("Import do katalogu"));
            // The job is captured by value, so the worker has a copy of its own, and a code page
            // or BadRows::Skip set after one round gets into the next. `progress` may be captured
            // by reference because run does not return before the work has delivered its outcome.
            outcome = progress.run<ImportOutcome>(
                *m_worker, [&progress, job](Catalogue &catalogue, const JobControl &control) {
                    return cataloguetool::runImport(catalogue, job, progress.callback(control),
                                                    [&](const QString &file) {
                                                        // The total of -1 gives a busy bar while a file is
                                                        // read. The step is also a point where a pressed
                                                        // "Zrušit" takes effect.
                                                        progress.step(control,
                                                                      QStringLiteral("Čtu „%1“…").arg(shownPath(file)),
                                                                      0, -1);
                                                    });
                });
        } catch (const CodePageError &e) {
            // The tool wants --codepage here; the user picks it instead.
            if (!askCodePage(e, job))
                return false;
            continue;
        } catch (...) {
            // A file that cannot be read stops the import before it writes;
            // an engine failure may come after earlier tables were written.
            showError(m_parent, errorMessage(std::current_exception()));
            return true;
        }
        ImportReportDialog report(outcome, m_parent);
        // When the report is closed without a new run, the lists are refilled unless the import
        // was stopped. A cancelled import counts as having written, since whole tables may be in
        // by then.
        if (report.exec() != QDialog::Accepted)
            return !outcome.stopped;
        // Accepted comes only from the button offered when bad rows stopped the import. The job
        // keeps a code page chosen in an earlier round.
        job.badRows = BadRows::Skip;
    }
}

bool CatalogueTransfer::askCodePage(const CodePageError &error, ImportJob &job)
{
    // The first entry is the one preselected in the question. The texts have to be different from
    // each other, as the choice is looked up by its text.
    const QList<std::pair<int, QString>> codePages{
        {1250, QStringLiteral("1250: Windows, střední Evropa (čeština)")},
        {852, QStringLiteral("852: DOS, střední Evropa (Latin 2)")},
        {1252, QStringLiteral("1252: Windows, západní Evropa")},
    };
    QStringList items;
    for (const auto &codePage : codePages)
        items.append(codePage.second);
    const QString file = QFileInfo(error.file()).fileName();
    // A declared page of 0 means that the table names none; any other number is quoted to the user
    // as one the import does not know.
    const QString why =
        error.declared() == 0
            ? QStringLiteral("Tabulka „%1“ neudává, v jaké kódové stránce jsou její texty.").arg(file)
            : QStringLiteral("Tabulka „%1“ udává kódovou stránku %2, kterou import nezná.").arg(file).arg(error.declared());
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(m_parent, QStringLiteral("Import z Paradoxu"),
                              why + QStringLiteral("\nV jaké kódové stránce texty jsou?"), items, 0, false, &ok);
    if (!ok)
        return false;
    // `items` has the order of `codePages`, so the index carries over: the second text has index 1
    // and gives 852. The page is set for the whole job, not just for the table that raised the
    // error.
    job.codePage = codePages[items.indexOf(chosen)].first;
    return true;
}

void CatalogueTransfer::exportCsv()
{
    const QStringList formats{standardCsvFormat(), czechCsvFormat()};
    bool ok = false;
    const QString format = QInputDialog::getItem(m_parent, QStringLiteral("Export do CSV"),
                                                 QStringLiteral("Formát souborů:"), formats, 0, false, &ok);
    if (!ok)
        return;
    const csv::Dialect dialect = format == czechCsvFormat() ? csv::Dialect::czech() : csv::Dialect::standard();
    const QString folder = QFileDialog::getExistingDirectory(
        m_parent, QStringLiteral("Složka pro soubory CSV (<tabulka>.csv)"), startFolder());
    if (folder.isEmpty())
        return;
    remember(folder);

    QStringList lines;
    try {
        // The target paths are worked out before any writing, so that the files about to be
        // replaced can be named in one question.
        const QList<CategoryFile> files = cataloguetool::csvFolderExport(folder);
        QStringList existing;
        for (const CategoryFile &f : files) {
            if (QFileInfo::exists(f.path))
                existing.append(QFileInfo(f.path).fileName());
        }
        // The question is asked only if some target exists. Any answer but Yes, closing the box
        // included, ends the export with nothing written.
        if (!existing.isEmpty()
            && QMessageBox::question(m_parent, QStringLiteral("Export do CSV"),
                                     QStringLiteral("Ve složce „%1“ už jsou soubory %2. Přepsat je?")
                                         .arg(shownPath(folder), existing.join(QStringLiteral(", "))))
                   != QMessageBox::Yes)
            return;
        TransferProgress progress(m_parent, QStringLiteral("Export do CSV"));
        lines = progress.run<QStringList>(
            *m_worker, [&progress, files, dialect](Catalogue &catalogue, const JobControl &control) {
                QStringList done;
                // A cancel is caught inside the job and not by the outer handler, so that the
                // lines of finished files still reach the report. Stopped during the second of
                // three files, the report has the first file's line and then this notice.
                try {
                    for (int i = 0; i < files.size(); ++i) {
                        const QString step = QStringLiteral("%1: zapisuji „%2“…")
                                                 .arg(files[i].category->table, shownPath(files[i].path));
                        // `i` is the number of files already finished: while the third of five is
                        // written, the bar stands at 2 of 5.
                        progress.step(control, step, i, files.size());
                        done.append(cataloguetool::exportFile(catalogue, files[i], dialect,
                                                              [&](qsizetype rows) {
                                                                  // Repeats the same position on purpose: the bar
                                                                  // counts files, not rows, but each call checks for
                                                                  // "Zrušit", so a long table can be stopped midway.
                                                                  progress.step(control, step, i, files.size());
                                                                  Q_UNUSED(rows);
                                                              }));
                    }
                } catch (const ImportCancelled &) {
                    done.append(QStringLiteral("Export byl přerušen; další tabulky se nezapsaly."));
                }
                return done;
            });
    } catch (...) {
        showError(m_parent, errorMessage(std::current_exception()));
        return;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Export do CSV"),
                    QStringLiteral("Export do složky „%1“:\n\n%2").arg(shownPath(folder), lines.join(QLatin1Char('\n'))),
                    QMessageBox::Ok, m_parent);
    box.setObjectName(QStringLiteral("ExportReport"));
    // Folder names and the report lines are shown literally, even if they look like markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace partanex
