// Runs the JPEG XR helper program for one request: starts it from the renderer library's
// folder, sends the image file, reads the answer, and ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qz/images/JxrHelperProtocol.h"
#include "qz/images/StreamTypes.h"

namespace qz::jxrhelper {

struct Answer {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    // For a decode: height rows of width × channels bytes, packed.
    std::unique_ptr<uint8_t[]> pixels;
};

// Asks the helper about the whole stream; `pixels`, the image's size as far as known, sets the
// time the helper gets. False when the stream is too large, or the helper cannot be started,
// refuses the image, dies or runs out of time.
bool ask(const qzio::__ISimpleIStream& stream, Op op, uint64_t pixels, Answer& answer);

// The helper program's path: beside the file that holds this code; empty when unknown.
const std::string& programPath();

}  // namespace qz::jxrhelper
