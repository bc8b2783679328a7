#pragma once

#include <QObject>
#include <QString>

namespace partanex {

// Tells windows that show rows of a table that this catalogue has written
// to it, so they read the rows again instead of showing what is no longer
// there. Sent once the write is over: after the statement, or for a write
// inside a transaction when the transaction ends (committed or rolled back).
// It lives on the thread of its catalogue; windows on another thread get it
// through their event loop.
class CatalogueChanges final : public QObject
{
    Q_OBJECT
signals:
    void written(const QString &table);
};

} // namespace partanex
