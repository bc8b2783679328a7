#pragma once

// A change and a deletion of one part by two programs at once, as the SQLite
// fault tests and the PostgreSQL concurrency tests both run it: the first
// program's statement inside a transaction the test holds open, the second
// program's statement waiting for its lock until the test commits or rolls
// back. Whatever the order and the ending, the part is either gone or there
// once and wholly changed, and the count the second program gets says which.

#include "category.h"
#include "testcatalogue.h"

#include <QStringList>
#include <QVariantList>
#include <QtTest>

namespace partanex::test {

inline const QVariantList bc547{"BC547", 45.0, 300.0, 0.1, 0.5, 110.0, "původní", "NPN"};
inline const QVariantList bc547Changed{50.0, 250.0, 0.2, 0.625, 420.0, "změněný", "NPN"};

// The table of cases: which statement comes first, how the first program's
// transaction ends, the rows the second statement touches, and whether
// BC547 remains.
inline void addChangeAndDeletionRows()
{
    QTest::addColumn<bool>("deletionFirst");
    QTest::addColumn<bool>("firstCommits");
    QTest::addColumn<int>("secondRows");
    QTest::addColumn<bool>("partRemains");
    QTest::newRow("change waits for a deletion") << true << true << 0 << false;
    QTest::newRow("change waits for a deletion rolled back") << true << false << 1 << true;
    QTest::newRow("deletion waits for a change") << false << true << 1 << false;
    QTest::newRow("deletion waits for a change rolled back") << false << false << 1 << false;
}

// BC557, untouched by both, sits beside BC547 in the fixture.
inline void addBystander(TestCatalogue &db, const Category &bt)
{
    db.addPart(bt, "BC557", {"PNP"}, {45, 150, 0.1, 0.5, 220}, "beze změny");
}

// The table after both programs: BC547 gone, or there once and wholly
// changed; BC557 untouched.
inline void checkChangeAndDeletion(TestCatalogue &db, const Category &bt, bool partRemains)
{
    QStringList names = db.allNames(bt);
    names.sort();
    QCOMPARE(names, partRemains ? (QStringList{"BC547", "BC557"}) : QStringList{"BC557"});
    for (const QVariantMap &row : db.rows(bt)) {
        if (row.value(NameColumn) == "BC557") {
            QCOMPARE(row.value("Popis").toString(), QStringLiteral("beze změny"));
            continue;
        }
        QVariantList values;
        for (const Column &col : bt.columns)
            if (col.kind != ColumnKind::Name)
                values.append(row.value(col.name));
        QCOMPARE(values, bc547Changed);
    }
}

} // namespace partanex::test
