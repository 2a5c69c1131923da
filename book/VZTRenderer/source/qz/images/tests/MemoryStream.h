// An in-memory stream for feeding the decoders in tests and fuzzers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "qz/images/StreamTypes.h"

namespace qztest {

class MemoryStream : public qzio::__ISimpleIStream {
public:
    explicit MemoryStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    unsigned readBytes(uint8_t* buffer, unsigned count) const override {
        if (buffer == nullptr || m_pos >= m_bytes.size()) return 0;
        const size_t n = std::min<size_t>(count, m_bytes.size() - m_pos);
        std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return static_cast<unsigned>(n);
    }
    bool isValid() const override { return true; }
    bool seekAbsolute(uint64_t position) const override {
        if (position > m_bytes.size()) return false;
        m_pos = position;
        return true;
    }
    uint64_t position() const override { return m_pos; }
    uint64_t dataLength() const override { return m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    mutable uint64_t m_pos = 0;
};

inline std::shared_ptr<qzio::__ISimpleIStream> streamOf(std::vector<uint8_t> bytes) {
    return std::make_shared<MemoryStream>(std::move(bytes));
}

}  // namespace qztest
