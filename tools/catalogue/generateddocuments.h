#pragma once

#include "category.h"

#include <QList>
#include <QPair>
#include <QString>

namespace partanex::cataloguetool {

struct DemoPart;

// A one-page summary of a demo part: its category, sub-type or flags, its
// parameters with the captions' units, and its description.
void writeDatasheet(const QString &path, const Category &c, const DemoPart &part);

// The category's help document: what each parameter and unit means, typical
// values, how the sub-type selection, the flags and the filter work.
void writeHelp(const QString &path, const Category &c);

// The help document's table of parameters: per number column its caption
// with the unit's name, and what it means with which way it is better.
QList<QPair<QString, QString>> helpParameterRows(const Category &c);

// A stored number as the documents show it, with a decimal comma; the
// not-given value reads "neuvedeno".
QString valueText(double value, const QString &unit);

} // namespace partanex::cataloguetool
