#pragma once

#include "aliases.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace partanex::tool {

// Subcommands of partanex-catalogue that move catalogues in and out. Each
// takes the arguments after the subcommand's name and returns the process exit
// code: 0 done, 1 nothing (or not everything) done because of the input or the
// catalogue, 2 wrong usage. The short forms write into the catalogue that the
// alias configuration names (AliasConfig::load()) and talk on stdout/stderr.
//
//   import-paradox [--skip-bad] [--codepage 1250|852|1252] SLOŽKA
//   export-csv [--czech] [--category KATEGORIE] CÍL
//   import-csv [--czech] [--skip-bad] [--category KATEGORIE] ZDROJ
int importParadoxCommand(const QStringList &args);
int exportCsvCommand(const QStringList &args);
int importCsvCommand(const QStringList &args);

int importParadoxCommand(const QStringList &args, const AliasConfig &config, QTextStream &out, QTextStream &err);
int exportCsvCommand(const QStringList &args, const AliasConfig &config, QTextStream &out, QTextStream &err);
int importCsvCommand(const QStringList &args, const AliasConfig &config, QTextStream &out, QTextStream &err);

// One usage line per command, for the tool's overall help.
QString importParadoxUsage();
QString exportCsvUsage();
QString importCsvUsage();

} // namespace partanex::tool
