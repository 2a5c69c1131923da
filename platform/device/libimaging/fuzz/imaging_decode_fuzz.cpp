// Feeds arbitrary bytes as a picture file to the three gray decoders.
#include <FuzzScratch.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "imaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::file("picture");
    if (!fuzzscratch::write(path, data, size)) return 0;
    using Decoder = int (*)(const char*, int, unsigned char**, int*, int*, int*);
    for (Decoder decode :
         {VG_DecodePNGImageFile2Gray, VG_DecodeJPGImageFile2Gray, VG_DecodeBPGImageFile2Gray}) {
        unsigned char* buffer = nullptr;
        int w = 0, h = 0, stride = 0;
        if (decode(path.c_str(), 8, &buffer, &w, &h, &stride)) {
            // Touch every pixel so a short buffer shows.
            unsigned sum = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) sum += buffer[static_cast<size_t>(y) * stride + x];
            (void)sum;
            free(buffer);
        }
    }
    fuzzscratch::clearInput();
    return 0;
}
