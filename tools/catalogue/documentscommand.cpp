/*
 * Writes the demo catalogue's PDF files into a folder tree and reports how many were written and
 * how many were kept. The command picks the target folder and prints the counts, while
 * writeDocuments walks the categories and leaves the drawing to writeDatasheet and writeHelp. A
 * file that cannot be placed raises ToolError and ends the run; files written before that stay on
 * disk.
 */
#include "documentscommand.h"

#include "categoryform.h"
#include "demodata.h"
#include "generateddocuments.h"
#include "toolerror.h"

#include <QDir>
#include <QFileInfo>

namespace partanex::cataloguetool {

namespace {

void makeFolder(const QString &path)
{
    // mkpath creates missing parent folders too and succeeds when the folder is already there, so
    // calling it before each file is harmless.
    if (!QDir().mkpath(path))
        throw ToolError(QStringLiteral("Složku „%1“ nelze vytvořit.").arg(QDir::toNativeSeparators(path)));
}

int runDocuments(const Arguments &arguments, Context &context)
{
    const QString folder = arguments.isSet(QStringLiteral("--folder")) ? arguments.value(QStringLiteral("--folder"))
                                                                       : context.documentFolder();
    const DocumentsReport report = writeDocuments(folder, arguments.isSet(QStringLiteral("--replace")));
    context.out << QStringLiteral("Dokumenty ve složce „%1“: zapsáno %2 souborů PDF")
                       .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()))
                       .arg(report.written);
    if (report.kept > 0)
        context.out << QStringLiteral(", ponecháno %1 existujících (přepíše je volba --replace)").arg(report.kept);
    context.out << QStringLiteral(".\n");
    return Success;
}

} // namespace

DocumentsReport writeDocuments(const QString &folder, bool replace)
{
    const QFileInfo base(folder);
    // A path that does not exist yet is accepted, because makeFolder creates it with the first
    // file.
    if (base.exists() && !base.isDir())
        throw ToolError(QStringLiteral("„%1“ není složka.").arg(QDir::toNativeSeparators(folder)));

    DocumentsReport report;
    // Both kinds of document share this rule. The existence test comes before any folder is made
    // or writer called, so a kept file is not touched, and a file counts as written only once its
    // writer has returned.
    auto write = [&](const QString &path, auto &&writer) {
        if (!replace && QFileInfo::exists(path)) {
            ++report.kept;
            return;
        }
        makeFolder(QFileInfo(path).absolutePath());
        writer(path);
        ++report.written;
    };
    // With a folder D, a datasheet piece "/Datasheety/X/" and a part P, the path becomes
    // "D/Datasheety/X/P.pdf". Nothing here adds a separator.
    for (const Category &c : categories()) {
        // The pieces start with a slash and the datasheet piece ends with one,
        // exactly as the program joins them to its folder.
        for (const DemoPart &part : demoParts(c))
            write(folder + form(c).datasheetFolder + part.name + QStringLiteral(".pdf"),
                  [&](const QString &path) { writeDatasheet(path, c, part); });
        write(folder + form(c).helpDocument, [&](const QString &path) { writeHelp(path, c); });
    }
    return report;
}

Command documentsCommand()
{
    return {.name = QStringLiteral("documents"),
            .summary = QStringLiteral("Zapíše složky Datasheety a Help s dokumenty PDF ukázkového katalogu."),
            .arguments = {},
            .options = {{QStringLiteral("--folder"), QStringLiteral("SLOŽKA"),
                         QStringLiteral("kam dokumenty zapsat (bez volby: složka programu)")},
                        {QStringLiteral("--replace"), {}, QStringLiteral("přepíše i dokumenty, které už existují")}},
            .run = &runDocuments,
            .draws = true};
}

} // namespace partanex::cataloguetool
