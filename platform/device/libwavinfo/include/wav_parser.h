// WAV file parser: the canonical 44-byte PCM header, its sample data, one buffer per channel
// and channel energies in decibels relative to full scale.
#pragma once

#include <cstdint>
#include <sstream>

namespace Brasko {

// Parses a canonical PCM file in stages that share one object's state. loadInputFile fills the
// header and, on request, the interleaved data; extractChannelData then splits that data and turns
// each channel's sum of squares into decibels. The energy and report queries read those results,
// while sizes and offsets come straight from the header bytes.
struct time_interval_ms_s {
    uint32_t start;  // milliseconds
    uint32_t end;
};

class WavParser {
  public:
    static constexpr int kHeaderSize = 44;
    static constexpr int kMaxChannels = 7;

    explicit WavParser(const char* path);
    virtual ~WavParser();
    WavParser(const WavParser&) = delete;
    WavParser& operator=(const WavParser&) = delete;

    int loadInputFile(bool readData);
    int extractChannelData();
    // Channels count from 1; 0 is the interleaved data.
    const char* getChannelData(unsigned channel) const;
    int getChannelEnergy(unsigned channel, double& energy);
    int getEnergyAtInterval(unsigned channel, const time_interval_ms_s& interval, double& energy);
    long getSampleOffset(uint32_t milliseconds) const;
    int calculateEnergy(uint32_t count, double sumOfSquares, double& energy) const;
    int calculateChannelEnergy();
    int updateSum(int sample, unsigned channelIndex);

    unsigned getNumberChannels() const;
    unsigned getBytesPerSample() const;
    uint32_t getSingleChannelDataSize() const;
    uint32_t getSingleChannelChunkLength() const;
    uint32_t getSingleChannelAvgBytesPerSec() const;
    uint32_t getSingleChannelRIFFLength() const;
    unsigned getSingleChannelNumBlockAlign() const;

    void printWavInfo(std::stringstream& out) const;

  private:
    uint16_t u16At(int offset) const;
    uint32_t u32At(int offset) const;
    uint32_t dataSize() const { return u32At(40); }
    uint32_t sampleRate() const { return u32At(24); }
    unsigned bitsPerSample() const { return u16At(34); }
    int checkHeader() const;

    // Borrowed, not copied: the string must stay alive until loading and extraction are done.
    const char* path_;
    // Slot 0 holds the interleaved data from new[], slots 1 to 7 the channels from calloc.
    char* data_[8];
    unsigned char header_[kHeaderSize];
    // Sums of squares during extraction, then decibels in the same slots; index 0 is channel 1.
    double channelValues_[kMaxChannels];
    bool extracted_;
};

}  // namespace Brasko
