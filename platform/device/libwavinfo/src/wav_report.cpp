// WavParser::printWavInfo: the readable report of the header and the channel energies.
#include <string>

#include "wav_parser.h"

namespace Brasko {

// Writes a fixed-width text report from the stored header bytes and channelValues_, changing
// nothing in the parser. It does not start the extraction: on a new parser that has only been
// loaded, the energies print as the constructor's zeros.
void WavParser::printWavInfo(std::stringstream& out) const {
    const std::string rule(53, '=');
    auto field = [&out](const char* label, auto value) {
        std::string padded(label);
        // Pads or cuts each label to 38 characters, which keeps the colons in one column.
        padded.resize(38, ' ');
        out << padded << ":" << value << std::endl;
    };
    auto chars = [this](int offset) {
        // The length is given because these header fields have no terminating null.
        return std::string(reinterpret_cast<const char*>(header_ + offset), 4);
    };
    out << rule << std::endl
        << "                      HEADER INFO                    " << std::endl
        << rule << std::endl;
    field("RIFF header", chars(0));
    field("WAVE header", chars(8));
    field("FMT", chars(12));
    field("Data size (based on bits used)", u32At(16));
    field("Chunk size", dataSize());
    field("Sampling Rate", sampleRate());
    field("Number of bits used", bitsPerSample());
    field("Number of channels", getNumberChannels());
    field("Number of bytes per second", u32At(28));
    out << rule << std::endl
        << "                    ENERGY INFO                      " << std::endl
        << rule << std::endl
        << "Channel Energy                         " << std::endl;
    unsigned channels = getNumberChannels();
    double total = 0;
    for (unsigned c = 0; c < channels && c < static_cast<unsigned>(kMaxChannels); ++c) {
        out << "        [" << c + 1 << "]                           :" << channelValues_[c]
            << std::endl;
        total += channelValues_[c];
    }
    // This is the plain mean of the decibel values, so one silent channel at minus infinity makes
    // the average minus infinity. Zero channels print 0 instead of dividing by zero.
    field("Average Energy", channels ? total / channels : 0.0);
}

}  // namespace Brasko
