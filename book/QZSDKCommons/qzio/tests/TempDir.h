// A private temporary directory for one test, removed afterwards.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "qzio/FileUtils.h"

namespace qztest {

class TempDir {
public:
    TempDir() { qzio::FileSystemUtils::getUniqueTempDirectory(path_); }
    ~TempDir() {
        if (!path_.empty()) qzio::FileSystemUtils::deleteDirectory(path_);
    }
    std::string const& path() const { return path_; }
    std::string file(std::string const& name) const { return path_ + "/" + name; }

    // Writes a file of the given bytes and returns its path.
    std::string write(std::string const& name, std::vector<unsigned char> const& bytes) const {
        std::string full = file(name);
        FILE* f = std::fopen(full.c_str(), "wb");
        if (f != nullptr) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return full;
    }

private:
    std::string path_;
};

// Bytes 0, 1, 2, … (mod 251) of the given length.
inline std::vector<unsigned char> pattern(std::size_t length) {
    std::vector<unsigned char> bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(i % 251);
    return bytes;
}

}  // namespace qztest
