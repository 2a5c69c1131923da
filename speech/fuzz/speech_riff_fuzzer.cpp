// Reads arbitrary bytes as a RIFF/WAVE stream and writes back what loaded.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ufw_wave.h"

// Loads the input as RIFF through an in-memory stream and, on success, saves the wave to /dev/null
// so the writer runs too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> copy(data, data + size);
    FILE* f = fmemopen(copy.data(), copy.size(), "rb");
    if (!f) return 0;
    ufw_wave* w = ufw_wave_new();
    // Waves of 1048576 samples or more are not saved.
    if (ufw_wave_load_riff(w, f) == 0 && w->num_samples < 1 << 20) {
        FILE* sink = fopen("/dev/null", "wb");
        if (sink) {
            ufw_wave_save_riff(w, sink);
            fclose(sink);
        }
    }
    ufw_wave_free(w);
    fclose(f);
    return 0;
}
