#include "fuzzchecks.h"

#include <cstddef>
#include <cstdint>

// Any table, its guess and its values: the input's layout and the properties
// checked are in fuzzchecks.h.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return partanex::fuzzcheck::abortOnBroken(
        partanex::fuzzcheck::tableImport(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size))));
}
