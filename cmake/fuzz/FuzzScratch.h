// A folder of its own for the files a fuzz harness writes: made under the system's temporary
// folder on first use and removed, with everything in it, when the process ends. Harnesses
// also remove each input's files once the input is done, so that a run cut short leaves at
// most the files of the input it was on.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

namespace fuzzscratch {

class Folder {
  public:
    Folder() {
        std::error_code error;
        std::filesystem::path tmp = std::filesystem::temp_directory_path(error);
        if (error) tmp = "/tmp";
        std::string pattern = (tmp / "qzfuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~Folder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(Folder const&) = delete;
    Folder& operator=(Folder const&) = delete;

    // Empty when the folder could not be made.
    std::string const& path() const { return path_; }

  private:
    std::string path_;
};

// The process's folder; call it before making statics that use its files, so that it is
// removed after them.
inline std::string const& folder() {
    static Folder const made;
    return made.path();
}

// The path of a file of the folder; empty when there is no folder.
inline std::string file(std::string const& name) {
    return folder().empty() ? std::string() : folder() + "/" + name;
}

// Replaces the file with `prefix` followed by the bytes: true when all were written.
inline bool write(std::string const& path, void const* data, std::size_t size,
                  std::string const& prefix = {}) {
    if (path.empty()) return false;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    bool written = std::fwrite(prefix.data(), 1, prefix.size(), out) == prefix.size() &&
                   (size == 0 || std::fwrite(data, 1, size, out) == size);
    return std::fclose(out) == 0 && written;
}

// Removes what an input left in the folder: its files and whatever a library put beside
// them (journals, logs), except the entries named in `keep`.
inline void clearInput(std::initializer_list<char const*> keep = {}) {
    if (folder().empty()) return;
    std::vector<std::filesystem::path> left;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder(), error), end; !error && it != end;
         it.increment(error)) {
        std::string const name = it->path().filename().string();
        bool kept = false;
        for (char const* each : keep) kept = kept || name == each;
        if (!kept) left.push_back(it->path());
    }
    for (auto const& path : left) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

}  // namespace fuzzscratch
