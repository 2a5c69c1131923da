// Compression of caller buffers into Lzma86 chunks, and their decompression.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace datacompressionsdk {

// Result codes.
constexpr int kCompressionOk = 0;
constexpr int kCompressionFailed = 2;      // failed, or did not shrink the data
constexpr int kUnsupported = 3;            // algorithm or header
constexpr int kNoHeader = 4;               // no header, or an unknown type name
constexpr int kNoInput = 5;
constexpr int kInvalidArgument = 6;        // includes a caller buffer that is too small
constexpr int kCorruptData = 7;            // empty or corrupt data
constexpr int kChunkOutOfRange = 8;
constexpr int kNothingCompressed = 9;

// Compression types of stored payloads: 0 "NONE", 1 "LZMA", 2 "C2", 3 "AUTO".
constexpr int kTypeNone = 0;
constexpr int kTypeLzma = 1;
constexpr int kTypeC2 = 2;
constexpr int kTypeAuto = 3;

int getCompressionTypeName(int index, std::string& out);
int getCompressionType(std::string const& name, int& out);

class ICompressor {
public:
    // Keeps the caller's data (which must outlive the compression) and resets the chunk
    // size and the algorithm; 6 for no data or size 0.
    virtual int setInput(unsigned char const* data, unsigned int size) = 0;
    // 0: the whole input as one chunk.
    virtual int setChunkSize(unsigned int size) = 0;
    // 1 always compresses; 2 (the default) keeps the result only when it is smaller.
    virtual int setAlgorithm(int algorithm) = 0;
    // Copies chunk index (from 1) into out; *length holds out's capacity on entry and the
    // chunk's length on success.
    virtual int getChunk(unsigned int index, unsigned char* out, unsigned int* length) = 0;
    virtual int getHeader(unsigned char* out, unsigned int* length) = 0;
    virtual int compress(int* type, unsigned int* length) = 0;
    virtual ~ICompressor() = default;
};

class IDecompressor {
public:
    virtual int setOutput(unsigned char* buffer, unsigned int size) = 0;
    // Restores an Lzma86 block of type 1 into out; *length holds out's capacity on entry
    // and the unpacked size on success.
    virtual int decompress(unsigned char const* data, unsigned int size, int type,
                           unsigned char* out, unsigned int* length) = 0;
    virtual ~IDecompressor() = default;
};

class Compressor : public ICompressor {
public:
    int setInput(unsigned char const* data, unsigned int size) override;
    int setChunkSize(unsigned int size) override;
    int setAlgorithm(int algorithm) override;
    int getChunk(unsigned int index, unsigned char* out, unsigned int* length) override;
    int getHeader(unsigned char* out, unsigned int* length) override;
    int compress(int* type, unsigned int* length) override;

    std::size_t chunkCount() const { return chunkOffsets_.size(); }

private:
    void freeResults();
    bool compressInChunks(unsigned char* buffer, unsigned int capacity);

    unsigned char const* input_ = nullptr;
    unsigned int inputSize_ = 0;
    unsigned int chunkSize_ = 0;
    std::vector<unsigned int> chunkOffsets_;
    std::unique_ptr<unsigned char[]> compressed_;
    unsigned int compressedLength_ = 0;
    std::unique_ptr<unsigned char[]> header_;
    unsigned int headerLength_ = 0;
    int algorithm_ = 2;
};

class Decompressor : public IDecompressor {
public:
    int setOutput(unsigned char* buffer, unsigned int size) override;
    int decompress(unsigned char const* data, unsigned int size, int type, unsigned char* out,
                   unsigned int* length) override;

private:
    unsigned char* output_ = nullptr;
    unsigned int outputSize_ = 0;
};

int createCompressor(std::shared_ptr<ICompressor>& out);
int createDecompressor(std::shared_ptr<IDecompressor>& out);

}  // namespace datacompressionsdk
