// Fuzzes the state document reader with arbitrary document bytes.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "webappstate/StateDocument.h"

using namespace quorin::qwa::contextState;

// Feeds each input through a memory stream into the parser with a fresh state as target, and
// swallows exceptions derived from std::exception, so rejecting malformed input does not count as
// a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The stream gets its own copy, released with g_free, because libFuzzer keeps ownership of
    // data.
    std::shared_ptr<GInputStream> stream(
        g_memory_input_stream_new_from_data(g_memdup2(data, size), static_cast<gssize>(size),
                                            g_free),
        g_object_unref);
    auto target = std::make_shared<TirroExecutionContextState>("app", "state");
    LibXmlExecutionContextStateParser codec;
    try {
        codec.unmarshal(stream, "fuzz.xml", target);
    } catch (const std::exception&) {
    }
    return 0;
}
