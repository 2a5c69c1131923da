// Whole files read into memory for the decoders.
#pragma once

#include <stdint.h>

#include <vector>

namespace imaging {

struct FileBytes {
    std::vector<unsigned char> data;
};

// False when the file is missing, empty, unreadable or larger than the decoders take.
bool readWholeFile(const char* path, FileBytes& out);

}  // namespace imaging
