// One libFuzzer target: KVRL_FUZZ_ENTRY names the harness function it runs.

#include "kvrl_fuzzharness.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace
{

// The readers explain what they reject on the Qt debug output; at thousands
// of inputs a second that is noise.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvrl::fuzz::KVRL_FUZZ_ENTRY(data, size);
    return 0;
}
