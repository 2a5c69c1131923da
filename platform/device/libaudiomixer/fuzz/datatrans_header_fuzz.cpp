// Arbitrary bytes as a stream queue object: opening must refuse every header it cannot trust, and
// the block operations on what opens must stay inside the mapping. The fuzzer gives the object
// working mutexes and conditions; every other byte is the input's.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mixer/datatrans.h"

namespace {

const std::string& datatransFuzzName() {
    // The process id keeps fuzzers running in parallel off each other's object.
    static const std::string name = "/qz_datatrans_fuzz_" + std::to_string(getpid());
    return name;
}

// Writes working mutexes and conditions over the input's bytes. The object must be at least as
// large as StreamQueue, because touching mapped pages beyond its end would raise SIGBUS.
void datatransFuzzSync(int fd) {
    void* map =
        mmap(nullptr, sizeof(mixer::StreamQueue), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return;
    auto* q = static_cast<mixer::StreamQueue*>(map);
    pthread_mutexattr_t ma;
    pthread_mutexattr_init(&ma);
    pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&q->dataMutex, &ma);
    pthread_mutex_init(&q->cmdMutex, &ma);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
    pthread_cond_init(&q->dataAvail, &ca);
    pthread_cond_init(&q->spaceAvail, &ca);
    pthread_cond_init(&q->cmdExecuted, &ca);
    munmap(map, sizeof(mixer::StreamQueue));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 17) return 0;
    // Removes an object left by a run that died, which would make O_EXCL fail.
    shm_unlink(datatransFuzzName().c_str());
    int fd = shm_open(datatransFuzzName().c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return 0;
    bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    // Shorter inputs reach Init as they are, without a full header.
    if (written && size >= sizeof(mixer::StreamQueue)) datatransFuzzSync(fd);
    close(fd);
    {
        // The inner scope destroys the queue before the object's name is unlinked.
        mixer::DataTrans queue;
        if (written && queue.Init(datatransFuzzName().c_str()) == 0) {
            int error = 0;
            unsigned length = 0;
            char* id = nullptr;
            // The timeout is 0 because no other process will ever fill or drain this queue.
            if (char* block = queue.GetReadBuff(error, length, 0, &id)) {
                // Reading the last byte tests the far end of the reported length; volatile keeps
                // the read from being optimised away.
                volatile char last = length ? block[length - 1] : 0;
                (void)last;
                queue.ReleaseReadBuff();
            }
            std::free(id);
            if (char* block = queue.GetWriteBuff(error, 0)) {
                // Filling the whole user block makes a size that runs past the mapping show up as
                // a fault.
                std::memset(block, 0x5a, static_cast<size_t>(queue.GetUserBlkSize()));
                char tag[] = "fuzz";
                queue.CommitWriteBuff(static_cast<unsigned>(queue.GetUserBlkSize()), tag);
            }
            queue.Flush();
        }
    }
    shm_unlink(datatransFuzzName().c_str());
    return 0;
}
