#pragma once

#include "category.h"

#include <QString>

// The Czech texts of the help documents. The documents' structure follows the
// category descriptors; these functions supply the words for each piece.
namespace partanex::cataloguetool::help {

QString intro(const Category &c);
// How the tab's selector(s) choose the list.
QString subTypes(const Category &c);
// What one selector item stands for: a sub-type value or a flag column.
QString itemMeaning(const Category &c, const QString &item);
// What a column holds, with typical values; empty when there is no text.
QString columnMeaning(const Category &c, const Column &column);

// Which way the number column's value is better, one sentence.
QString betterText(const Column &column);

// "Uce max[V]:" -> "Uce max" and "V".
// "kOhm" -> "kiloohm (1 kOhm = 1 000 Ohm)"; empty for an unknown unit.
QString unitName(const QString &unit);

} // namespace partanex::cataloguetool::help
