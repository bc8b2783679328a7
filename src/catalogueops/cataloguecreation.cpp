#include "cataloguecreation.h"

#include "catalogue.h"
#include "catalogueupgrade.h"
#include "demodata.h"
#include "storeerror.h"
#include "toolerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace partanex::cataloguetool {

namespace {

// One database and the categories whose aliases point at it.
struct Target {
    DatabaseTarget target;
    QList<const Category *> categories;
    QStringList existing;  // tables already there
};

QList<Target> targetsOf(const AliasConfig &config)
{
    QList<Target> targets;
    for (const Category &c : categories()) {
        DatabaseTarget t;
        try {
            t = config.target(c.alias());
        } catch (const StoreError &e) {
            throw StoreError(e.message() + QStringLiteral(" (tabulka %1)").arg(c.table));
        }
        if (t.readOnly)
            throw ToolError(QStringLiteral("Alias „%1“ (tabulka %2) je v souboru aliasů jen pro čtení (readonly): "
                                           "katalog se v jeho databázi nevytváří. Nic nebylo změněno.")
                                .arg(c.alias(), c.table));
        auto it = std::find_if(targets.begin(), targets.end(),
                               [&](const Target &known) { return known.target.key() == t.key(); });
        if (it == targets.end())
            targets.append(Target{t, {&c}, {}});
        else
            it->categories.append(&c);
    }
    return targets;
}

// The catalogue engine refuses to open a file that is not there, so the tool
// makes an empty one (SQLite takes an empty file for an empty database).
bool makeCatalogueFile(const DatabaseTarget &t)
{
    if (t.driver != DatabaseTarget::Driver::SQLite)
        return false;
    const QFileInfo info(t.path);
    if (info.exists()) {
        if (!info.isFile())
            throw ToolError(QStringLiteral("Katalog nelze vytvořit: „%1“ není soubor.")
                                .arg(QDir::toNativeSeparators(t.path)));
        return false;
    }
    if (!QDir().mkpath(info.absolutePath()))
        throw ToolError(QStringLiteral("Katalog nelze vytvořit: složku „%1“ se nepodařilo založit.")
                            .arg(QDir::toNativeSeparators(info.absolutePath())));
    QFile file(t.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ToolError(QStringLiteral("Katalog nelze vytvořit: soubor „%1“ se nepodařilo založit (%2).")
                            .arg(QDir::toNativeSeparators(t.path), file.errorString()));
    return true;
}

CreateReport build(Catalogue &catalogue, QList<Target> &targets, const CreateOptions &options)
{
    // Look before touching anything: a refusal must leave every database as it was.
    QStringList refusals;
    for (Target &t : targets) {
        for (const Category *c : std::as_const(t.categories)) {
            if (catalogue.tableExists(*c))
                t.existing.append(c->table);
        }
        if (!t.existing.isEmpty())
            refusals.append(QStringLiteral("  %1: %2").arg(t.target.describe(), t.existing.join(QStringLiteral(", "))));
    }
    if (!refusals.isEmpty() && !options.replace)
        throw ToolError(QStringLiteral("Katalog už existuje, tyto tabulky jsou již vytvořeny:\n%1\n"
                                       "Nic nebylo změněno. Chcete-li je smazat a vytvořit znovu, spusťte "
                                       "příkaz s volbou --replace; jejich dosavadní obsah se tím ztratí.")
                            .arg(refusals.join(QLatin1Char('\n'))));

    // One transaction per database, all committed only once every database
    // has been built, so a failure anywhere undoes them all.
    std::vector<std::unique_ptr<Catalogue::Transaction>> transactions;
    CreateReport report;
    for (Target &t : targets) {
        transactions.push_back(std::make_unique<Catalogue::Transaction>(catalogue, *t.categories.first()));
        // What the old tables had beside them goes with them.
        if (!t.existing.isEmpty())
            clearEverything(catalogue, t.categories);
        QStringList created;
        int parts = 0;
        for (const Category *c : std::as_const(t.categories)) {
            if (t.existing.contains(c->table))
                catalogue.dropTable(*c);
            catalogue.createTable(*c);
            created.append(c->table);
            if (options.demo) {
                const QList<DemoPart> demo = demoParts(*c);
                parts += int(catalogue.insertRows(*c, demo.size(), [&](qsizetype i) { return demo[i].values(*c); }));
            }
            if (options.rows > 0 && options.row) {
                catalogue.insertRows(*c, options.rows, [&](qsizetype i) { return options.row(*c, i); });
                if (options.filled)
                    options.filled(*c, options.rows);
            }
        }
        // What later versions keep beside the tables, made after the rows so
        // that each starts from the catalogue as created.
        const QStringList notes = addEverything(catalogue, t.categories);
        QString line = QStringLiteral("%1: %2 %3")
                           .arg(t.target.describe(),
                                t.existing.isEmpty() ? QStringLiteral("vytvořeny tabulky")
                                                     : QStringLiteral("znovu vytvořeny tabulky"),
                                created.join(QStringLiteral(", ")));
        if (options.demo)
            line += QStringLiteral("; vloženo ukázkových součástek: %1").arg(parts);
        report.lines.append(line);
        for (const QString &note : notes)
            report.lines.append(QStringLiteral("%1: %2").arg(t.target.describe(), note));
        report.demoParts += parts;
    }
    for (const auto &transaction : transactions)
        transaction->commit();
    return report;
}

} // namespace

CreateReport createCatalogue(const AliasConfig &config, const CreateOptions &options)
{
    QList<Target> targets = targetsOf(config);
    QStringList madeFiles;
    try {
        for (const Target &t : std::as_const(targets)) {
            if (makeCatalogueFile(t.target))
                madeFiles.append(t.target.path);
        }
        Catalogue catalogue(config);
        return build(catalogue, targets, options);
    } catch (...) {
        // The connections are closed by now; a file this call made holds nothing.
        for (const QString &path : std::as_const(madeFiles))
            QFile::remove(path);
        throw;
    }
}

} // namespace partanex::cataloguetool
