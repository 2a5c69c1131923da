// An in-memory stream for feeding the decoders in tests and fuzzers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "qz/images/StreamTypes.h"

namespace qztest {

// Serves a byte vector it owns as a readable, seekable stream. Reads and seeks are const in the
// interface yet move one shared position, so two readers of the same stream would disturb each
// other.
class MemoryStream : public qzio::__ISimpleIStream {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    unsigned int readBytes(unsigned char* buffer, unsigned int count) const override {
        if (buffer == nullptr || m_pos >= m_bytes.size()) return 0;
        // Near the end a read is short: with 3 bytes left, a request for 8 returns 3.
        const size_t n = std::min<size_t>(count, m_bytes.size() - m_pos);
        std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<unsigned>(n);
    }
    bool isValid() const override { return true; }
    bool seekAbsolute(unsigned long long position) const override {
        // The position just past the last byte is allowed; the next read there returns 0.
        if (position > m_bytes.size()) return false;
        m_pos = position;
        return true;
    }
    unsigned long long position() const override { return m_pos; }
    unsigned long long dataLength() const override { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    mutable unsigned long long m_pos = 0;
};

inline std::shared_ptr<qzio::__ISimpleIStream> streamOf(std::vector<uint8_t> bytes) {
    return std::make_shared<MemoryStream>(std::move(bytes));
}

}  // namespace qztest
