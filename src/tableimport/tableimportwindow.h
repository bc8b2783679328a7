#pragma once

#include "catalogueimport.h"
#include "category.h"
#include "preview.h"
#include "tableconvert.h"
#include "tablefile.h"
#include "tablemapping.h"

#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QProgressDialog;
class QPushButton;
class QTableWidget;

namespace partanex {

class Catalogue;
class CatalogueWorker;
class MappingGrid;

// frmImportTabulky: any spreadsheet or distributor's export into one
// category. Shows the file's encoding and separator (detected, changeable),
// the target category, the mapping of the category's columns to the table's
// (guessed, or remembered from the last import of the same headers), a
// preview of the first rows exactly as they will be stored, and what to do
// with names the catalogue holds; "Importovat" writes off the GUI thread
// with a progress dialog and ends with the report the other imports have.
class TableImportWindow final : public QWidget
{
    Q_OBJECT
public:
    // `rememberFolder` keeps the mappings chosen per set of headers; by
    // default the program's configuration folder.
    explicit TableImportWindow(Catalogue &catalogue, QString rememberFolder = {}, QWidget *parent = nullptr);
    ~TableImportWindow() override;

    // "Importovat tabulku…": asks for a file, then opens it.
    void chooseFile(QWidget *dialogParent);
    // Reads the file's beginning and shows the window; a file that cannot
    // be read is an error box and the window stays as it was.
    bool openFile(const QString &path);

    // Rows the preview shows, and the most of the file it reads for them.
    static constexpr int PreviewRows = 50;
    static constexpr qint64 PreviewBytes = 4 << 20;
    static QString defaultRememberFolder();

signals:
    // An import wrote into the catalogue: the lists must be filled again.
    void catalogueChanged();

private:
    void buildWidgets();
    bool readTable(const tablefile::Format &format);
    void guessOrRecall();
    void showMapping(const TableMapping &mapping, const QString &note);
    CatalogueWorker &worker();
    void categoryChosen();
    void formatChosen();
    void mappingChanged(bool subTypeSources);
    void refreshPreview();
    void askCatalogue();
    void startScan();
    void updateState();
    void importTable();
    void imported(const ImportOutcome &outcome, const TableMapping &mapping, const tablefile::Format &format,
                  const QStringList &headers);
    void saveMapping();
    void loadMapping();
    void guessAgain();
    const Category &category() const;

    Catalogue &m_catalogue;
    QString m_rememberFolder;
    std::unique_ptr<CatalogueWorker> m_worker;

    QLabel *m_file = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_encoding = nullptr;
    QComboBox *m_separator = nullptr;
    QLabel *m_mappingNote = nullptr;
    MappingGrid *m_grid = nullptr;
    QTableWidget *m_preview = nullptr;
    QComboBox *m_duplicates = nullptr;
    QLabel *m_state = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_load = nullptr;
    QPushButton *m_guess = nullptr;

    QString m_path;
    tablefile::Format m_detected;
    tablefile::Format m_format;
    QStringList m_headers;
    QStringList m_units;
    QList<tablefile::Record> m_rows;
    QString m_readError;    // the file's beginning cannot be read
    QString m_scanError;    // the file breaks further on
    qint64 m_fileRows = -1; // data rows in the whole file, once scanned
    QStringList m_scanSubTypes;  // the whole file's sub-type texts the program does not recognise
    QString m_catalogueError;
    PreviewCounts m_counts;
    QList<NotGiven> m_notGiven;
    QSet<QString> m_stored;
    bool m_catalogueKnown = false;
    bool m_building = false;
    bool m_importing = false;

    QProgressDialog *m_progress = nullptr;
};

} // namespace partanex
