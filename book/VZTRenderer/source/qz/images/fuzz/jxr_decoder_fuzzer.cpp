// Reads arbitrary bytes as a JPEG XR image: the directory checks, the helper process and its
// answers, and the whole decode. The first byte picks the decode mode and scale.
//
// jxrlib runs in the decoder's helper process, so this process sees a crash there only as a
// failed decode; JxrHelperCrashes.h says when such a crash is a finding. A crash or leak in
// this process is ours, as usual.
//
// How a death is seen: SIGCHLD carries the child's end. It is blocked before libFuzzer starts
// its threads and unblocked in the fuzzing thread only, so it is handled there while the
// decoder reaps the helper, before the decode returns.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/MemoryStream.h"
#include "JxrHelperCrashes.h"
#include "qz/images/ImageDecoder.h"

namespace {

constexpr uint64_t kMaxFuzzPixels = 1u << 20;

// The signal that ended the last helper that died by one (0: none).
volatile sig_atomic_t helperSignal = 0;

void onChildEnd(int, siginfo_t* info, void*) {
    if (info->si_code == CLD_KILLED || info->si_code == CLD_DUMPED) helperSignal = info->si_status;
}

void blockChildSignal(int how) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    pthread_sigmask(how, &set, nullptr);
}

// Installs the handler and lets only the calling thread take SIGCHLD.
void watchHelpers() {
    struct sigaction action {};
    action.sa_sigaction = onChildEnd;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCHLD, &action, nullptr);
    blockChildSignal(SIG_UNBLOCK);
}

void reportHelperDeath(const uint8_t* data, size_t size) {
    const int signal = helperSignal;
    if (signal == 0) return;
    helperSignal = 0;
    jxrfuzz::HelperCrashes::instance().died(data, size, signal);
}

}  // namespace

// Runs before libFuzzer starts any thread: those threads keep SIGCHLD blocked.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    blockChildSignal(SIG_BLOCK);
    jxrfuzz::HelperCrashes::instance().readCommandLine(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool watching = (watchHelpers(), true);
    (void)watching;
    if (size < 1) return 0;
    static const float kScales[8] = {1.0f, 0.5f, 0.3f, 0.25f, 0.125f, 0.1f, 0.75f, 1.5f};
    const int mode = (data[0] & 1) ? qz::DecodeRgba : qz::DecodeGray;
    const float scale = kScales[(data[0] >> 1) & 7];
    const int alignment = 1 << ((data[0] >> 4) & 3);
    auto stream = qztest::streamOf(std::vector<uint8_t>(data + 1, data + size));
    auto decoder = qz::createImageDecoder(stream, qzsdk::kImageFormatJxr);
    reportHelperDeath(data, size);
    if (!decoder) return 0;
    if (uint64_t(decoder->width()) * decoder->height() > kMaxFuzzPixels) return 0;
    qz::DecodedImage image;
    const bool decoded = decoder->decode(image, mode, alignment, scale);
    reportHelperDeath(data, size);
    if (decoded) {
        uint8_t sum = 0;
        for (size_t i = 0; i < size_t(image.height) * image.stride; ++i) sum ^= image.pixels[i];
        asm volatile("" : : "r"(sum));
        std::free(image.pixels);
    }
    return 0;
}
