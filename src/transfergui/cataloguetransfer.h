#pragma once

#include <QString>

class QWidget;

namespace partanex {

class Catalogue;
class CodePageError;
namespace cataloguetool {
struct ImportJob;
}

// The imports and exports of the "Soubor" menu. Each asks for its folder or
// files with the standard file dialogs, runs the catalogue tool's own code
// under a progress dialog that can stop it, and ends with the tool's report
// in a dialog. Errors are shown in the error box; nothing is thrown.
class CatalogueTransfer final
{
public:
    CatalogueTransfer(Catalogue &catalogue, QWidget *parent);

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
    QWidget *m_parent;
    QString m_lastFolder;
};

} // namespace partanex
