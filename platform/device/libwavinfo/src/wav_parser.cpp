// WavParser: header checks, loading, channel split and the energy arithmetic.
#include "wav_parser.h"

#include <plog.h>
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// The host's mask word takes the place of this one when the host exports it.
__attribute__((weak)) uint32_t g_vexo33_log_mask = 0;

namespace Brasko {

namespace {

// Gives the log calls text for a null path, since a null pointer for %s is undefined.
const char* wavNameOrNull(const char* path) {
    return path ? path : "(null)";
}

// Reads the header and, on request, the data; the caller closes the file.
int wavReadFile(FILE* file, unsigned char* header, bool& shortHeader) {
    size_t got = fread(header, 1, WavParser::kHeaderSize, file);
    // A short read is reported apart from a failed header check, because the fields are then
    // incomplete; 43 bytes are already too few.
    shortHeader = got < static_cast<size_t>(WavParser::kHeaderSize);
    return shortHeader ? -1 : 0;
}

}  // namespace

// The zeroed header reads as 0 channels, and null buffers mark data not yet loaded or split, which
// extractChannelData and getChannelData rely on.
WavParser::WavParser(const char* path) : path_(path), extracted_(false) {
    std::memset(data_, 0, sizeof(data_));
    std::memset(header_, 0, sizeof(header_));
    std::memset(channelValues_, 0, sizeof(channelValues_));
}

WavParser::~WavParser() {
    // The deallocators must match the allocations: slot 0 comes from new char[], the others from
    // calloc. Both accept null, so a parser that loaded nothing needs no test.
    delete[] data_[0];
    for (int i = 1; i < 8; ++i) std::free(data_[i]);
}

// Joins two bytes low byte first, so the host's byte order does not matter: 02 00 gives 2. The
// offset may be at most 42.
uint16_t WavParser::u16At(int offset) const {
    return static_cast<uint16_t>(header_[offset] | (header_[offset + 1] << 8));
}

uint32_t WavParser::u32At(int offset) const {
    // Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 does
    // not fit a plain int. The bytes 40 1f 00 00 give 0x1f40, which is 8000.
    return static_cast<uint32_t>(header_[offset]) |
           (static_cast<uint32_t>(header_[offset + 1]) << 8) |
           (static_cast<uint32_t>(header_[offset + 2]) << 16) |
           (static_cast<uint32_t>(header_[offset + 3]) << 24);
}

// Accepts only the fixed layout with the data chunk id at byte 36 and samples from byte 44. A file
// with another chunk ahead of its data is refused, since the size and samples are read at fixed
// places. The first check that fails decides the logged reason.
int WavParser::checkHeader() const {
    const char* name = path_;
    if (std::memcmp(header_, "RIFF", 4) != 0) {
        plog_error("WavParser:parseFailed:fileName=%s,reason=riffHeaderMissing:RIFF Header missing",
                   name);
        return -1;
    }
    if (std::memcmp(header_ + 8, "WAVE", 4) != 0) {
        plog_error("WavParser:parseFailed:fileName=%s,reason=waveHeaderMissing:WAVE Header missing",
                   name);
        return -1;
    }
    // Only three letters are compared, so the fourth byte, usually a space, may be anything.
    if (std::memcmp(header_ + 12, "fmt", 3) != 0) {
        plog_error("WavParser:parseFailed:fileName=%s,reason=fmtHeaderMissing:fmt Header missing",
                   name);
        return -1;
    }
    if (std::memcmp(header_ + 36, "data", 4) != 0) {
        plog_error(
            "WavParser:parseFailed:fileName=%s,reason=chunkHeaderMissing:chunk Header missing",
            name);
        return -1;
    }
    if (u16At(20) != 1) {
        plog_error(
            "WavParser:parseFailed:fileName=%s,reason=invalidWavFormat:Invalid wav formatting",
            name);
        return -1;
    }
    // data_ has eight slots and slot 0 is taken by the interleaved data, which leaves seven for
    // channels.
    if (getNumberChannels() > static_cast<unsigned>(kMaxChannels)) {
        plog_error(
            "WavParser:parseFailed:fileName=%s,reason=tooManyChannels:Too many channels - "
            "unsupported",
            name);
        return -1;
    }
    // Every per-channel size divides by the channel count.
    if (getNumberChannels() == 0) {
        plog_error("WavParser:parseFailed:fileName=%s,reason=noChannels:No channels", name);
        return -1;
    }
    // The split and energy loops know only two-byte and one-byte samples, so other depths must
    // stop here.
    if (bitsPerSample() != 8 && bitsPerSample() != 16) {
        plog_error(
            "WavParser:parseFailed:fileName=%s,reason=unsupportedBitsPerSample:Unknown bits "
            "per sample, 16 and 8 bit supported",
            name);
        return -1;
    }
    return 0;
}

// Returns 0 or -1. On a new parser, a load without readData keeps just the header, which is enough
// for the size queries but leaves extractChannelData nothing to split.
int WavParser::loadInputFile(bool readData) {
    if (!path_) {
        plog_error(
            "WavParser:parseFailed:fileName=%s,reason=invalidFile:Invalid input file provided",
            wavNameOrNull(path_));
        return -1;
    }
    FILE* file = std::fopen(path_, "rb");
    if (!file) {
        plog_error("WavParser:parseFailed:fileName=%s,reason=openFailed:Unable to open input file",
                   path_);
        return -1;
    }
    bool shortHeader = false;
    int result = wavReadFile(file, header_, shortHeader);
    if (shortHeader) {
        plog_error(
            "WavParser:parseFailed:fileName=%s,reason=readHeaderFailed:Unable to read header "
            "from input file",
            path_);
    } else {
        result = checkHeader();
    }
    if (result == 0 && readData) {
        // The data size is the file's word: it must fit in what the file holds.
        struct stat st;
        uint32_t size = dataSize();
        // Tested before allocating, so a header that claims 1 GiB over 8 real bytes reserves no
        // memory. The order counts too: st_size - 44 is cast to unsigned only once it is known not
        // to be negative.
        bool fits = fstat(fileno(file), &st) == 0 && st.st_size >= kHeaderSize &&
                    static_cast<uint64_t>(st.st_size - kHeaderSize) >= size;
        // An empty data chunk still gets a one-byte buffer, because a null data_[0] means that
        // nothing was loaded.
        char* data = fits ? new (std::nothrow) char[size ? size : 1] : nullptr;
        if (!data || std::fread(data, 1, size, file) != size) {
            plog_error(
                "WavParser:parseFailed:fileName=%s,reason=readDataFailed:Unable to read data "
                "from input file",
                path_);
            delete[] data;
            result = -1;
        } else {
            // The previous buffer is released only after the new one is completely read.
            delete[] data_[0];
            data_[0] = data;
        }
    }
    // Each path after a successful open reaches this close, whatever the result.
    std::fclose(file);
    if (result == 0)
        plog_debug(0, "WavParser:parsingComplete:fileName=%s:Input file parsing complete", path_);
    return result;
}

// Adds the square of one sample to its channel's running sum. channelIndex counts from 0, so
// channel 1 uses index 0.
int WavParser::updateSum(int sample, unsigned channelIndex) {
    // One factor is widened first, so the product is formed in double and not in int.
    double square = static_cast<double>(sample) * sample;
    if (sample > 0 && channelValues_[channelIndex] > DBL_MAX - sample) {
        plog_error("WavParser:sumFailed:reason=overflow:Overflow detected");
        return -1;
    }
    channelValues_[channelIndex] += square;
    return 0;
}

// Walks the interleaved frames, copies each sample to its channel's buffer, adds its square
// through updateSum and hands the sums to calculateChannelEnergy. Once extracted_ is set, further
// calls return 0 without touching anything.
int WavParser::extractChannelData() {
    if (extracted_) return 0;
    if (!data_[0]) {
        plog_error("WavParser:extractionFailed:reason=noValidData:No Valid data to process");
        return -1;
    }
    unsigned channels = getNumberChannels();
    unsigned bytes = getBytesPerSample();
    uint32_t perChannel = getSingleChannelDataSize();
    for (unsigned c = 1; c <= channels; ++c) {
        // A buffer left by an attempt that ran out of memory is used again. calloc zeroes the tail
        // that no whole frame fills: 10 bytes in two 16-bit channels give 5 bytes each, of which
        // two frames fill 4.
        if (!data_[c]) data_[c] = static_cast<char*>(std::calloc(perChannel ? perChannel : 1, 1));
        if (!data_[c]) return -1;
    }
    for (unsigned c = 0; c < channels; ++c) channelValues_[c] = 0;
    uint32_t size = dataSize();
    uint32_t frameBytes = channels * bytes;
    int sumResult = 0;
    uint32_t index = 0;
    // Whole frames only: a partial last frame would read past the data.
    for (uint32_t pos = 0; pos + frameBytes <= size; pos += frameBytes, ++index) {
        sumResult = 0;
        for (unsigned j = 0; j < channels && sumResult == 0; ++j) {
            int sample;
            if (bytes == 2) {
                int16_t v;
                // memcpy needs no int16_t alignment in the char buffer. The two bytes are taken in
                // host order, which matches the file's little-endian samples on a little-endian
                // host.
                std::memcpy(&v, data_[0] + pos + 2 * j, 2);
                // In the second frame of 16-bit stereo (pos 4, index 1), the right sample (j = 1)
                // comes from byte 4 + 2 = 6 and goes to byte 2 of data_[2].
                std::memcpy(data_[j + 1] + 2 * index, &v, 2);
                sample = v;
            } else {
                // Eight-bit samples are taken as signed, so the byte 0x81 counts as -127.
                int8_t v = static_cast<int8_t>(data_[0][pos + j]);
                data_[j + 1][index] = static_cast<char>(v);
                sample = v;
            }
            sumResult = updateSum(sample, j);
        }
    }
    plog_debug(0, "WavParser:extractionComplete:fileName=%s:Channel Data extraction complete",
               wavNameOrNull(path_));
    extracted_ = true;
    return sumResult != 0 ? sumResult : calculateChannelEnergy();
}

// The buffer stays the parser's own and must not be freed by the caller. A valid channel that has
// not been split out yet also gives null.
const char* WavParser::getChannelData(unsigned channel) const {
    if (channel > getNumberChannels() || channel > static_cast<unsigned>(kMaxChannels))
        return nullptr;
    return data_[channel];
}

// Computes 10 * log10(sum / (count * full * full)), the mean square relative to full scale. Three
// 16-bit samples of 32767 or -32767 give 0 dB, and silence gives minus infinity through log10(0).
// A count of 0 has no mean, so it returns -1 and leaves energy untouched.
int WavParser::calculateEnergy(uint32_t count, double sumOfSquares, double& energy) const {
    if (count == 0) return -1;
    double full;
    if (bitsPerSample() == 8) {
        full = 255.0;
    } else if (bitsPerSample() == 16) {
        full = 32767.0;
    } else {
        plog_error("WavParser:energyFailed:reason=invalidBitsPerSample:No valid sample depth");
        return -1;
    }
    // full is a double, so the product is computed in double and cannot wrap as a uint32_t would.
    energy = 10.0 * (std::log10(sumOfSquares) - std::log10(count * full * full));
    return 0;
}

// Overwrites each sum of squares with its decibel value, so it must follow a fresh summing pass; a
// second run would take logarithms of decibels. Channels without a single sample give -1.
int WavParser::calculateChannelEnergy() {
    unsigned bytes = getBytesPerSample();
    uint32_t count = bytes ? getSingleChannelDataSize() / bytes : 0;
    for (unsigned c = 0; c < getNumberChannels() && c < static_cast<unsigned>(kMaxChannels); ++c) {
        double energy = 0;
        int result = calculateEnergy(count, channelValues_[c], energy);
        if (result != 0) return result;
        channelValues_[c] = energy;
    }
    return 0;
}

// Channel 0, the interleaved data, has no stored energy and is refused. The first valid query
// starts the extraction, so callers need only load the data beforehand.
int WavParser::getChannelEnergy(unsigned channel, double& energy) {
    if (channel > getNumberChannels() || channel == 0) return -1;
    if (!extracted_) (void)extractChannelData();
    energy = channelValues_[channel - 1];
    return 0;
}

// Turns a time into a byte offset within one channel's buffer, not a sample number. Time 0 is
// answered without the header; a time past the end, or a header with no sample rate, gives -1.
long WavParser::getSampleOffset(uint32_t milliseconds) const {
    if (milliseconds == 0) return 0;
    uint32_t chunk = getSingleChannelDataSize();
    unsigned bytes = getBytesPerSample();
    double perSecond = static_cast<double>(sampleRate()) * bytes;
    if (perSecond == 0) return -1;
    float duration = static_cast<float>(chunk / perSecond * 1000.0);
    // With no data the duration is 0, so any nonzero time returns here and the division by
    // duration is not reached.
    if (milliseconds > duration) return -1;
    float scaled = static_cast<float>(milliseconds) / duration * static_cast<float>(chunk);
    long d = static_cast<long>(scaled);
    // Steps back one sample and lands on a sample boundary. With 2 bytes a sample, d = 8000 gives
    // 8000 - 2 + 0 = 7998 and d = 7999 gives 7999 - 2 + 1 = 7998.
    long offset = d - static_cast<long>(bytes) + d % static_cast<long>(bytes);
    // A time within the first sample lies at the first sample, never before the data.
    return offset < 0 ? 0 : offset;
}

// Sums the stored samples again, because channelValues_ covers the whole file. It does not start
// the extraction itself: channels from 1 up return -1 until they have been split out.
int WavParser::getEnergyAtInterval(unsigned channel, const time_interval_ms_s& interval,
                                   double& energy) {
    if (interval.start >= interval.end || channel > getNumberChannels()) return -1;
    long s = getSampleOffset(interval.start);
    long e = getSampleOffset(interval.end);
    const char* data = getChannelData(channel);
    if (s < 0 || e < 0 || !data) return -1;
    unsigned bytes = getBytesPerSample();
    // Samples whose every byte lies in the channel's data.
    long limit = static_cast<long>(getSingleChannelDataSize()) - static_cast<long>(bytes);
    double sum = 0;
    // The limit stops the loop before a sample that would run past the buffer: 16000 bytes at 2
    // bytes a sample give a limit of 15998.
    for (long at = s; at <= e && at <= limit; at += bytes) {
        int sample;
        if (bytes == 2) {
            int16_t v;
            std::memcpy(&v, data + at, 2);
            sample = v;
        } else {
            sample = static_cast<int8_t>(data[at]);
        }
        sum += static_cast<double>(sample) * sample;
    }
    // Both offsets lie on sample boundaries, so the division is exact. Two times that fall on the
    // same sample give a count of 0 and therefore -1.
    return calculateEnergy(static_cast<uint32_t>((e - s) / bytes), sum, energy);
}

unsigned WavParser::getNumberChannels() const {
    return u16At(22);
}
unsigned WavParser::getBytesPerSample() const {
    return bitsPerSample() / 8;
}
uint32_t WavParser::getSingleChannelDataSize() const {
    unsigned channels = getNumberChannels();
    // The test for 0 covers a header that has not been loaded. The division drops any remainder.
    return channels ? dataSize() / channels : 0;
}
uint32_t WavParser::getSingleChannelChunkLength() const {
    return getSingleChannelDataSize();
}
uint32_t WavParser::getSingleChannelAvgBytesPerSec() const {
    return sampleRate() * getBytesPerSample();
}
uint32_t WavParser::getSingleChannelRIFFLength() const {
    return dataSize() + 36;
}
unsigned WavParser::getSingleChannelNumBlockAlign() const {
    return getNumberChannels() * getBytesPerSample();
}

}  // namespace Brasko
