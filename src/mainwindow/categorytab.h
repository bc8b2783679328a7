#pragma once

#include "category.h"
#include "statements.h"

#include <QList>
#include <QPersistentModelIndex>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace partanex {

class Catalogue;
class CatalogueWorker;
class ListSummary;
class NameList;
class UpDown;

// One tab of the main window, built from its category's descriptor: the
// filter group, the sub-type selector(s), the list of names, the description
// box and the buttons. Every control carries its given object name.
class CategoryTab final : public QWidget
{
    Q_OBJECT
public:
    // `reads` runs what would freeze the window at a million parts (the
    // filter captions' spans, the substitute's bounds) off the GUI thread.
    CategoryTab(const Category &category, Catalogue &catalogue, CatalogueWorker &reads, QString documentFolder,
                QWidget *parent = nullptr);

    const Category &category() const { return m_category; }

    // The selectors' current positions.
    statements::Selection selection() const;
    // Whether "Všechny typy" is ticked: the lists then take every sub-type
    // of the category and the selectors are not read.
    statements::AllSubTypes allSubTypes() const;
    // Ticks or clears "Všechny typy" and refills the list for it, as a
    // change of a selector does (inside the error guard).
    void setAllSubTypes(bool all);
    // The name-list refresh with the default list statement for the current
    // selection. Throws; a failure leaves the list as it was.
    void refreshList();
    void clearMemo();
    // The selected name, or nothing when no name is selected.
    std::optional<QString> selectedName() const;
    int selectedIndex() const;
    // The listed names, for tests and for windows built on the tab's list.
    NameList &names() { return *m_names; }
    // The rows the list now shows: the condition of its last successful
    // refill, nothing before the first one.
    const std::optional<ListedRows> &listedRows() const { return m_listed; }
    // The tooltip of a filter row's caption: the span of the row's parameter
    // among the names listed, once it has been read in the background.
    QString rangeText(int filterRow);

    // Selects the name in list row `row`, as a click on it does (and so shows
    // its description); -1 clears the selection.
    void selectRow(int row);

    // Takes the user to a part as they would go by hand: the selectors set
    // to the part's sub-type (`subTypeValues`: the sub-type column's value,
    // or the flag columns' values in descriptor order), the list refilled as
    // a selector change does, the part selected and its description shown
    // ("Popis:" ticked).
    // A part whose sub-type no selector item offers is shown with "Všechny
    // typy" ticked.
    enum class PartShown {
        Shown,
        NotListed  // the list refilled, the part not in it (deleted meanwhile)
    };
    PartShown showPart(const QString &name, const QVariantList &subTypeValues);

    // After an add dialog stored a part: refreshes the list for the current
    // selection, then empties the description (a failed refresh leaves both).
    void partAdded();

    // The event handlers, each run inside the error guard.
    void selectorChanged();       // ComboBox1BTChange ...
    void allSubTypesToggled();    // chkVsechnyTypyBT ...
    void reload();                // btnNactiBTClick ...
    void filter();                // btnTriditBTClick ...
    void nameSelected();          // DBListBox1Click ...
    void deleteSelected();        // btnSmazBTClick ...
    void openDatasheet();         // btnZobrazPdfBTClick ...
    // btnNahradaBT ...: fills the filter rows from the selected part's
    // values, then runs "Třídit", so that the list shows the parts that can
    // replace it. Nothing happens without a selected name. The part and the
    // table's extremes are read off the GUI thread; a refill meanwhile
    // outdates the search.
    void findSubstitute();
    // Rows of the table may have changed (another desk's commit): what the
    // tab keeps about them is read again when next needed.
    void tableChanged();

    // btnPrejmenovatBT ...: asks for the selected part's new name, renames
    // the part (and its datasheet, if it has one and the new name has none)
    // and refills the list with the new name selected.
    void renameSelected();
    // btnZpetBT ... and Ctrl+Z: undoes this run's newest change in the
    // tab's table, and refills the list as the undone operation did.
    void undoLast();
    // Another desk committed `changes` changes to the table: lblZmeneno says
    // so until the list is next refilled; the list itself stays.
    void changedElsewhere(int changes);
    // The history window made a version current or brought a deleted part
    // back: `name` is the part's name now, `previousName` its name before
    // (empty when it did not exist).
    void partRestored(const QString &name, const QString &previousName);

signals:
    void addRequested();          // btnPridatBTClick, btnPridejUTClick ...
    // btnZmenitBTClick ...: the change dialog is to open with the name
    // selected now, or with none.
    void changeRequested(const std::optional<QString> &selectedName);
    void tableRequested();        // btnTabulkaBT ...
    // After every successful refill of the list, with the rows it now shows.
    void listRefilled(const partanex::ListedRows &rows);
    // The list's selection moved to row `row`, -1 for none.
    void selectedRowChanged(int row);
    // btnPorovnatBT ...: the selected part is to join the comparison.
    void compareRequested(const QString &categoryCode, const QString &name);
    void plotRequested();         // btnGrafBT ...
    // btnHistorieBT ...: the history of the selected part, or of the whole
    // table when none is selected.
    void historyRequested(const std::optional<QString> &selectedName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct FilterRow {
        QLineEdit *from;
        QLineEdit *to;
        QCheckBox *ticked;
        UpDown *fromSpinner;
        UpDown *toSpinner;
    };

    QWidget *buildFilterGroup();
    QWidget *buildListColumn();
    QWidget *buildButtons();
    QPushButton *button(const QString &objectName, const QString &caption);
    QList<FilterRange> tickedRanges() const;
    // Every refill of the list goes through here; a failure leaves the list,
    // its rows and its count as they were. `note` follows the count.
    void refill(const ListedRows &rows, const QString &note = {});
    // A bound typed into a row that is not ticked would be ignored: its
    // check box is marked until the next "Třídit" or "Načíst", or until it
    // is ticked.
    void markUntickedBound(int row, bool marked);
    void clearUntickedMarks();
    QString substituteChannel() const;
    // Zpět and Historie work only where the catalogue keeps a history.
    void updateHistoryButtons();
    // The refill after an operation on one part: the default list, the
    // description emptied, the part selected where it is listed.
    void refillSelecting(const QString &name);
    // Follows a rename with the part's datasheet file, when there is one
    // under the old name and none under the new.
    void renameDatasheet(const QString &from, const QString &to);

    const Category &m_category;
    Catalogue &m_catalogue;
    CatalogueWorker &m_reads;
    QString m_documentFolder;
    QList<FilterRow> m_rows;
    QList<QComboBox *> m_selectors;
    QCheckBox *m_allSubTypes = nullptr;
    QListView *m_list = nullptr;
    NameList *m_names = nullptr;
    QCheckBox *m_showDescription = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    QSpinBox *m_tolerance = nullptr;
    QPersistentModelIndex m_selectedAtPress;
    std::optional<ListedRows> m_listed;
    QList<QLabel *> m_captions;
    QLabel *m_count = nullptr;
    ListSummary *m_summary = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_history = nullptr;
    QLabel *m_changed = nullptr;
    int m_changedElsewhere = 0;
};

} // namespace partanex
