// Reads a picture file whole.
#include "read_file.h"

#include <stdio.h>
#include <sys/stat.h>

namespace imaging {

namespace {
// Loads a file of at most 256 MiB into memory, sizing the buffer from stat and then shrinking it
// to what fread delivered. A short read therefore still succeeds; reading nothing is a failure.
constexpr off_t kMaxPictureFileBytes = off_t{256} << 20;
}

bool readWholeFile(const char* path, FileBytes& out) {
    struct stat st {};
    if (stat(path, &st) != 0 || st.st_size <= 0 || st.st_size > kMaxPictureFileBytes) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    out.data.resize(static_cast<size_t>(st.st_size));
    size_t got = fread(out.data.data(), 1, out.data.size(), f);
    fclose(f);
    if (got == 0) return false;
    out.data.resize(got);
    return true;
}

}  // namespace imaging
