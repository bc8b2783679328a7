#include "fuzzchecks.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Qt's warnings about odd file names in fuzzed alias files are expected;
// printing them only slows the run down.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

// The alias file reader: the input's layout and the properties checked are in
// fuzzchecks.h.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return partanex::fuzzcheck::abortOnBroken(
        partanex::fuzzcheck::aliasFile(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size))));
}
