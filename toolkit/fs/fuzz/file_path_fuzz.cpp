// Path strings from anywhere: parsing, joining and normalising must never crash, and the
// parts must keep their shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fs/FilePath.h"

namespace {

// Feeds arbitrary bytes through path parsing, normalising, joining and assignment, and aborts when
// a relation between the results fails, which the fuzzer reports as a crash. The input is cut at
// its first zero byte into a base path and a path to join onto it.
void check(bool condition) {
    if (!condition) std::abort();
}

bool endsWithSlash(const std::string& s) {
    return !s.empty() && s.back() == '/';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto split = text.find('\0');
    // Without a zero byte split is npos, so the whole input becomes the base and the second path
    // is empty.
    const std::string first = text.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : text.substr(split + 1);

    const pndk::fs::FilePath path(first);
    const std::string& directory = path.DirectoryPath();
    const std::string& name = path.FileName();
    check(directory.empty() || endsWithSlash(directory));
    check(path.FullPath().find("//") == std::string::npos);
    check(path.FileBaseName() + path.Extension() == name);
    check(path.DriveLetter().empty());
    check(path.IsAbsolute() != path.IsRelative());

    const std::string resolved = path.Resolved();
    check(!resolved.empty());
    // Normalising must not change the kind of path: "a/..//b" has to stay relative.
    check(path.IsAbsolute() == pndk::fs::FilePath(resolved).IsAbsolute());

    const pndk::fs::FilePath joined = path.Resolve(second);
    if (pndk::fs::FilePath(second).IsAbsolute()) check(joined.Path() == second);
    pndk::fs::FilePath assigned;
    // Assigning to an existing object goes through operator=, which takes only the text, so the
    // full path compared next is parsed afresh.
    assigned = joined;
    check(assigned.FullPath() == joined.FullPath());
    return 0;
}
