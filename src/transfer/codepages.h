#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace partanex::codepages {

// The 8-bit code pages that Czech catalogues come in: Windows-1250 (expected),
// DOS 852 and Windows-1252. The tables are our own so that decoding does not
// depend on whether Qt was built with ICU, and so that a byte a code page
// leaves undefined is caught rather than turned into a replacement character.
// ISO-8859-2 (Latin 2), which some Czech text files come in, is decoded and
// encoded too, under its number 28592; isKnown() leaves it out.
inline constexpr int Iso88592 = 28592;
bool isKnown(int codePage);
QString knownList();  // "1250, 852, 1252" for messages

// Returns nothing when a byte is undefined in the code page; *badIndex then
// holds its position.
std::optional<QString> decode(QByteArrayView bytes, int codePage, qsizetype *badIndex = nullptr);
// Returns nothing when a character has no byte in the code page; *badIndex
// then holds its position in the text.
std::optional<QByteArray> encode(QStringView text, int codePage, qsizetype *badIndex = nullptr);

} // namespace partanex::codepages
