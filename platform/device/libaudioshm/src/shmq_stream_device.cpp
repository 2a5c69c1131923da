// Shm::ShmqIOStreamDevice: the byte queue as a stream library's device.
#include "audioshm.h"

namespace Shm {

namespace {
// Adapts a byte queue to int-returning read and write calls in which -1 covers both failure and
// end of stream, so a caller cannot tell a hang-up from an error.
constexpr unsigned kStreamReadMin = 400;
}

ShmqIOStreamDevice::ShmqIOStreamDevice(const ParamsHack& params)
    : queue_(params.queue), timeoutMs_(params.timeoutMs) {}

ShmqIOStreamDevice::ShmqIOStreamDevice(CircQueue* queue) : queue_(queue), timeoutMs_(-1) {}

int ShmqIOStreamDevice::read(char* data, int length) {
    if (length <= 0) return -1;
    int got = ShmQRead(queue_, data, kStreamReadMin, static_cast<unsigned>(length));
    return got <= 0 ? -1 : got;
}

int ShmqIOStreamDevice::write(const char* data, int length) {
    if (length < 0) return -1;
    // A timeout of 0 only looks: with 400 bytes free, a 600-byte write returns -1 and queues
    // nothing.
    int space = ShmQWaitForAvailWrite(queue_, static_cast<unsigned>(length), timeoutMs_);
    if (space < length) return -1;
    return ShmQWrite(queue_, data, static_cast<unsigned>(length));
}

}  // namespace Shm
