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
bool isKnown(int codePage);
QString knownList();  // "1250, 852, 1252" for messages

// Returns nothing when a byte is undefined in the code page; *badIndex then
// holds its position.
std::optional<QString> decode(QByteArrayView bytes, int codePage, qsizetype *badIndex = nullptr);
// Returns nothing when a character has no byte in the code page; *badIndex
// then holds its position in the text.
std::optional<QByteArray> encode(QStringView text, int codePage, qsizetype *badIndex = nullptr);

} // namespace partanex::codepages
