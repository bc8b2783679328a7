#pragma once

#include <QByteArrayView>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace partanex::fuzzcheck {

// The properties the fuzz targets check, one function per target. Each feeds
// one input to its reader and returns the properties the outcome broke
// (empty when none). The fuzz targets abort on a broken property, so that
// libFuzzer keeps the input; tst_fuzzcorpus replays the corpus through the
// same functions, so a kept input stays a test.
//
// numberReader: the first byte picks the column unit (or, past the known
//   ones, takes the unit from the input's first line); the rest is the text.
// aliasFile: the first byte says which aliases get a password line appended;
//   the rest is the alias file.
// csvFile: the first byte picks the category (modulo 5) and the dialect (its
//   high bit); the rest is both a file to read and the values of rows to write
//   and read back.
// paradoxFile: the input is a Paradox table, read as each category.
// tableImport: the first byte picks the category (low three bits) and how
//   its columns are named (bit 3: the captions, else the column names);
//   the next eight are a double and one more picks a unit; the rest is a
//   table file. The file is read, guessed and converted (rows of their
//   columns' kinds, values finite, a refusal with a reason); its mapping
//   survives the mapping file; the double comes back from a cell written
//   as exports write it; and a table headed by the category's own names in
//   an order the input picks, between headers of the input's, is guessed
//   back column by column.
QStringList numberReader(QByteArrayView input);
QStringList aliasFile(QByteArrayView input);
QStringList csvFile(QByteArrayView input);
QStringList paradoxFile(QByteArrayView input);
QStringList tableImport(QByteArrayView input);

// For a fuzz target: a broken property is a crash that libFuzzer records.
inline int abortOnBroken(const QStringList &broken)
{
    if (broken.isEmpty())
        return 0;
    for (const QString &b : broken)
        std::fprintf(stderr, "broken property: %s\n", b.toUtf8().constData());
    std::abort();
}

} // namespace partanex::fuzzcheck
