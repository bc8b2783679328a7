/*
 * Turns a part's row and the record of its change into two forms: the JSON text kept in the
 * history and the Czech text people read. Comparing, encoding and showing all pass a value through
 * normalized() first, so the same rules for numbers, texts and NULL hold on each path. encodeRow()
 * and decodeRow() are a pair that matches values by column name, and summary() picks differences()
 * or values() by which sides of the record exist. The one state kept is the constant table of
 * operation words.
 */
#include "history.h"

#include "numberreader.h"
#include "values.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace partanex {

QString HistoryRecord::who() const
{
    // User "jan" on "lab-pc2" with the database user "sklad" reads "jan@lab-pc2 (sklad)". An empty
    // host drops the "@" as well.
    QString text = host.isEmpty() ? user : user + QLatin1Char('@') + host;
    if (!databaseUser.isEmpty() && databaseUser != user)
        text += QStringLiteral(" (%1)").arg(databaseUser);
    return text;
}

QString HistoryRecord::whenText() const
{
    // The record holds UTC; the shift to the desk's time zone happens only here, for display.
    return QLocale(QLocale::Czech).toString(when.toLocalTime(), QStringLiteral("d. M. yyyy H:mm:ss"));
}

QString HistoryRecord::byWhom() const
{
    return who() + QStringLiteral(", ") + whenText();
}

namespace history {

namespace {

struct OperationWord {
    HistoryOperation operation;
    QString word;
};

// Both directions of the translation read this one table. A new operation needs an entry here, or
// operationWord() gives an empty text for it; a changed word makes operationOf() fail on records
// stored with the old one.
const QList<OperationWord> &operationWords()
{
    static const QList<OperationWord> words{
        {HistoryOperation::Add, QStringLiteral("přidáno")},
        {HistoryOperation::Change, QStringLiteral("změněno")},
        {HistoryOperation::Delete, QStringLiteral("smazáno")},
        {HistoryOperation::Rename, QStringLiteral("přejmenováno")},
        {HistoryOperation::Restore, QStringLiteral("obnoveno")},
        {HistoryOperation::Undo, QStringLiteral("vráceno")},
        {HistoryOperation::Import, QStringLiteral("importováno")},
    };
    return words;
}

// Long descriptions would make a line of the history unreadable; the window's
// tooltip and the tool's CSV keep the whole text.
constexpr qsizetype ShownTextLength = 40;

} // namespace

QString operationWord(HistoryOperation operation)
{
    for (const OperationWord &w : operationWords()) {
        if (w.operation == operation)
            return w.word;
    }
    return {};
}

// The match is exact, including case and accents; an unknown word gives nullopt, which the caller
// must handle.
std::optional<HistoryOperation> operationOf(const QString &word)
{
    for (const OperationWord &w : operationWords()) {
        if (w.word == word)
            return w.operation;
    }
    return std::nullopt;
}

QString osUser()
{
    for (const char *variable : {"USER", "LOGNAME"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return name;
    }
    // With neither variable set, the account of the effective user id decides, and its bare number
    // if the system has no entry for it. getpwuid() returns storage that a later call may
    // overwrite, so the name is copied at once.
    if (const passwd *entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
}

QString hostName()
{
    return QSysInfo::machineHostName();
}

QVariant normalized(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // One numeric type for all: an integer 45 and a double 45.0 compare equal. Whole numbers
        // beyond 2^53 may be rounded here.
        return value.toDouble();
    case QMetaType::QString:
        return value;
    default:
        return value.toString();
    }
}

PartRow normalizedRow(const PartRow &row)
{
    PartRow out;
    out.reserve(row.size());
    for (const QVariant &v : row)
        out.append(normalized(v));
    return out;
}

bool sameRow(const PartRow &a, const PartRow &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QVariant x = normalized(a[i]);
        const QVariant y = normalized(b[i]);
        // NULL equals only NULL: against an empty text or a zero it counts as a difference.
        if (x.isNull() != y.isNull())
            return false;
        if (x.isNull())
            continue;
        // A number never equals a text, even where both read "45".
        if (x.typeId() != y.typeId())
            return false;
        if (x.typeId() == QMetaType::Double ? x.toDouble() != y.toDouble() : x.toString() != y.toString())
            return false;
    }
    return true;
}

QString encodeRow(const Category &c, const PartRow &row)
{
    QJsonObject object;
    for (qsizetype i = 0; i < c.columns.size(); ++i) {
        // A row shorter than the descriptor gives null for the columns it lacks, so the object
        // still names every column.
        const QVariant v = normalized(row.value(i));
        if (v.isNull())
            object.insert(c.columns[i].name, QJsonValue(QJsonValue::Null));
        else if (v.typeId() == QMetaType::Double)
            object.insert(c.columns[i].name, v.toDouble());
        else
            object.insert(c.columns[i].name, v.toString());
    }
    // QJsonObject sorts its keys, so the text does not follow descriptor order; decodeRow()
    // restores that order by looking names up.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<PartRow> decodeRow(const Category &c, const QString &json)
{
    if (json.isEmpty())
        return std::nullopt;
    // Text that does not parse as an object gives an empty one, and so a row of nulls rather than
    // nullopt.
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    PartRow row;
    row.reserve(c.columns.size());
    for (const Column &col : c.columns) {
        // PostgreSQL folds unquoted column names to lower case; a record it
        // wrote names them as the descriptor does, but look both ways.
        QJsonValue v = object.value(col.name);
        if (v.isUndefined())
            v = object.value(col.name.toLower());
        if (v.isDouble())
            row.append(v.toDouble());
        else if (v.isString())
            row.append(v.toString());
        else
            row.append(QVariant());
    }
    return row;
}

QString valueText(const Column &column, const QVariant &value)
{
    const QVariant v = normalized(value);
    if (v.isNull())
        return QStringLiteral("–");
    if (column.kind == ColumnKind::Flag && v.typeId() == QMetaType::QString)
        return isFlagSet(v.toString()) ? QStringLiteral("ano") : QStringLiteral("ne");
    if (v.typeId() == QMetaType::Double) {
        const QString text = numberBoxText(v.toDouble());
        // Where numberBoxText() gives nothing, the plain form of the number is shown instead.
        return text.isEmpty() ? v.toString() : text;
    }
    QString text = v.toString();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The limit is checked after line breaks became spaces. A text of 40 characters stays whole;
    // one of 41 shows its first 40 and the ellipsis.
    if (text.size() > ShownTextLength)
        text = text.left(ShownTextLength) + QStringLiteral("…");
    return QStringLiteral("„%1“").arg(text);
}

QStringList differences(const Category &c, const PartRow &from, const PartRow &to)
{
    QStringList lines;
    for (qsizetype i = 0; i < c.columns.size(); ++i) {
        // One-value rows let sameRow() decide, so this list and the comparison of whole rows agree
        // on what a change is.
        if (sameRow({from.value(i)}, {to.value(i)}))
            continue;
        const Column &col = c.columns[i];
        // All three texts go into one arg() call: chained calls would also replace a "%1" that
        // occurs inside a value.
        lines.append(QStringLiteral("%1: %2 → %3")
                         .arg(col.label(), valueText(col, from.value(i)), valueText(col, to.value(i))));
    }
    return lines;
}

QStringList values(const Category &c, const PartRow &row)
{
    QStringList lines;
    for (qsizetype i = 0; i < c.columns.size(); ++i) {
        const Column &col = c.columns[i];
        if (col.kind != ColumnKind::Name)
            lines.append(QStringLiteral("%1: %2").arg(col.label(), valueText(col, row.value(i))));
    }
    return lines;
}

QString summary(const Category &c, const HistoryRecord &record)
{
    const QString separator = QStringLiteral("; ");
    // Both sides mean a change, one side an added or deleted part; a record with neither gives an
    // empty text.
    if (record.before && record.after) {
        const QStringList changed = differences(c, *record.before, *record.after);
        return changed.isEmpty() ? QStringLiteral("beze změny údajů") : changed.join(separator);
    }
    if (record.after)
        return values(c, *record.after).join(separator);
    if (record.before)
        return values(c, *record.before).join(separator);
    return {};
}

} // namespace history
} // namespace partanex
