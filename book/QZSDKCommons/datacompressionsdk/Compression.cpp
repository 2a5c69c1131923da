// Compression of caller buffers into Lzma86 chunks, and their decompression.
#include "datacompressionsdk/Compression.h"

#include <cstring>

#include "datacompressionsdk/Lzma86.h"

namespace datacompressionsdk {

namespace {

// Packs a caller's buffer into Lzma86 blocks laid end to end, and unpacks single blocks. The order
// is setInput, then setChunkSize and setAlgorithm if wanted, then compress, then getChunk;
// setInput resets both settings, so calling it last would lose them. The compressor keeps the
// blocks in compressed_ and their starts in chunkOffsets_. Each block carries its own header, so
// decompress can restore it without the others. The names below are indexed by the kType
// constants.
char const* const kTypeNames[] = {"NONE", "LZMA", "C2", "AUTO"};

}  // namespace

int getCompressionTypeName(int index, std::string& out) {
    if (index < 0 || index > 3) return kNoHeader;
    out = kTypeNames[index];
    return kCompressionOk;
}

int getCompressionType(std::string const& name, int& out) {
    for (int i = 0; i < 4; ++i) {
        // The comparison is exact: "LZMA" gives 1, while "lzma" is not found.
        if (name == kTypeNames[i]) {
            out = i;
            return kCompressionOk;
        }
    }
    return kNoHeader;
}

int createCompressor(std::shared_ptr<ICompressor>& out) {
    out = std::make_shared<Compressor>();
    return kCompressionOk;
}

int createDecompressor(std::shared_ptr<IDecompressor>& out) {
    out = std::make_shared<Decompressor>();
    return kCompressionOk;
}

// ---- Compressor

void Compressor::freeResults() {
    // Input, chunk size and algorithm are kept, so compress can run again on the same data.
    chunkOffsets_.clear();
    compressed_.reset();
    compressedLength_ = 0;
}

int Compressor::setInput(unsigned char const* data, unsigned int size) {
    if (data == nullptr || size == 0) return kInvalidArgument;
    // Earlier chunks belong to the previous input and must not be readable once the new one is
    // set.
    freeResults();
    chunkSize_ = 0;
    algorithm_ = 2;
    input_ = data;
    inputSize_ = size;
    return kCompressionOk;
}

int Compressor::setChunkSize(unsigned int size) {
    // Zero is refused here; to get the whole input as one chunk, leave the size unset after
    // setInput.
    if (size == 0) return kInvalidArgument;
    chunkSize_ = size;
    return kCompressionOk;
}

int Compressor::setAlgorithm(int algorithm) {
    // Only 0 is refused at this point. Other unknown values are stored and make compress return
    // kUnsupported.
    if (algorithm == 0) return kInvalidArgument;
    algorithm_ = algorithm;
    return kCompressionOk;
}

bool Compressor::compressInChunks(unsigned char* buffer, unsigned int capacity) {
    unsigned int chunk = chunkSize_ == 0 ? inputSize_ : chunkSize_;
    compressedLength_ = 0;
    chunkOffsets_.clear();
    // With 10 input bytes and a chunk size of 4, the pieces start at 0, 4 and 8 and are 4, 4 and 2
    // bytes long.
    for (unsigned int at = 0; at < inputSize_; at += chunk) {
        unsigned int length = std::min(chunk, inputSize_ - at);
        chunkOffsets_.push_back(compressedLength_);
        // Holds the room left in the buffer on entry to the encoder and the size of the finished
        // block afterwards.
        std::size_t written = capacity - compressedLength_;
        if (lzma86Encode(input_ + at, length, buffer + compressedLength_, &written, false) !=
            kLzma86Ok) {
            return false;
        }
        compressedLength_ += static_cast<unsigned int>(written);
        if (chunk > inputSize_ - at) break;  // the last chunk; also guards the sum's overflow
    }
    return true;
}

int Compressor::compress(int* type, unsigned int* length) {
    if (input_ == nullptr || inputSize_ == 0) return kNoInput;
    if (type == nullptr || length == nullptr) return kInvalidArgument;
    // Results go before the algorithm is checked, so after a failed call getChunk reports
    // kNothingCompressed and not stale data.
    freeResults();
    if (algorithm_ != 1 && algorithm_ != 2) return kUnsupported;
    // The buffer is only as large as the input, so blocks that together would outgrow the data do
    // not fit and the compression fails.
    auto buffer = std::make_unique<unsigned char[]>(inputSize_);
    bool done = compressInChunks(buffer.get(), inputSize_);
    // Equal size counts as no gain: 100 bytes packed into 100 are rejected under algorithm 2 but
    // kept under 1.
    if (algorithm_ == 2 && done && compressedLength_ >= inputSize_) done = false;
    if (!done) {
        // The type is set even though the call returns an error, so the caller can tell this case
        // apart. Under algorithm 1 both outputs stay untouched.
        if (algorithm_ == 2) *type = kTypeNone;  // to be stored uncompressed
        freeResults();
        return kCompressionFailed;
    }
    compressed_ = std::move(buffer);
    *type = kTypeLzma;
    *length = compressedLength_;
    return kCompressionOk;
}

int Compressor::getChunk(unsigned int index, unsigned char* out, unsigned int* length) {
    if (compressed_ == nullptr) return kNothingCompressed;
    if (index == 0 || index > chunkOffsets_.size()) return kChunkOutOfRange;
    if (out == nullptr || length == nullptr) return kInvalidArgument;
    unsigned int start = chunkOffsets_[index - 1];
    // A chunk ends where the next begins, and the last ends at the total length. With offsets 0,
    // 30, 55 and a length of 70, chunk 2 is bytes 30 to 55 and chunk 3 is 55 to 70.
    unsigned int end = index < chunkOffsets_.size() ? chunkOffsets_[index] : compressedLength_;
    unsigned int size = end - start;
    if (size > *length) return kInvalidArgument;
    std::memcpy(out, compressed_.get() + start, size);
    *length = size;
    return kCompressionOk;
}

int Compressor::getHeader(unsigned char* out, unsigned int* length) {
    if (header_ == nullptr || out == nullptr || length == nullptr) return kNoHeader;
    if (headerLength_ > *length) return kInvalidArgument;
    std::memcpy(out, header_.get(), headerLength_);
    *length = headerLength_;
    return kCompressionOk;
}

// ---- Decompressor

int Decompressor::setOutput(unsigned char* buffer, unsigned int size) {
    if (buffer == nullptr || size == 0) return kInvalidArgument;
    output_ = buffer;
    outputSize_ = size;
    return kCompressionOk;
}

int Decompressor::decompress(unsigned char const* data, unsigned int size, int type,
                             unsigned char* out, unsigned int* length) {
    if (data == nullptr || size == 0) return kInvalidArgument;
    // Data stored uncompressed (type 0) is not copied through; the caller has to handle it.
    if (type != kTypeLzma) return kUnsupported;
    if (length == nullptr) return kInvalidArgument;
    std::uint64_t unpackSize = 0;
    if (lzma86GetUnpackSize(data, size, &unpackSize) != kLzma86Ok) return kUnsupported;
    if (unpackSize == 0) return kCorruptData;
    // The size from the header is compared with the caller's capacity before anything is decoded,
    // so a small buffer is left unwritten.
    if (out == nullptr || unpackSize > *length) return kInvalidArgument;
    // The decoder takes a size_t, so the length goes through a local. The result fits back into
    // unsigned int because it cannot exceed *length.
    std::size_t capacity = *length;
    int result = lzma86Decode(data, size, out, &capacity);
    if (result == kLzma86OutputFull) return kInvalidArgument;
    if (result != kLzma86Ok) return kCorruptData;
    *length = static_cast<unsigned int>(capacity);
    return kCompressionOk;
}

}  // namespace datacompressionsdk
