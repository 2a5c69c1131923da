// Reading a book's PDF resource for the PDF engine.
#include "qz/pdf/PDFStreamSource.h"

#include <climits>
#include <stdexcept>

namespace qz {

// Gives the PDF engine random access to a stream through int offsets and sizes. getSize() throws
// for a length above INT_MAX instead of narrowing it, and read() checks the range and seeks before
// each read, so it doesn't depend on where the last one ended.
int PDFStreamSource::getSize() {
    unsigned long long length = stream_->dataLength();
    if (length > static_cast<unsigned long long>(INT_MAX)) {
        throw std::runtime_error("PDF resource of " + std::to_string(length) +
                                 " bytes is too large");
    }
    return static_cast<int>(length);
}

int PDFStreamSource::read(int offset, unsigned char* buffer, int length) {
    if (offset < 0 || length <= 0) return 0;
    if (static_cast<unsigned long long>(offset) >= stream_->dataLength()) return 0;
    if (!stream_->seekAbsolute(static_cast<unsigned long long>(offset))) return 0;
    return static_cast<int>(stream_->readBytes(buffer, static_cast<unsigned>(length)));
}

}  // namespace qz
