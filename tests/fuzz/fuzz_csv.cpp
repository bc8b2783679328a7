#include "csvtransfer.h"
#include "transfererror.h"

#include <cstddef>
#include <cstdint>

using namespace partanex;

// The first byte picks the category and the dialect; the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const Category &c = categories().at(data[0] % 5);
    const csv::Dialect dialect = (data[0] & 0x80) ? csv::Dialect::czech() : csv::Dialect::standard();
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        csvtransfer::parseCategory(c, bytes, QStringLiteral("fuzz.csv"), dialect);
    } catch (const TransferError &) {
    }
    return 0;
}
