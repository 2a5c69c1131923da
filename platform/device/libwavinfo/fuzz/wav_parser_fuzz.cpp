// Feeds arbitrary bytes to the WAV parser as a file and runs every query on what loads.
#include <FuzzScratch.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "wav_parser.h"

namespace {

void queryEverything(const std::string& path, unsigned intervalStart) {
    Brasko::WavParser parser(path.c_str());
    if (parser.loadInputFile(true) != 0) return;
    parser.extractChannelData();
    double energy = 0;
    for (unsigned c = 0; c <= 8; ++c) {
        parser.getChannelEnergy(c, energy);
        parser.getEnergyAtInterval(c, {intervalStart, 300}, energy);
    }
    std::stringstream report;
    parser.printWavInfo(report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzzscratch::file("sound.wav");
    if (!fuzzscratch::write(path, data, size)) return 0;
    queryEverything(path, size > 0 ? data[0] : 0u);
    fuzzscratch::clearInput();
    return 0;
}
