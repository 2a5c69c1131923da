// Feeds arbitrary bytes to the WAV parser as a file and runs every query on what loads.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "wav_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/wav_parser_fuzz_" + std::to_string(getpid()) + ".wav";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    Brasko::WavParser parser(path.c_str());
    if (parser.loadInputFile(true) == 0) {
        parser.extractChannelData();
        double energy = 0;
        for (unsigned c = 0; c <= 8; ++c) {
            parser.getChannelEnergy(c, energy);
            parser.getEnergyAtInterval(c, {size > 0 ? data[0] : 0u, 300}, energy);
        }
        std::stringstream report;
        parser.printWavInfo(report);
    }
    return 0;
}
