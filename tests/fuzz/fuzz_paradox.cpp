#include "paradoximport.h"
#include "transfererror.h"

#include <cstddef>
#include <cstdint>

using namespace partanex;

// Every category reads the same bytes: the layout checks and pxlib run before
// the columns are matched, and a mutated fixture still matches its own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const Category &c : categories()) {
        try {
            paradoximport::parseCategory(c, bytes, QStringLiteral("fuzz.DB"));
        } catch (const TransferError &) {
        }
    }
    return 0;
}
