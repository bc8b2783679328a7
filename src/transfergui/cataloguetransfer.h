#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace partanex {

class Catalogue;
class CatalogueWorker;
class CodePageError;
namespace cataloguetool {
struct ImportJob;
}

// The imports and exports of the "Soubor" menu. Each asks for its folder or
// files with the standard file dialogs, runs the catalogue tool's own code
// off the GUI thread, on a connection of its own, under a progress dialog
// that can stop it, and ends with the tool's report in a dialog. Errors are
// shown in the error box; nothing is thrown.
class CatalogueTransfer final
{
public:
    CatalogueTransfer(Catalogue &catalogue, QWidget *parent);
    ~CatalogueTransfer();

    // Each returns true when it may have written into the catalogue, so that
    // the lists must be refilled.
    bool importParadox();
    bool importCsv();
    void exportCsv();

    // The texts of the choices, for the tests that pick them.
    static QString standardCsvFilter();
    static QString czechCsvFilter();
    static QString standardCsvFormat();
    static QString czechCsvFormat();

private:
    // Runs the job, shows the report, and again without the bad rows when the
    // user asks for it. Returns whether anything may have been written.
    bool runImport(cataloguetool::ImportJob &job);
    // A Paradox table without a known code page: the user names it for the
    // job (as the tool's --codepage does). False when the user gives up.
    bool askCodePage(const CodePageError &error, cataloguetool::ImportJob &job);
    QString startFolder() const;
    void remember(const QString &path);

    Catalogue &m_catalogue;
    std::unique_ptr<CatalogueWorker> m_worker;
    QWidget *m_parent;
    QString m_lastFolder;
};

} // namespace partanex
