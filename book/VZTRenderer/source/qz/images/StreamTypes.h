// The book SDK's seekable input stream, and the image format ids of the book format's symbol
// table as the image decoders use them.
#pragma once

#include "qzio/SimpleStreams.h"

namespace qzsdk {

// Symbol ids of the image format names in the book format's shared symbol table.
enum eImageFileFormat : int {
    kImageFormatPng = 284,
    kImageFormatJpg = 285,
    kImageFormatGif = 286,
    kImageFormatJxr = 548,
    kImageFormatBpg = 612,
};

}  // namespace qzsdk
