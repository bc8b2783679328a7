#pragma once

#include "aliases.h"
#include "category.h"
#include "searchtext.h"
#include "statements.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace partanex::statements::search {

using Driver = DatabaseTarget::Driver;

// What the search index of a category is made of, and the statements that
// read through it. Object names derive from the descriptor's table name.
//
// SQLite: a table of the name keys (by rowid, with an index in key order),
// an FTS5 trigram table of the keys (names containing the query), an FTS5
// unicode61 table of the descriptions with accents removed (words), both
// contentless and without column sizes, and triggers that keep them in step
// with every write to the table, whoever makes it. A write queues the rows
// it touched (a change only when it changes a key or a description) in a
// plain table beside them, and the queue is merged into the keys' table and
// both full-text tables once it holds QueueLimit rows, in the transaction of
// the write that filled it: a write costs a row of the queue instead of a
// key's index entry and, in each full-text table, a segment, a structure
// record and a merge step. A row that the engine's REPLACE could delete
// without the delete trigger is queued before the write that may delete it.
// The search reads the queued rows as they are now, judges them by the
// scan's rules, and takes nothing of theirs from the keys' and full-text
// tables. An earlier version's triggers wrote the full-text tables at each
// write, beside an index of the table on the key, without a queue; such an
// index is read as it is, and so is this layout without the triggers ahead
// of a REPLACE.
// PostgreSQL keeps its indexes itself: one on the key, a GIN trigram index
// (pg_trgm) on the key, and a GIN index of the description's words without
// accents (unaccent) as text search lexemes.

// How many rows the triggers after a write queue at most before the queue
// is merged. A row queued ahead of a REPLACE is marked BeforeReplace in the
// queue's zapsano column and sets no merge off; such rows (only where a new
// or changed row collides with another's name or rowid) come on top of the
// limit until the next write's merge.
constexpr int QueueLimit = 64;
constexpr int BeforeReplace = 2;

// Whether the full-text tables have the queue beside them (SQLite, this
// version's layout) or follow each write themselves (an earlier SQLite
// layout, and PostgreSQL, which has no such tables).
enum class Follow { EachWrite, Queued };

// The columns every hit is read with: the name, the description, then the
// sub-type column or the flag columns, in descriptor order.
QList<Column> hitColumns(const Category &c);

// Definitions that make the index and fill it from the rows already there,
// in order; each is one statement.
QStringList createIndex(const Category &c, Driver driver);
// Definitions that remove whatever of the index is there.
QStringList dropIndex(const Category &c, Driver driver);
// Counts the index's objects: the index is whole when the count equals
// indexObjectCount().
Statement indexObjects(const Category &c, Driver driver);
int indexObjectCount(Driver driver);
// indexObjects() of several tables of one database in one row, a count per
// table in their order, after the column `leading` when one is given.
Statement indexObjectsOfEach(const QList<const Category *> &tables, Driver driver, const QString &leading = {});
// SQLite only: counts the queue's objects (its table, the trigger that
// merges it and the keys' table): queueObjectCount() when the index follows
// its writes through the queue.
Statement queueObjects(const Category &c);
int queueObjectCount();
// SQLite only: counts the objects of a whole index that an earlier version
// made in a layout of its own (full-text tables that keep column sizes,
// triggers that write the full-text tables at each write, without the
// queue). Such an index finds what this one finds; upgrade makes it anew.
Statement outdatedIndexObjects(const Category &c);
// PostgreSQL only: one row telling whether this role may make the index
// here: the extensions installed (0..2), the extensions available (0..2),
// superuser, CREATE on the database, CREATE on the current schema, owner of
// the table.
Statement indexRights(const Category &c);

// The hits of each rank, by the index, excluding the better ranks; `limit`
// rows at most, -1 for all. Their counts select one number. On PostgreSQL
// the description's hits come from the index's sample first: a sixteenth of
// the rows hold their words twice, so that a common word fills the list
// from a sixteenth of its posting list.
Statement prefixHits(const Category &c, Driver driver, Follow follow, const searchtext::Query &q, int limit);
// With Follow::Queued, the full-text tables' hits leave out the queued rows,
// and every queued row follows them as it is now, with one more column, 1
// (the index's own hits have 0 there): the caller judges those by the
// scan's rules. `limit` bounds the index's own hits.
Statement containsHits(const Category &c, Driver driver, Follow follow, const searchtext::Query &q, int limit);
Statement descriptionHits(const Category &c, Driver driver, Follow follow, const searchtext::Query &q, int limit);
// The description rank's hits whose words the query's words are whole (its
// last word too, which descriptionHits() takes as a word's beginning), a
// subset of descriptionHits(). Such hits stream from SQLite's full-text index,
// where a word's beginning first gathers every row of every word it begins;
// on PostgreSQL a whole word is one posting list, a beginning the union of
// every word's it begins.
Statement wholeWordHits(const Category &c, Driver driver, Follow follow, const searchtext::Query &q, int limit);
Statement prefixCount(const Category &c, Driver driver, Follow follow, const searchtext::Query &q);
// With Follow::Queued these leave the queued rows out: the caller counts
// those from queuedHits(). The prefix rank reads the keys' own table then.
Statement containsCount(const Category &c, Driver driver, Follow follow, const searchtext::Query &q);
Statement descriptionCount(const Category &c, Driver driver, Follow follow, const searchtext::Query &q);
// SQLite's queued rows as they are now (a deleted one has none).
Statement queuedHits(const Category &c);
// Rows whose key is one of `keys` (near misses, or one exact key), by the
// key's index; the ranks are sorted out by the caller. With Follow::Queued,
// the queued rows follow, marked, as in containsHits().
Statement keyHits(const Category &c, Driver driver, Follow follow, const QStringList &keys);
// Every row, for a search without the index.
Statement allHits(const Category &c);

} // namespace partanex::statements::search
