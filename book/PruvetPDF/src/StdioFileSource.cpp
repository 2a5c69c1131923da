// A PDF data source over a file on disk.
#include <stdexcept>

#include "PdfDataSource.h"

namespace PruvetPDF {

// Serves byte ranges of a file held open for the object's lifetime, with the size measured once at
// construction.
StdioFileSource::StdioFileSource(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {
    if (!file_) throw std::runtime_error("Could not open " + path + " for reading");
    long end = -1;
    if (std::fseek(file_, 0, SEEK_END) == 0) end = std::ftell(file_);
    if (end < 0 || end > 0x7fffffffL) {
        // The destructor does not run when a constructor throws, so the file is closed here.
        std::fclose(file_);
        throw std::runtime_error("Could not seek to end of " + path + " to determine size");
    }
    size_ = static_cast<int>(end);
}

StdioFileSource::~StdioFileSource() {
    std::fclose(file_);
}

int StdioFileSource::read(int offset, unsigned char* buffer, int length) {
    // Seeking comes before the length check, so a bad offset throws even for an empty read.
    if (std::fseek(file_, offset, SEEK_SET) != 0) {
        throw std::runtime_error("Could not seek to offset " + std::to_string(offset));
    }
    if (length <= 0) return 0;
    return static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), file_));
}

}  // namespace PruvetPDF
