/*
 * Builds the CREATE TABLE statement for one category, turning each column of the descriptor into a
 * typed SQL column in descriptor order.
 */
#include "schema.h"

namespace partanex::schema {

QString createTable(const Category &c, DatabaseTarget::Driver driver)
{
    const QString numberType = driver == DatabaseTarget::Driver::SQLite ? QStringLiteral("REAL")
                                                                        : QStringLiteral("DOUBLE PRECISION");
    QStringList columns;
    for (const Column &col : c.columns) {
        // There is no default branch: a kind without a case here would silently leave its column
        // out of the table.
        switch (col.kind) {
        case ColumnKind::Name:
            columns.append(col.name + QStringLiteral(" TEXT NOT NULL UNIQUE"));
            break;
        case ColumnKind::Number:
            columns.append(col.name + QLatin1Char(' ') + numberType);
            break;
        case ColumnKind::Description:
        case ColumnKind::SubType:
        case ColumnKind::Flag:
            columns.append(col.name + QStringLiteral(" TEXT"));
            break;
        }
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(c.table, columns.join(QStringLiteral(", ")));
}

} // namespace partanex::schema
