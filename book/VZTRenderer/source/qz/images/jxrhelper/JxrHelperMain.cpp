// The JPEG XR helper program: decodes one image with jxrlib for the renderer's JPEG XR decoder,
// which starts it. jxrlib can crash, assert or leak on corrupt data; here that ends only this
// process, and the decoder sees a failed decode.
#include <errno.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "qz/images/JxrHelperProtocol.h"

// Last: jxrlib's headers define min and max as macros.
#include <JXRGlue.h>

namespace {

namespace proto = qz::jxrhelper;

// ---- The channel ----

bool receiveAll(void* out, size_t size) {
    auto* at = static_cast<unsigned char*>(out);
    while (size > 0) {
        const ssize_t n = read(proto::kChannelFd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool sendAll(const void* data, size_t size) {
    const auto* at = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = send(proto::kChannelFd, at, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void answer(const proto::JxrReply& reply, const std::vector<uint8_t>& pixels = {}) {
    const bool sent = sendAll(&reply, sizeof reply) && sendAll(pixels.data(), pixels.size());
    // Whatever jxrlib left allocated goes with the process: no exit handlers run.
    _exit(sent ? 0 : 1);
}

[[noreturn]] void refuse() {
    answer(proto::JxrReply{});
}

// ---- The image file in memory, read by the codec through its stream callbacks ----

struct MemoryFile {
    WMPStream ws{};
    const std::vector<uint8_t>* bytes = nullptr;
    size_t position = 0;
};

MemoryFile& fileOf(WMPStream* me) {
    return *reinterpret_cast<MemoryFile*>(me);
}

// A read past the end hands out what is there and fails: the codec reads ahead at the end of
// the data and uses those bytes.
ERR readFile(WMPStream* me, void* pv, size_t cb) {
    MemoryFile& f = fileOf(me);
    const size_t left = f.bytes->size() - f.position;
    const size_t n = cb < left ? cb : left;
    std::memcpy(pv, f.bytes->data() + f.position, n);
    f.position += n;
    return n == cb ? WMP_errSuccess : WMP_errFileIO;
}

ERR refuseWrite(WMPStream*, const void*, size_t) {
    return WMP_errFileIO;
}

ERR seekFile(WMPStream* me, size_t position) {
    MemoryFile& f = fileOf(me);
    if (position > f.bytes->size()) return WMP_errFileIO;
    f.position = position;
    return WMP_errSuccess;
}

ERR tellFile(WMPStream* me, size_t* position) {
    *position = fileOf(me).position;
    return WMP_errSuccess;
}

Bool fileAtEnd(WMPStream* me) {
    return fileOf(me).position >= fileOf(me).bytes->size();
}

ERR keepFileOpen(WMPStream**) {
    return WMP_errSuccess;
}

void openFile(MemoryFile& file, const std::vector<uint8_t>& bytes) {
    static_assert(offsetof(MemoryFile, ws) == 0);
    file.bytes = &bytes;
    file.ws.state.pvObj = &file;
    file.ws.fMem = FALSE;
    file.ws.Close = keepFileOpen;
    file.ws.EOS = fileAtEnd;
    file.ws.Read = readFile;
    file.ws.Write = refuseWrite;
    file.ws.SetPos = seekFile;
    file.ws.GetPos = tellFile;
}

// ---- The image ----

enum class Layout { kGray, kRgb, kBgr };

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    Layout layout = Layout::kGray;
    uint32_t channels() const { return layout == Layout::kGray ? 1 : 3; }
};

// The codec reads ahead and takes a failed read past the end for the end of the data, so a
// cut file would decode as garbage: the image's byte range must lie inside the file.
bool dataInsideFile(const PKImageDecode* decoder, uint64_t fileSize) {
    const WmpDEMisc& misc = decoder->WMP.wmiDEMisc;
    const auto inside = [fileSize](uint64_t offset, uint64_t length) {
        return offset <= fileSize && length <= fileSize - offset;
    };
    if (misc.uImageByteCount == 0 || !inside(misc.uImageOffset, misc.uImageByteCount)) return false;
    return inside(misc.uAlphaOffset, misc.uAlphaByteCount);
}

bool readHeader(PKImageDecode* decoder, uint64_t fileSize, Header& header) {
    if (!dataInsideFile(decoder, fileSize)) return false;
    PKPixelFormatGUID format;
    I32 width = 0, height = 0;
    if (Failed(decoder->GetPixelFormat(decoder, &format))) return false;
    if (Failed(decoder->GetSize(decoder, &width, &height))) return false;
    if (IsEqualGUID(format, GUID_PKPixelFormat8bppGray)) {
        header.layout = Layout::kGray;
    } else if (IsEqualGUID(format, GUID_PKPixelFormat24bppRGB)) {
        header.layout = Layout::kRgb;
    } else if (IsEqualGUID(format, GUID_PKPixelFormat24bppBGR)) {
        header.layout = Layout::kBgr;
    } else {
        return false;
    }
    if (width <= 0 || height <= 0) return false;
    const uint64_t w = static_cast<uint64_t>(width), h = static_cast<uint64_t>(height);
    if (w * h > proto::kMaxPixels) return false;
    header.width = static_cast<uint32_t>(w);
    header.height = static_cast<uint32_t>(h);
    return true;
}

// Decodes the whole image into packed rows of grey or red, green and blue bytes.
bool decodePixels(PKImageDecode* decoder, const Header& h, std::vector<uint8_t>& out) {
    // The codec writes whole macroblocks: its buffer is padded to 16 pixels both ways.
    const size_t channels = h.channels();
    const size_t paddedWidth = (static_cast<size_t>(h.width) + 15) & ~size_t{15};
    const size_t paddedHeight = (static_cast<size_t>(h.height) + 15) & ~size_t{15};
    const size_t codecStride = paddedWidth * channels;
    std::vector<uint8_t> codec(paddedHeight * codecStride);
    const PKRect rect{0, 0, static_cast<I32>(h.width), static_cast<I32>(h.height)};
    if (Failed(decoder->Copy(decoder, &rect, codec.data(), static_cast<U32>(codecStride)))) {
        return false;
    }
    const size_t rowBytes = h.width * channels;
    out.resize(rowBytes * h.height);
    for (uint32_t y = 0; y < h.height; ++y) {
        const uint8_t* s = codec.data() + y * codecStride;
        uint8_t* d = out.data() + y * rowBytes;
        std::memcpy(d, s, rowBytes);
        if (h.layout != Layout::kBgr) continue;
        for (uint32_t x = 0; x < h.width; ++x, d += 3) std::swap(d[0], d[2]);
    }
    return true;
}

void run() {
    proto::JxrRequest request;
    if (!receiveAll(&request, sizeof request) || request.magic != proto::kMagic) refuse();
    if (request.op != proto::Op::kHeader && request.op != proto::Op::kDecode) refuse();
    if (request.codedSize == 0 || request.codedSize > proto::kMaxCodedBytes) refuse();
    std::vector<uint8_t> bytes(static_cast<size_t>(request.codedSize));
    if (!receiveAll(bytes.data(), bytes.size())) refuse();

    MemoryFile file;
    openFile(file, bytes);
    PKImageDecode* decoder = nullptr;
    if (Failed(PKImageDecode_Create_WMP(&decoder))) refuse();
    Header header;
    if (Failed(decoder->Initialize(decoder, &file.ws)) ||
        !readHeader(decoder, bytes.size(), header)) {
        refuse();
    }
    proto::JxrReply reply;
    reply.status = proto::Status::kOk;
    reply.width = header.width;
    reply.height = header.height;
    reply.channels = header.channels();
    if (request.op == proto::Op::kHeader) answer(reply);
    std::vector<uint8_t> pixels;
    if (!decodePixels(decoder, header, pixels)) refuse();
    answer(reply, pixels);
}

}  // namespace

// In the sanitizer builds a crash inside jxrlib ends the helper at once, as it does elsewhere:
// the decoder only needs to see that it died. Faults in our own code are still reported.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}

int main() {
    // A crash leaves no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    try {
        run();
    } catch (const std::bad_alloc&) {
        refuse();
    }
    return 1;
}
