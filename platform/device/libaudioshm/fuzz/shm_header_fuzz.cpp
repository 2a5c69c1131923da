// Arbitrary bytes as a message buffer and as a byte queue object: opening must refuse every
// header it cannot trust, and what opens must only be read inside its mapping.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audioshm.h"

namespace {

const std::string& fuzzShmName() {
    static const std::string name = "/qz_shm_header_fuzz_" + std::to_string(getpid());
    return name;
}

bool fuzzPlace(const uint8_t* data, size_t size) {
    shm_unlink(fuzzShmName().c_str());
    int fd = shm_open(fuzzShmName().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16 || !fuzzPlace(data, size)) return 0;
    if (ShmbufHandle* h = ShmbufOpen(fuzzShmName().c_str(), SHMBUF_READER)) {
        std::vector<char> out(size_t{h->msg_size} * 4 + 1);
        ShmbufReadStart(h, size > 0 ? data[0] : 0);
        ShmbufDataAvail(h);
        ShmbufRead(h, out.data(), 4);
        ShmbufClose(h);
    }
    if (CircQueue* q = ShmQOpen(fuzzShmName().c_str())) {
        ShmQDataAvail(q);
        ShmQSpaceAvail(q);
        ShmQCapacity(q);
        ShmQClose(q);
    }
    shm_unlink(fuzzShmName().c_str());
    return 0;
}
