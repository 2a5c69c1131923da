// Names from books: joined under a root they must never leave, and taken apart and
// rebuilt in fixed path buffers without overrunning them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzio/FileUtils.h"

using qzio::FileSystemUtils;
using qzio::FilenameUtils;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > 8192) return 0;
    std::string name(reinterpret_cast<char const*>(data), size);
    boost::filesystem::path out;
    if (FilenameUtils::joinUnderRoot(out, "/root", name) == 0) {
        std::string joined = out.string();
        if (joined.compare(0, 6, "/root/") != 0) std::abort();
        for (auto const& part : out) {
            if (part == "..") std::abort();
        }
    }
    std::string text(name.c_str());  // up to the first zero byte
    std::vector<char> directory(2049), file(2048), complete(2048);
    FileSystemUtils::splitCompletePath(directory.data(), file.data(), text.c_str());
    directory.back() = '\0';
    if (std::strlen(file.data()) >= 2048) std::abort();
    FileSystemUtils::makeCompleteFileName(complete.data(), directory.data(), file.data());
    FileSystemUtils::makeCompleteFileName(complete.data(), text.c_str(), text.c_str());
    return 0;
}
