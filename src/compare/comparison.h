#pragma once

#include "category.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace partanex {

class Catalogue;

// How a value stands among the values of its parameter.
enum class Mark { None, Best, Worst };

// Two values count as equal when they differ by at most 1 % of the larger
// magnitude: catalogue figures are rounded, and a 0.5 % lead is no lead.
bool nearlyEqual(double a, double b);

// Marks the values of one parameter, one mark per value, in order. By
// `better`, the best value and every value equal to it are Best, the worst
// and every value equal to it Worst (Best wins where a value is equal to
// both). A missing value is never marked. Nothing is marked in a parameter
// with no better side, or where the best and the worst are equal.
QList<Mark> markValues(const QList<std::optional<double>> &values, Better better);

// Up to six parts of one category side by side, with what the catalogue held
// for them at the last read. Lives as long as the program runs; nothing of
// it is kept between runs.
//
// The values are read apart from the parts' list (read() may run off the
// GUI thread on a catalogue of its own) and handed in by apply(); until
// then a part is unread, and after a failed read it is failed: neither
// shows a value that may be old.
class Comparison final
{
public:
    static constexpr int MaxParts = 6;
    enum class Outcome { Added, AlreadyThere, Full, OtherCategory };
    enum class State { Unread, Read, Failed };

    // What the catalogue held for some parts of a category: per name its
    // row in descriptor order, or nothing when it is no longer stored.
    struct Rows {
        QStringList names;
        QList<std::optional<QVariantList>> rows;
    };

    // The category of the parts, or nullptr before the first part.
    const Category *category() const { return m_category; }
    bool isEmpty() const { return m_parts.isEmpty(); }
    int size() const { return int(m_parts.size()); }
    QStringList names() const;

    // Adds the part at the end, unread. Refuses a part that is there
    // already, a seventh part, and a part of another category while parts of
    // the current one are there (the caller asks the user, then restarts).
    Outcome add(const Category &c, const QString &name);
    // Drops every part; the next parts are of `c`.
    void restart(const Category &c);
    void remove(int part);

    // Reads the rows of the parts named. Throws on a failing statement.
    static Rows read(Catalogue &catalogue, const Category &c, const QStringList &names);
    // Takes what a read found for the parts of `c` it names; a part no
    // longer in its table is deleted(). Parts added since stay unread.
    void apply(const Category &c, const Rows &rows);
    // The last read failed: no part shows a value until the next one.
    void readFailed();
    // A read was given up: the parts show no value that may be old.
    void forget();

    State state(int part) const { return m_parts.at(part).state; }
    bool isDeleted(int part) const;
    // The stored value of a part's filter row `row` (number columns in
    // order), as the last read found it; invalid for a deleted part or one
    // not read.
    QVariant value(int part, int row) const;
    QString description(int part) const;
    // The marks of filter row `row`, one per part; parts deleted or not
    // read, NULL and values the column does not count as given
    // (Column::isGiven) take no part.
    QList<Mark> marks(int row) const;

private:
    struct Part {
        QString name;
        std::optional<QVariantList> stored;  // descriptor order; nothing once deleted or not read
        State state = State::Unread;
    };

    const Category *m_category = nullptr;
    QList<Part> m_parts;
};

} // namespace partanex
