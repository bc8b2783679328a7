#include "searchstatements.h"

namespace partanex::statements::search {

namespace {

bool isSQLite(Driver driver)
{
    return driver == Driver::SQLite;
}

// The name key as the engine computes it: what searchtext::nameKey() does,
// with the engine's built-in functions only, so that any program writing the
// table (another tool, the engine's own shell) keeps the index right. On
// PostgreSQL, lower() under the "C" collation changes ASCII letters only, as
// SQLite's does; that collation also makes the key compare byte by byte.
QString keyOf(Driver driver, const QString &row = {})
{
    const QString name = row.isEmpty() ? NameColumn : row + QLatin1Char('.') + NameColumn;
    const QString stripped = QStringLiteral("replace(replace(replace(replace(%1, ' ', ''), '-', ''), '.', ''), '/', '')")
                                 .arg(name);
    return isSQLite(driver) ? QStringLiteral("lower(%1)").arg(stripped)
                            : QStringLiteral("lower(%1 COLLATE \"C\")").arg(stripped);
}

// PostgreSQL: what the trigram index holds, the key behind a space. pg_trgm
// answers = as well as LIKE, and with the key itself the planner took the
// trigram index for a near miss's few hundred keys (80 ms at 100,000 parts,
// against half a millisecond through the key's B-tree); an expression of
// its own leaves it to LIKE. A key holds no space, so the space is never
// part of what a LIKE of the key finds.
QString trigramsOf(Driver driver, const QString &row = {})
{
    return QStringLiteral("(' ' || %1)").arg(keyOf(driver, row));
}

QString object(const Category &c, const char *suffix)
{
    return c.table + QStringLiteral("_hledani_") + QLatin1String(suffix);
}

const QString FoldFunction = QStringLiteral("partanex_hledani_fold");

// PostgreSQL: a description's words as lexemes, exactly the runs of letters
// and digits of its folded text that the word rank's pattern sees. No text
// search parser cuts them: the parser reads "0.5W" as the number "0.5" and
// the word "w", where the pattern sees "0" and "5w". A lexeme holds 2047
// bytes at most and a longer one is stored wrong without an error, so a
// description long enough to hold such a run has its runs cut to their first
// WordCut characters first; a query's longer word is looked up by as many of
// its first characters, as a word's beginning.
//
// A sixteenth of the rows, chosen by their name's hash, hold each word a
// second time, marked as the sample's ("s/výkonový" cannot be a word). A
// common word's posting list is a hundred thousand rows at a million parts,
// and GIN gathers all of them before the first row is read; the sample's is
// a sixteenth of that and fills the list as well, so the whole list is only
// gathered for a word too rare to fill the list from the sample, a few
// thousand rows at most. The sample's rows are as good as any: which of an
// overfull rank's rows are listed was never promised.
constexpr int WordCut = 100;
constexpr int SampleShare = 16;
const QString SampleMark = QStringLiteral("s/");

// The words are one call of a PL/pgSQL function, not an expression spelled
// out in the index. Every statement on the table copies and compiles the
// index's expressions anew, and a write computes them, calling the folding
// function (a SQL function with a setting of its own, planned again in each
// statement and switching search_path at each call); a PL/pgSQL function is
// planned once per session. At 100,000 parts that halved what the index adds
// to an add (0.055 to 0.028 ms by pgbench) and to a change. The function
// sets no search_path (that alone cost 0.015 ms a call): every name in it is
// qualified, unaccent's by the schema its extension was found in when the
// function was made, so it reads the same under any search_path.
const QString WordsFunction = QStringLiteral("partanex_hledani_slova");

QString wordsFunction()
{
    const QString body =
        QStringLiteral("DECLARE "
                       "folded pg_catalog.text := pg_catalog.lower(%1.unaccent(%2::pg_catalog.regdictionary, $2)); "
                       "spaced pg_catalog.text; "
                       "words pg_catalog.tsvector; "
                       "BEGIN "
                       "IF pg_catalog.octet_length($2) OPERATOR(pg_catalog.>) 512 THEN "
                       "folded := pg_catalog.regexp_replace(folded, '([[:alnum:]]{%3})[[:alnum:]]+', '\\1', 'g'); "
                       "END IF; "
                       "spaced := pg_catalog.btrim(pg_catalog.regexp_replace(folded, '[^[:alnum:]]+', ' ', 'g')); "
                       "words := pg_catalog.array_to_tsvector(pg_catalog.string_to_array(spaced, ' ')); "
                       "IF (pg_catalog.hashtext($1) OPERATOR(pg_catalog.&) %4) OPERATOR(pg_catalog.=) 0 THEN "
                       "words := words OPERATOR(pg_catalog.||) pg_catalog.array_to_tsvector(pg_catalog.string_to_array("
                       "'%5' OPERATOR(pg_catalog.||) pg_catalog.replace(spaced, ' ', ' %5'), ' ')); "
                       "END IF; "
                       "RETURN words; "
                       "END")
            // format()'s own marks: the schema as a name, the dictionary as a literal.
            .arg(QStringLiteral("%1$s"), QStringLiteral("%2$L"), QString::number(WordCut),
                 QString::number(SampleShare - 1), SampleMark);
    // The extension's schema is the server's to tell, so the definition is
    // written out there. Immutable as the folding function is; parallel
    // restricted and cheap for the same reasons.
    return QStringLiteral(
               "DO $do$ DECLARE s pg_catalog.text; BEGIN "
               "SELECT pg_catalog.quote_ident(n.nspname) INTO STRICT s FROM pg_catalog.pg_extension e "
               "JOIN pg_catalog.pg_namespace n ON n.oid = e.extnamespace WHERE e.extname = 'unaccent'; "
               "EXECUTE pg_catalog.format($f$CREATE OR REPLACE FUNCTION %1(pg_catalog.text, pg_catalog.text) "
               "RETURNS pg_catalog.tsvector LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL RESTRICTED COST 10 "
               "AS $body$ %2 $body$$f$, s, s || '.unaccent'); "
               "END $do$")
        .arg(WordsFunction, body);
}

QString wordsOf(const QString &row = {})
{
    const QString prefix = row.isEmpty() ? QString() : row + QLatin1Char('.');
    return QStringLiteral("%1(%2%3, %2%4)").arg(WordsFunction, prefix, NameColumn, DescriptionColumn);
}

// The words of a query as the lexemes can answer them: the last word of each
// phrase as a word's beginning, the others whole. Outside ASCII letters and
// digits the server's idea of a letter may differ from ours (in a database of
// the "C" locale "Ω" parts words), and a word it would cut in two would find
// nothing; such a word is asked for by its ASCII beginning only, as a word's
// beginning ("kω" by "k"), which every word holding it has, and one that
// starts otherwise is left out. Leaving out only widens what the pattern then
// checks.
struct WordQuery {
    QString terms;        // a tsquery's text, empty when no word is usable
    bool exact = true;    // the terms alone decide, without the pattern
};

// The longest beginning of `word` of ASCII letters and digits, WordCut
// characters at most (a lexeme holds no more).
QString asciiBeginning(const QString &word)
{
    qsizetype n = 0;
    while (n < word.size() && n < WordCut
           && ((word[n] >= u'a' && word[n] <= u'z') || (word[n] >= u'0' && word[n] <= u'9')))
        ++n;
    return word.left(n);
}

WordQuery wordQuery(const searchtext::Query &q, bool wholeWords, bool sample = false)
{
    WordQuery out;
    QStringList terms;
    for (const QStringList &phrase : q.phrases) {
        // Words one after another are the pattern's to check.
        if (phrase.size() > 1)
            out.exact = false;
        for (qsizetype i = 0; i < phrase.size(); ++i) {
            const QString beginning = asciiBeginning(phrase[i]);
            const bool whole = beginning == phrase[i];
            // A lexeme of WordCut characters may be a longer word cut.
            const bool asWhole = whole && (wholeWords || i + 1 < phrase.size()) && beginning.size() < WordCut;
            if (!whole)
                out.exact = false;
            if (beginning.isEmpty())
                continue;
            if (!asWhole && (wholeWords || i + 1 < phrase.size()))
                out.exact = false;
            terms.append(u'\'' + (sample ? SampleMark : QString()) + beginning + u'\''
                         + (asWhole ? QString() : QStringLiteral(":*")));
        }
    }
    out.terms = terms.join(QStringLiteral(" & "));
    if (out.terms.isEmpty())
        out.exact = false;
    return out;
}

// The hit columns, qualified: a full-text table joined in has columns of
// its own, and SQLite does not tell "popis" from "Popis".
QString hitList(const Category &c)
{
    QStringList names;
    for (const Column &col : hitColumns(c))
        names.append(c.table + QLatin1Char('.') + col.name);
    return names.join(QStringLiteral(", "));
}

QString selectHits(const Category &c)
{
    return QStringLiteral("SELECT %1 FROM %2").arg(hitList(c), c.table);
}

// On SQLite the full-text table leads and the table's rows are joined by
// rowid, so that rows stream from the index and a LIMIT ends the read early
// instead of first collecting every match.
QString selectThrough(const Category &c, const QString &fts, const QString &what)
{
    return QStringLiteral("SELECT %1 FROM %2 JOIN %3 ON %3.rowid = %2.rowid").arg(what, fts, c.table);
}

QString limited(int limit)
{
    return limit < 0 ? QString() : QStringLiteral(" LIMIT %1").arg(limit);
}

// A literal text inside a LIKE pattern: its own % and _ are no wildcards.
QString likeLiteral(const QString &text)
{
    QString escaped;
    for (const QChar ch : text) {
        if (ch == u'\\' || ch == u'%' || ch == u'_')
            escaped.append(u'\\');
        escaped.append(ch);
    }
    return escaped;
}

// An FTS5 string: whatever it holds is text to find, never query syntax.
QString ftsString(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

struct Condition {
    QString sql;
    QVariantList values;

    void add(const QString &part, const QVariantList &bound = {})
    {
        sql += sql.isEmpty() ? part : QStringLiteral(" AND ") + part;
        values += bound;
    }
};

// The full-text tables' own hits leave out the queued rows: what the
// tables hold of them may be what they were.
void addNotQueued(Condition &where, const Category &c, const char *fts)
{
    where.add(QStringLiteral("%1.rowid NOT IN (SELECT id FROM %2)").arg(object(c, fts), object(c, "cekajici")));
}

QString queuedSelect(const Category &c, const QString &extra = {})
{
    // The queue leads, whatever the statistics say of it (a queue empty at
    // ANALYZE looks like one row): the table is only looked up by rowid.
    return QStringLiteral("SELECT %1%2 FROM %3 CROSS JOIN %4 ON %4.rowid = %3.id")
        .arg(hitList(c), extra, object(c, "cekajici"), c.table);
}

// The index's own hits, then the queued rows as they are, told apart by a
// last column; one statement, so that both are read from one snapshot and
// a merge in between cannot hide a row from both.
Statement withQueued(const Category &c, const Statement &own)
{
    return {QStringLiteral("SELECT *, 0 FROM (%1) UNION ALL %2").arg(own.sql, queuedSelect(c, QStringLiteral(", 1"))),
            own.values};
}

// The keys' table leads, the rows are looked up by rowid.
QString throughKeys(const Category &c)
{
    return QStringLiteral("SELECT %1 FROM %2 CROSS JOIN %3 ON %3.rowid = %2.id").arg(hitList(c), object(c, "klice"), c.table);
}

void addKeysNotQueued(Condition &where, const Category &c)
{
    where.add(QStringLiteral("%1.id NOT IN (SELECT id FROM %2)").arg(object(c, "klice"), object(c, "cekajici")));
}

// The rowids of the prefix rank (two values to bind: the key and the end of
// its range), from the keys' own table or the table's index on the key.
QString prefixRowids(const Category &c, Driver driver, Follow follow)
{
    if (follow == Follow::Queued)
        return QStringLiteral("SELECT id FROM %1 WHERE klic >= ? AND klic < ?").arg(object(c, "klice"));
    return QStringLiteral("SELECT rowid FROM %1 WHERE %2 >= ? AND %2 < ?").arg(c.table, keyOf(driver, c.table));
}

void addPrefix(Condition &where, const Category &c, Driver driver, const searchtext::Query &q)
{
    const QString key = keyOf(driver, c.table);
    where.add(QStringLiteral("%1 >= ? AND %1 < ?").arg(key), {q.key, searchtext::prefixEnd(q.key)});
}

void addNotPrefix(Condition &where, const Category &c, Driver driver, const searchtext::Query &q)
{
    const QString key = keyOf(driver, c.table);
    where.add(QStringLiteral("NOT (%1 >= ? AND %1 < ?)").arg(key), {q.key, searchtext::prefixEnd(q.key)});
}

void addContains(Condition &where, const Category &c, Driver driver, Follow follow, const searchtext::Query &q)
{
    if (isSQLite(driver)) {
        where.add(QStringLiteral("%1 MATCH ?").arg(object(c, "nazev")), {ftsString(q.key)});
        if (follow == Follow::Queued)
            addNotQueued(where, c, "nazev");
    } else {
        where.add(QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(trigramsOf(driver, c.table)),
                  {QLatin1Char('%') + likeLiteral(q.key) + QLatin1Char('%')});
    }
}

void addNotContains(Condition &where, const Category &c, Driver driver, const searchtext::Query &q)
{
    where.add(QStringLiteral("%1(%2, ?) = 0").arg(isSQLite(driver) ? QStringLiteral("instr") : QStringLiteral("strpos"),
                                                  keyOf(driver, c.table)),
              {q.key});
}

void addDescription(Condition &where, const Category &c, Driver driver, Follow follow, const searchtext::Query &q,
                    bool wholeWords = false, bool sample = false)
{
    if (isSQLite(driver)) {
        QStringList phrases;
        for (const QStringList &phrase : q.phrases)
            phrases.append(ftsString(phrase.join(u' ')) + (wholeWords ? QString() : QStringLiteral("*")));
        where.add(QStringLiteral("%1 MATCH ?").arg(object(c, "popis")), {phrases.join(QStringLiteral(" AND "))});
        if (follow == Follow::Queued)
            addNotQueued(where, c, "popis");
        return;
    }
    // The lexemes find the rows holding every word, a posting list each, and
    // a LIMIT stops the read of the rows early; the pattern then checks what
    // they cannot tell (words one after another, words they leave out).
    const WordQuery words = wordQuery(q, wholeWords, sample);
    if (!words.terms.isEmpty())
        where.add(QStringLiteral("%1 @@ CAST(? AS tsquery)").arg(wordsOf(c.table)), {words.terms});
    if (words.exact)
        return;
    // Tokens hold letters and digits only, so they need no escaping in a
    // pattern: a token starts a word, the next one follows after non-word
    // characters, and the last one may go on (or, for whole words, ends).
    for (const QStringList &phrase : q.phrases) {
        where.add(QStringLiteral("%1(%2.%3) ~ ?").arg(FoldFunction, c.table, DescriptionColumn),
                  {QStringLiteral("(^|[^[:alnum:]])") + phrase.join(QStringLiteral("[^[:alnum:]]+"))
                   + (wholeWords ? QStringLiteral("([^[:alnum:]]|$)") : QString())});
    }
}

// What the better ranks took already.
void addBetterExcluded(Condition &where, const Category &c, Driver driver, const searchtext::Query &q,
                       searchtext::Rank rank)
{
    if (rank > searchtext::Rank::Prefix && !q.key.isEmpty())
        addNotPrefix(where, c, driver, q);
    if (rank > searchtext::Rank::Contains && q.looksInside())
        addNotContains(where, c, driver, q);
}

Statement statement(const QString &select, const Condition &where, const QString &tail = {})
{
    return {select + QStringLiteral(" WHERE ") + where.sql + tail, where.values};
}

QString countOf(const Category &c)
{
    return QStringLiteral("SELECT count(*) FROM ") + c.table;
}

Condition containsCondition(const Category &c, Driver driver, Follow follow, const searchtext::Query &q)
{
    Condition where;
    addContains(where, c, driver, follow, q);
    addBetterExcluded(where, c, driver, q, searchtext::Rank::Contains);
    return where;
}

Condition descriptionCondition(const Category &c, Driver driver, Follow follow, const searchtext::Query &q,
                               bool wholeWords = false, bool sample = false)
{
    Condition where;
    addDescription(where, c, driver, follow, q, wholeWords, sample);
    addBetterExcluded(where, c, driver, q, searchtext::Rank::Description);
    return where;
}

// The select of a rank read through a full-text table on SQLite, through
// the table itself on PostgreSQL.
QString rankSelect(const Category &c, Driver driver, const char *fts, const QString &what)
{
    return isSQLite(driver) ? selectThrough(c, object(c, fts), what)
                            : QStringLiteral("SELECT %1 FROM %2").arg(what, c.table);
}

} // namespace

QList<Column> hitColumns(const Category &c)
{
    QList<Column> columns{c.columnsOf(ColumnKind::Name).first(), c.columnsOf(ColumnKind::Description).first()};
    columns += c.columnsOf(ColumnKind::SubType);
    columns += c.columnsOf(ColumnKind::Flag);
    return columns;
}

QStringList createIndex(const Category &c, Driver driver)
{
    const QString keyIndex = QStringLiteral("CREATE INDEX %1 ON %2 ((%3))").arg(object(c, "klic"), c.table, keyOf(driver));
    if (!isSQLite(driver)) {
        return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
                QStringLiteral("CREATE EXTENSION IF NOT EXISTS unaccent"),
                // unaccent() is only stable (its dictionary could change);
                // declared immutable here, as is usual, so that an index may
                // use it. search_path is the one of the creating session, where
                // the extension lives. Parallel restricted keeps the search's
                // reads, a few hundred rows each, from starting workers, which
                // costs more than the read; its cost says it is a small part of
                // a row's reading, so that a LIMIT's plan is costed as cheap as
                // it is (no JIT compiling of a read of a millisecond).
                QStringLiteral("CREATE OR REPLACE FUNCTION %1(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
                               "PARALLEL RESTRICTED COST 10 SET search_path FROM CURRENT "
                               "AS $$ SELECT lower(unaccent('unaccent', $1)) $$")
                    .arg(FoldFunction),
                wordsFunction(),
                keyIndex,
                QStringLiteral("CREATE INDEX %1 ON %2 USING gin ((%3) gin_trgm_ops)")
                    .arg(object(c, "trigramy"), c.table, trigramsOf(driver)),
                QStringLiteral("CREATE INDEX %1 ON %2 USING gin ((%3))")
                    .arg(object(c, "lexemy"), c.table, wordsOf()),
                // The planner knows an expression's values only from the
                // statistics of its index, which a new index lacks until
                // autovacuum comes round: meanwhile a near miss's hundreds of
                // keys look like the whole table, read row by row. Statistics
                // read a sample of rows and change none.
                QStringLiteral("ANALYZE %1").arg(c.table)};
    }
    const QString keys = object(c, "klice");
    const QString names = object(c, "nazev");
    const QString words = object(c, "popis");
    const QString queue = object(c, "cekajici");
    const QString oldKey = keyOf(driver, QStringLiteral("old"));
    // What a write queues: the row's rowid and whether the full-text tables
    // hold it, with the key and description they hold it by (a contentless
    // table forgets a row only when told what it was given). A row already
    // queued keeps its first entry: that is what the tables hold. No
    // conflict clause decides that: the statement that fires a trigger would
    // impose its own (INSERT OR REPLACE into the table would replace the
    // entry).
    auto queueRow = [&](const char *row, const QString &held) {
        return QStringLiteral("INSERT INTO %1(id, zapsano, klic, popis) SELECT %2.rowid, %3 "
                              "WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE id = %2.rowid);")
            .arg(queue, QLatin1String(row), held);
    };
    const QString queueNew = queueRow("new", QStringLiteral("0, NULL, NULL"));
    const QString queueOld = queueRow("old", QStringLiteral("1, %1, old.%2").arg(oldKey, DescriptionColumn));
    // The engine's REPLACE deletes the row a new or changed row collides
    // with (by the name, or by the rowid) without firing the delete trigger,
    // unless the writing connection has recursive triggers on, which another
    // program's has not by default. Before a row goes in, or takes another
    // name or rowid, whatever row it could collide with is queued as held:
    // if it is replaced, the merge takes its entries out; if it stays (the
    // engine ignored the write), the merge puts the same entries back. A
    // failed write takes its queued rows back with it. Marked BeforeReplace,
    // such an entry sets no merge off: a merge between this and the deletion
    // would put the doomed row's entries back for good.
    const QString colliding =
        QStringLiteral("INSERT INTO %1(id, zapsano, klic, popis) SELECT %2.rowid, %3, %4, %2.%5 FROM %2 "
                       "WHERE (%2.%6 = new.%6 OR %2.rowid = new.rowid) %7"
                       "AND NOT EXISTS (SELECT 1 FROM %1 WHERE id = %2.rowid);")
            .arg(queue, c.table)
            .arg(BeforeReplace)
            .arg(keyOf(driver, c.table), DescriptionColumn, NameColumn);
    const QString collidingNew = colliding.arg(QString());
    const QString collidingChanged = colliding.arg(QStringLiteral("AND %1.rowid <> old.rowid ").arg(c.table));
    const QString renamed = QStringLiteral("old.%1 IS NOT new.%1 OR old.rowid IS NOT new.rowid").arg(NameColumn);
    // A change queues only what changes the tables' text: the program's own
    // update sets every column, and most changes keep the key and the
    // description as they were.
    const QString changed = QStringLiteral("%1 IS NOT %2 OR old.%3 IS NOT new.%3 OR old.rowid IS NOT new.rowid")
                                .arg(oldKey, keyOf(driver, QStringLiteral("new")), DescriptionColumn);
    const QString queued = QStringLiteral("%1 CROSS JOIN %2 ON %2.rowid = %1.id").arg(queue, c.table);
    // The queue merged into the tables in one go, once it holds QueueLimit
    // rows: what the tables held is taken out, the rows as they are now go
    // in, a segment for the whole batch. Every queued row's key goes first,
    // so that putting the keys in cannot meet one already there and refuse
    // the write that set the merge off.
    const QString merge =
        QStringLiteral("DELETE FROM %8 WHERE id IN (SELECT id FROM %3); "
                       "INSERT INTO %8(id, klic) SELECT %4.rowid, %5 FROM %6; "
                       "INSERT INTO %1(%1, rowid, klic) SELECT 'delete', id, klic FROM %3 WHERE zapsano; "
                       "INSERT INTO %2(%2, rowid, popis) SELECT 'delete', id, popis FROM %3 WHERE zapsano; "
                       "INSERT INTO %1(rowid, klic) SELECT %4.rowid, %5 FROM %6; "
                       "INSERT INTO %2(rowid, popis) SELECT %4.rowid, %4.%7 FROM %6; "
                       "DELETE FROM %3;")
            .arg(names, words, queue, c.table, keyOf(driver, c.table), queued, DescriptionColumn, keys);
    return {// Each row's key by the row's rowid, and in key order by an index:
            // the table's own index on the key would be a page more at every
            // write.
            QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, klic TEXT)").arg(keys),
            QStringLiteral("INSERT INTO %1(id, klic) SELECT rowid, %2 FROM %3").arg(keys, keyOf(driver), c.table),
            QStringLiteral("CREATE INDEX %1 ON %2 (klic)").arg(object(c, "klice_poradi"), keys),
            QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(klic, content='', columnsize=0, tokenize='trigram')")
                .arg(names),
            QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(popis, content='', columnsize=0, "
                           "tokenize='unicode61 remove_diacritics 2')")
                .arg(words),
            QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, zapsano INTEGER NOT NULL, klic TEXT, popis TEXT)")
                .arg(queue),
            QStringLiteral("INSERT INTO %1(rowid, klic) SELECT rowid, %2 FROM %3").arg(names, keyOf(driver), c.table),
            QStringLiteral("INSERT INTO %1(rowid, popis) SELECT rowid, %2 FROM %3").arg(words, DescriptionColumn, c.table),
            // Filled in one go, a table is left as many segments with a merge
            // under way, which every later batch would carry on a few pages
            // at a time. Merged into one now, a batch adds a segment of its
            // own and merges only the small ones that batches made.
            QStringLiteral("INSERT INTO %1(%1) VALUES ('optimize')").arg(names),
            QStringLiteral("INSERT INTO %1(%1) VALUES ('optimize')").arg(words),
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
                .arg(object(c, "vlozeni"), c.table, queueNew),
            QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
                .arg(object(c, "smazani"), c.table, queueOld),
            QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE ON %2 WHEN %3 BEGIN %4 %5 END")
                .arg(object(c, "zmena"), c.table, changed, queueOld, queueNew),
            QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 BEGIN %3 END")
                .arg(object(c, "pred_vlozenim"), c.table, collidingNew),
            QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE ON %2 WHEN %3 BEGIN %4 END")
                .arg(object(c, "pred_zmenou"), c.table, renamed, collidingChanged),
            QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN new.zapsano IS NOT %3 "
                           "AND (SELECT count(*) FROM %2) >= %4 BEGIN %5 END")
                .arg(object(c, "slouceni"), queue)
                .arg(BeforeReplace)
                .arg(QueueLimit)
                .arg(merge)};
}

QStringList dropIndex(const Category &c, Driver driver)
{
    if (!isSQLite(driver)) {
        return {QStringLiteral("DROP INDEX IF EXISTS %1").arg(object(c, "klic")),
                QStringLiteral("DROP INDEX IF EXISTS %1").arg(object(c, "trigramy")),
                // The trigram index of the bare key earlier layouts had.
                QStringLiteral("DROP INDEX IF EXISTS %1").arg(object(c, "nazev")),
                // The trigram index of the descriptions an earlier layout had.
                QStringLiteral("DROP INDEX IF EXISTS %1").arg(object(c, "popis")),
                // The words an earlier layout spelled out in the index.
                QStringLiteral("DROP INDEX IF EXISTS %1").arg(object(c, "slova")),
                QStringLiteral("DROP INDEX IF EXISTS %1").arg(object(c, "lexemy"))};
    }
    return {QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(object(c, "vlozeni")),
            QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(object(c, "smazani")),
            QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(object(c, "zmena")),
            QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(object(c, "pred_vlozenim")),
            QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(object(c, "pred_zmenou")),
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(object(c, "cekajici")),
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(object(c, "klice")),
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(object(c, "nazev")),
            QStringLiteral("DROP TABLE IF EXISTS %1").arg(object(c, "popis")),
            QStringLiteral("DROP INDEX IF EXISTS %1").arg(object(c, "klic"))};
}

Statement indexObjects(const Category &c, Driver driver)
{
    if (!isSQLite(driver)) {
        // Unquoted names are folded to lower case by the server.
        return {QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() "
                               "AND indexname IN (?, ?, ?)"),
                // An earlier layout's index of the descriptions (trigrams, or
                // the words spelled out in the index) does not count: its
                // catalogue is scanned until upgrade remakes it.
                {object(c, "klic").toLower(), object(c, "trigramy").toLower(), object(c, "lexemy").toLower()}};
    }
    // The keys are an index of the table in earlier layouts, a table of
    // their own beside the queue in this one: either makes six.
    return {QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN (?, ?, ?, ?, ?, ?, ?)"),
            {object(c, "klic"), object(c, "klice"), object(c, "nazev"), object(c, "popis"), object(c, "vlozeni"),
             object(c, "smazani"), object(c, "zmena")}};
}

Statement indexObjectsOfEach(const QList<const Category *> &tables, Driver driver, const QString &leading)
{
    QStringList counts;
    if (!leading.isEmpty())
        counts.append(leading);
    QVariantList values;
    for (const Category *c : tables) {
        const Statement one = indexObjects(*c, driver);
        counts.append(u'(' + one.sql + u')');
        values += one.values;
    }
    return {QStringLiteral("SELECT ") + counts.join(QStringLiteral(", ")), values};
}

int indexObjectCount(Driver driver)
{
    return isSQLite(driver) ? 6 : 3;
}

Statement queueObjects(const Category &c)
{
    return {QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN (?, ?, ?)"),
            {object(c, "cekajici"), object(c, "slouceni"), object(c, "klice")}};
}

int queueObjectCount()
{
    return 3;
}

Statement outdatedIndexObjects(const Category &c)
{
    // What this version made differently: the full-text tables' options,
    // the queue the triggers write into with the keys' own table, and the
    // triggers that queue a row a REPLACE may delete.
    const Statement queue = queueObjects(c);
    return {QStringLiteral("SELECT (SELECT count(*) FROM sqlite_master WHERE name IN (?, ?) AND sql NOT LIKE ?) "
                           "+ %1 - (%2) + 2 - (SELECT count(*) FROM sqlite_master WHERE name IN (?, ?))")
                .arg(queueObjectCount())
                .arg(queue.sql),
            QVariantList{object(c, "nazev"), object(c, "popis"), QStringLiteral("%columnsize=0%")} + queue.values
                + QVariantList{object(c, "pred_vlozenim"), object(c, "pred_zmenou")}};
}

Statement indexRights(const Category &c)
{
    return {QStringLiteral(
                "SELECT (SELECT count(*) FROM pg_extension WHERE extname IN ('pg_trgm', 'unaccent')), "
                "(SELECT count(*) FROM pg_available_extensions WHERE name IN ('pg_trgm', 'unaccent')), "
                "(SELECT rolsuper FROM pg_roles WHERE rolname = current_user), "
                "has_database_privilege(current_database(), 'CREATE'), "
                "coalesce(has_schema_privilege(current_schema(), 'CREATE'), false), "
                "coalesce((SELECT pg_has_role(relowner, 'USAGE') FROM pg_class "
                "WHERE oid = to_regclass(?)), false)"),
            {c.table.toLower()}};
}

Statement prefixHits(const Category &c, Driver driver, Follow follow, const searchtext::Query &q, int limit)
{
    if (follow == Follow::Queued && isSQLite(driver)) {
        Condition where;
        where.add(QStringLiteral("%1.klic >= ? AND %1.klic < ?").arg(object(c, "klice")),
                  {q.key, searchtext::prefixEnd(q.key)});
        addKeysNotQueued(where, c);
        return withQueued(c, statement(throughKeys(c), where,
                                       QStringLiteral(" ORDER BY %1.klic").arg(object(c, "klice")) + limited(limit)));
    }
    Condition where;
    addPrefix(where, c, driver, q);
    return statement(selectHits(c), where,
                     QStringLiteral(" ORDER BY %1").arg(keyOf(driver, c.table)) + limited(limit));
}

Statement containsHits(const Category &c, Driver driver, Follow follow, const searchtext::Query &q, int limit)
{
    const Statement own =
        statement(rankSelect(c, driver, "nazev", hitList(c)), containsCondition(c, driver, follow, q), limited(limit));
    return follow == Follow::Queued && isSQLite(driver) ? withQueued(c, own) : own;
}

namespace {

// The description rank's hits on PostgreSQL: the index's sample first, then
// the other rows, in one statement. A LIMIT the sample's rows fill ends the
// read before the other rows' posting lists are gathered; otherwise the two
// parts together are every hit, each once.
Statement sampleFirst(const Category &c, Driver driver, Follow follow, const searchtext::Query &q, bool wholeWords,
                      int limit)
{
    const Statement plain = statement(rankSelect(c, driver, "popis", hitList(c)),
                                      descriptionCondition(c, driver, follow, q, wholeWords), limited(limit));
    if (isSQLite(driver))
        return follow == Follow::Queued ? withQueued(c, plain) : plain;
    // Without a word the lexemes can answer there is no sample to read.
    if (wordQuery(q, wholeWords, true).terms.isEmpty())
        return plain;
    Condition sampled = descriptionCondition(c, driver, follow, q, wholeWords, true);
    Condition rest = descriptionCondition(c, driver, follow, q, wholeWords);
    rest.add(QStringLiteral("(hashtext(%1.%2) & %3) <> 0").arg(c.table, NameColumn).arg(SampleShare - 1));
    const QString select = rankSelect(c, driver, "popis", hitList(c));
    const Statement first = statement(select, sampled, limited(limit));
    const Statement second = statement(select, rest, limited(limit));
    return {QStringLiteral("(%1) UNION ALL (%2)").arg(first.sql, second.sql) + limited(limit),
            first.values + second.values};
}

} // namespace

Statement descriptionHits(const Category &c, Driver driver, Follow follow, const searchtext::Query &q, int limit)
{
    return sampleFirst(c, driver, follow, q, false, limit);
}

Statement wholeWordHits(const Category &c, Driver driver, Follow follow, const searchtext::Query &q, int limit)
{
    return sampleFirst(c, driver, follow, q, true, limit);
}

Statement prefixCount(const Category &c, Driver driver, Follow follow, const searchtext::Query &q)
{
    if (follow == Follow::Queued && isSQLite(driver)) {
        Condition where;
        where.add(QStringLiteral("%1.klic >= ? AND %1.klic < ?").arg(object(c, "klice")),
                  {q.key, searchtext::prefixEnd(q.key)});
        addKeysNotQueued(where, c);
        return statement(QStringLiteral("SELECT count(*) FROM %1").arg(object(c, "klice")), where);
    }
    Condition where;
    addPrefix(where, c, driver, q);
    return statement(countOf(c), where);
}

// On SQLite a count reads the full-text table alone: what the better ranks
// took is the set of rowids of their own index, collected once (the unary
// plus keeps that set from being handed to the full-text table, which would
// look up each rowid anew), instead of every match joined to its row and its
// key computed. At a million rows a common word is counted in a tenth of the
// time. The sets are the hits' own: a key that starts with the query also
// contains it, so the names containing it are a superset of the prefix rank.
Statement containsCount(const Category &c, Driver driver, Follow follow, const searchtext::Query &q)
{
    if (!isSQLite(driver)) {
        return statement(rankSelect(c, driver, "nazev", QStringLiteral("count(*)")),
                         containsCondition(c, driver, follow, q));
    }
    Condition where;
    addContains(where, c, driver, follow, q);
    where.add(QStringLiteral("+rowid NOT IN (%1)").arg(prefixRowids(c, driver, follow)),
              {q.key, searchtext::prefixEnd(q.key)});
    return statement(QStringLiteral("SELECT count(*) FROM %1").arg(object(c, "nazev")), where);
}

Statement descriptionCount(const Category &c, Driver driver, Follow follow, const searchtext::Query &q)
{
    if (!isSQLite(driver)) {
        return statement(rankSelect(c, driver, "popis", QStringLiteral("count(*)")),
                         descriptionCondition(c, driver, follow, q));
    }
    Condition where;
    addDescription(where, c, driver, follow, q);
    if (q.looksInside()) {
        where.add(QStringLiteral("+rowid NOT IN (SELECT rowid FROM %1 WHERE %1 MATCH ?)").arg(object(c, "nazev")),
                  {ftsString(q.key)});
    } else if (!q.key.isEmpty()) {
        where.add(QStringLiteral("+rowid NOT IN (%1)").arg(prefixRowids(c, driver, follow)),
                  {q.key, searchtext::prefixEnd(q.key)});
    }
    return statement(QStringLiteral("SELECT count(*) FROM %1").arg(object(c, "popis")), where);
}

Statement keyHits(const Category &c, Driver driver, Follow follow, const QStringList &keys)
{
    QStringList marks;
    QVariantList values;
    for (const QString &k : keys) {
        marks.append(QStringLiteral("?"));
        values.append(k);
    }
    if (follow == Follow::Queued && isSQLite(driver)) {
        Condition where;
        where.add(QStringLiteral("%1.klic IN (%2)").arg(object(c, "klice"), marks.join(QStringLiteral(", "))), values);
        addKeysNotQueued(where, c);
        return withQueued(c, statement(throughKeys(c), where));
    }
    return {selectHits(c)
                + QStringLiteral(" WHERE %1 IN (%2)").arg(keyOf(driver, c.table), marks.join(QStringLiteral(", "))),
            values};
}

Statement queuedHits(const Category &c)
{
    return {queuedSelect(c), {}};
}

Statement allHits(const Category &c)
{
    return {selectHits(c), {}};
}

} // namespace partanex::statements::search
