#pragma once

#include "category.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace partanex::cataloguetool {

// One part of the demo catalogue: published ratings in the units of the
// category's captions, -10 where the datasheet gives no figure.
struct DemoPart {
    QString code;           // category code
    QString name;
    QStringList marks;      // BT/UT: the sub-type item; OA/CFOA/TA: the flag columns set to "a"
    QList<double> numbers;  // the number columns in descriptor order
    QString description;

    // Every column's value in the descriptor's column order, as inserted.
    QVariantList values(const Category &c) const;
};

const QList<DemoPart> &demoParts();
QList<DemoPart> demoParts(const Category &c);

} // namespace partanex::cataloguetool
