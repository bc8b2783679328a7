#pragma once

#include "category.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace partanex {

// A part's row as stored: every column's value in descriptor order, NULL as a
// null QVariant.
using PartRow = QVariantList;

// What a record of the change history says was done to a part. The stored
// word is what the history window and the catalogue tool show.
enum class HistoryOperation { Add, Change, Delete, Rename, Restore, Undo, Import };

// One record of the change history: who changed which part when, and the
// whole row before and after (nothing before an add, nothing after a delete).
// Each record stands for the version of the part that its operation produced.
struct HistoryRecord {
    qint64 id = 0;
    QDateTime when;            // UTC
    QString user;              // the operating system's user of the desk
    QString host;              // the desk's computer
    QString databaseUser;      // PostgreSQL's session user; empty on SQLite
    QString session;           // one run of the program or of the tool
    QString table;
    QString name;              // the part's name after the operation (before, for a delete)
    HistoryOperation operation = HistoryOperation::Change;
    QString batch;             // groups the records of one import or one command
    std::optional<PartRow> before;
    std::optional<PartRow> after;

    // "jan@lab-pc2", with the database user in brackets where it differs.
    QString who() const;
    // The local time in the Czech form: "1. 5. 2024 14:34:56".
    QString whenText() const;
    // "jan@lab-pc2, 1. 5. 2024 14:34:56": for messages that name who and when.
    QString byWhom() const;
};

namespace history {

inline const QString TableName = QStringLiteral("Historie");
// The notification channel of PostgreSQL on which every recorded change is
// announced, in the same transaction as the change.
inline const QString Channel = QStringLiteral("partanex_historie");

QString operationWord(HistoryOperation operation);
std::optional<HistoryOperation> operationOf(const QString &word);

// The identity of whoever writes from this process: the operating system's
// user and the computer's name.
QString osUser();
QString hostName();

// A stored value as a record compares it: numbers as doubles, texts as
// texts, NULL as a null QVariant. An empty text is not NULL.
QVariant normalized(const QVariant &value);
bool sameRow(const PartRow &a, const PartRow &b);
// The row with every value normalized.
PartRow normalizedRow(const PartRow &row);

// The row as the record keeps it: a JSON object of every column, numbers as
// exact JSON numbers (the shortest digits that read back as the same double),
// texts as strings, NULL as null.
QString encodeRow(const Category &c, const PartRow &row);
// The same row back, in descriptor order; nothing for an empty text (a NULL
// side of a record). A column the text lacks reads as NULL.
std::optional<PartRow> decodeRow(const Category &c, const QString &json);

// A value as the history window and the messages show it: a number as a
// Czech user writes it ("0,1", "-10"), a flag as "ano" or "ne", a text in
// „…“ (long ones cut), a missing value as "–".
QString valueText(const Column &column, const QVariant &value);
// "Uce max[V]: 45 → 50", one per column that differs, in column order.
QStringList differences(const Category &c, const PartRow &from, const PartRow &to);
// Every column of a row but the name: "Uce max[V]: 45".
QStringList values(const Category &c, const PartRow &row);
// What the record changed, on one line: the differences of a change, the
// values of an added or deleted part.
QString summary(const Category &c, const HistoryRecord &record);

} // namespace history
} // namespace partanex
