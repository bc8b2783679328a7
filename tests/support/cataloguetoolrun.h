#pragma once

// The catalogue tool in-process, for the tool's tests on either engine.

#include "catalogue.h"
#include "cataloguetool.h"
#include "demodata.h"
#include "toolrun.h"

#include <QMap>

#include <optional>

namespace partanex::test {

inline ToolOutput runCatalogueTool(const QStringList &args, std::optional<AliasConfig> config = std::nullopt,
                                   const QString &programFolder = {})
{
    return captureOutput([&](QTextStream &out, QTextStream &err) {
        cataloguetool::Context context{out, err, std::move(config), programFolder};
        return cataloguetool::run(args, context);
    });
}

// Rows per category code in the catalogue, and in the demo catalogue.
inline QMap<QString, int> rowCounts(const AliasConfig &config)
{
    Catalogue catalogue(config);
    QMap<QString, int> counts;
    for (const Category &c : categories())
        counts[c.code] = int(catalogue.rows(c).size());
    return counts;
}

inline QMap<QString, int> demoCounts()
{
    QMap<QString, int> counts;
    for (const Category &c : categories())
        counts[c.code] = int(cataloguetool::demoParts(c).size());
    return counts;
}

} // namespace partanex::test
