// The folder of a test source file, found from the test program when the compiler names the
// file relative to the build folder: golden files are kept beside the tests.
#pragma once

#include <filesystem>
#include <system_error>

namespace qz::testing {

// The folder of file (a test's __FILE__): the build folder that the compiler named it from is
// one of the folders above the test program.
inline std::filesystem::path sourceFolderOf(const char* file) {
    namespace fs = std::filesystem;
    const fs::path path(file);
    if (path.is_absolute()) return path.parent_path();
    std::error_code error;
    for (fs::path dir = fs::read_symlink("/proc/self/exe", error).parent_path();
         !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
        if (fs::exists(dir / path)) return fs::weakly_canonical(dir / path).parent_path();
    }
    return path.parent_path();
}

}  // namespace qz::testing
