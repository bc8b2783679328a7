#pragma once

#include <QList>
#include <QString>

#include <memory>

class QApplication;

namespace partanex {

class AddDialog;
class Catalogue;
class CatalogueWorker;
class ChangeDialog;
class ChangeWatcher;
class ComparisonWindow;
class ComponentDialog;
class HistoryWindow;
class MainWindow;
class TableWindow;
class PlotWindow;
class TableImportWindow;

// The windows of the program, created in their fixed order: Form1 (which
// opens the five tables and fills the five lists), the five add dialogs, the
// five change dialogs, then the comparison, each tab's table, each tab's
// plot and each tab's change history, and the watcher of other desks'
// changes. All but Form1 start hidden.
struct Windows {
    std::unique_ptr<MainWindow> form1;
    QList<AddDialog *> addDialogs;       // owned here, deleted before form1
    QList<ChangeDialog *> changeDialogs;
    ComparisonWindow *comparison = nullptr;  // frmPorovnani
    // After the eleven: each tab's parameter table, hidden until asked for.
    QList<TableWindow *> tableWindows;     // owned here, deleted before the tabs they follow
    QList<PlotWindow *> plotWindows;     // frmGrafBT ..., one per tab, made hidden
    QList<HistoryWindow *> historyWindows;  // frmHistorieBT ..., one per tab, made hidden
    // Tells each tab when another desk changed its table; others may listen
    // to it too (changedElsewhere).
    ChangeWatcher *watcher = nullptr;
    TableImportWindow *tableImport = nullptr;  // frmImportTabulky, hidden until a file is chosen
    // The plots' reads off the GUI thread; outlives the plots.
    std::unique_ptr<CatalogueWorker> plotReads;

    // Throws when a table cannot be opened or a window cannot be made; an
    // error inside FormCreate is shown and does not stop start-up.
    static std::unique_ptr<Windows> create(Catalogue &catalogue, const QString &documentFolder = {});
    // The ten dialogs, add dialogs first.
    QList<ComponentDialog *> dialogs() const;
    ~Windows();
};

// Application-wide set-up: names, Czech texts of the standard buttons.
void setUpApplication(QApplication &app);

// Creates the windows and shows the main window. On failure the error is
// shown in the error box and 1 is returned; `windows` stays empty.
int startUp(Catalogue &catalogue, std::unique_ptr<Windows> &windows, const QString &documentFolder = {});

} // namespace partanex
