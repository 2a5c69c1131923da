// Fuzzes the sorting of incoming packets: responses, event reports and log records.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "wanmodem/vepkt.h"

namespace {

// Reading the last byte makes a length that runs past the buffer visible to a memory checker;
// volatile keeps the otherwise unused read.
void sink(uint16_t, uint16_t length, void* payload) {
    volatile uint8_t last = 0;
    if (payload && length) last = static_cast<uint8_t*>(payload)[length - 1];
    (void)last;
}

const vepkt_callback kFuzzTable[] = {sink, sink, sink, nullptr};

bool startOnce() {
    vepkt_set_event_callbacks(kFuzzTable);
    vepkt_set_log_callbacks(kFuzzTable);
    vepkt_set_default_event_callback(sink);
    vepkt_set_default_log_callback(sink);
    return vepkt_init() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static runs the setup once per process, so later inputs meet whatever state earlier
    // packets left in the packet layer.
    static const bool started = startOnce();
    if (!started) return 0;
    std::vector<uint8_t> packet(data, data + size);
    vepkt_handle_packet(packet.data(), static_cast<int32_t>(packet.size()), nullptr);
    return 0;
}
