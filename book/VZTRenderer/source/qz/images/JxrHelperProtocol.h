// What the JPEG XR decoder and its helper process say to each other over their socket.
//
// The decoder sends one request (a JxrRequest and then `codedSize` bytes of the image file),
// the helper answers with one JxrReply and, for a decode, the pixels: `height` rows of `width`
// pixels of `channels` bytes each (grey, or red, green and blue), packed; then it exits.
#pragma once

#include <cstdint>

namespace qz::jxrhelper {

// The helper program, installed in the folder of the renderer library.
constexpr const char* kProgramName = "bookrender-jxrdecode";
// The socket's descriptor in the helper.
constexpr int kChannelFd = 3;

constexpr uint32_t kMagic = 0x3152584A;  // "JXR1"
// Largest image file the helper takes; checked on both sides before anything is allocated.
constexpr uint64_t kMaxCodedBytes = uint64_t{256} << 20;
// Largest image the helper decodes (the decoders' kMaxSourcePixels).
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

enum class Op : uint32_t { kHeader = 1, kDecode = 2 };

struct JxrRequest {
    uint32_t magic = kMagic;
    Op op = Op::kHeader;
    uint64_t codedSize = 0;
};

enum class Status : uint32_t { kOk = 0, kRefused = 1 };

struct JxrReply {
    uint32_t magic = kMagic;
    Status status = Status::kRefused;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;  // 1 grey, 3 colour
    uint32_t reserved = 0;
};

}  // namespace qz::jxrhelper
