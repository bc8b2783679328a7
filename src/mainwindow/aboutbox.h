#pragma once

#include <QString>

class QWidget;

namespace partanex {

class AliasConfig;

// "O programu": the version, the licence, and the catalogue in use, each
// alias with where it points. A target's description never holds a
// password, and neither does the alias file (the store refuses one there).
QString aboutText(const AliasConfig &config, const QString &documentFolder);
void showAboutBox(QWidget *parent, const AliasConfig &config, const QString &documentFolder);

// The program's version, from the project's version in CMake.
QString programVersion();

} // namespace partanex
