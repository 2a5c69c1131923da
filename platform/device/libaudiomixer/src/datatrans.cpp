// The stream queue's object: creation, opening, header checks and closing.
#include <audioshm_access.h>
#include <errno.h>
#include <fcntl.h>
#include <mono_clock.h>
#include <plog.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "mixer/datatrans.h"

namespace mixer {

namespace {

constexpr uint64_t kMaxBlocksBytes = 0x3FFFFFFE;
constexpr uint32_t kMaxBlk = 65536;

struct DataTransSync {
    StreamQueue* q;
    const char* name;
    int created = 0;  // how many of the five objects exist
};

bool dataTransFail(const char* reason, const char* name, int rc) {
    plog_error("Mixer_DataTrans:InitFailed:reason=%s,name=%s,error=%d:", reason, name, rc);
    return false;
}

bool dataTransInitSync(DataTransSync& s) {
    pthread_mutexattr_t ma;
    pthread_condattr_t ca;
    int rc;
    if ((rc = pthread_mutexattr_init(&ma)) != 0)
        return dataTransFail("mutexAttrInitFailed", s.name, rc);
    if ((rc = pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED)) != 0)
        return dataTransFail("mutexAttrSetSharedFailed", s.name, rc);
    if ((rc = pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_RECURSIVE)) != 0)
        return dataTransFail("mutexAttrSetTypeFailed", s.name, rc);
    if ((rc = pthread_mutex_init(&s.q->dataMutex, &ma)) != 0)
        return dataTransFail("mutexInitFailed", s.name, rc);
    s.created = 1;
    if ((rc = pthread_mutex_init(&s.q->cmdMutex, &ma)) != 0)
        return dataTransFail("cmdMutexInitFailed", s.name, rc);
    s.created = 2;
    if ((rc = pthread_condattr_init(&ca)) != 0)
        return dataTransFail("condAttrInitFailed", s.name, rc);
    if ((rc = pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED)) != 0)
        return dataTransFail("condAttrSetSharedFailed", s.name, rc);
    if ((rc = monoclock::useMonotonic(&ca)) != 0)
        return dataTransFail("condAttrSetClockFailed", s.name, rc);
    if ((rc = pthread_cond_init(&s.q->dataAvail, &ca)) != 0)
        return dataTransFail("condDataAvailInitFailed", s.name, rc);
    s.created = 3;
    if ((rc = pthread_cond_init(&s.q->spaceAvail, &ca)) != 0)
        return dataTransFail("condSpaceAvailInitFailed", s.name, rc);
    s.created = 4;
    if ((rc = pthread_cond_init(&s.q->cmdExecuted, &ca)) != 0)
        return dataTransFail("cmdExecutedCondInitFailed", s.name, rc);
    s.created = 5;
    return true;
}

void dataTransDestroySync(const DataTransSync& s) {
    if (s.created > 0) pthread_mutex_destroy(&s.q->dataMutex);
    if (s.created > 1) pthread_mutex_destroy(&s.q->cmdMutex);
    if (s.created > 2) pthread_cond_destroy(&s.q->dataAvail);
    if (s.created > 3) pthread_cond_destroy(&s.q->spaceAvail);
    if (s.created > 4) pthread_cond_destroy(&s.q->cmdExecuted);
}

}  // namespace

bool StreamQueueHeaderValid(const StreamQueue& h, uint64_t objectSize) {
    uint64_t blocks = uint64_t{h.numBlk} * h.blkSize;
    return h.totalSize >= sizeof(StreamQueue) && h.totalSize <= objectSize && h.numBlk >= 1 &&
           h.numBlk < kMaxBlk && h.blkSize < kMaxBlk && h.userBlkSize % 8 == 0 &&
           uint64_t{h.userBlkSize} + sizeof(BlockTail) == h.blkSize &&
           sizeof(StreamQueue) + blocks == h.totalSize && h.writeIdx < h.numBlk &&
           h.readIdx < h.numBlk && h.freeBlks <= h.numBlk && h.readyBlks <= h.numBlk;
}

DataTrans::DataTrans() : shm_(nullptr) {}

DataTrans::~DataTrans() {
    DeInit();
}

int DataTrans::Init(const char* name, unsigned numBlk, unsigned blkSize) {
    if (!name) {
        plog_error("Mixer_DataTrans:InitFailed:reason=nullName,name=(null),error=0:");
        return 2;
    }
    uint64_t user = (uint64_t{blkSize} + 7) / 8 * 8;
    uint64_t block = user + sizeof(BlockTail);
    uint64_t n = uint64_t{numBlk} * block;
    if (n == 0 || n > kMaxBlocksBytes || block >= kMaxBlk || numBlk >= kMaxBlk) {
        plog_error("Mixer_DataTrans:InitFailed:reason=invalidSize,name=%s,error=0:", name);
        return 2;
    }
    if (shm_) DeInit();
    int fd = audioshm_create(name, O_TRUNC);
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST)
            plog_error("Mixer_DataTrans:InitFailed:reason=shmAlreadyExists,name=%s,error=EEXIST:",
                       name);
        else
            plog_error("Mixer_DataTrans:InitFailed:reason=shmOpenFailed,name=%s,error=%d:", name,
                       err);
        return err;
    }
    uint64_t total = n + sizeof(StreamQueue);
    void* map = MAP_FAILED;
    DataTransSync sync{nullptr, name};
    bool ok = ftruncate(fd, static_cast<off_t>(total)) == 0;
    if (!ok) {
        dataTransFail("shmSetSizeFailed", name, errno);
    } else {
        plog_debug(0, "Mixer_DataTrans:Init:shm %s numBlk %u blkSize %u size %u Created:", name,
                   numBlk, static_cast<unsigned>(block), static_cast<unsigned>(total));
        map = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ok = map != MAP_FAILED || dataTransFail("mmapFailed", name, errno);
    }
    close(fd);
    if (ok) {
        sync.q = static_cast<StreamQueue*>(map);
        ok = dataTransInitSync(sync);
    }
    if (!ok) {
        plog_error("Mixer_DataTrans:InitFailed:Cleanup:");
        if (sync.q) dataTransDestroySync(sync);
        shm_unlink(name);
        if (map != MAP_FAILED) munmap(map, total);
        return 14;
    }
    StreamQueue* q = sync.q;
    q->totalSize = static_cast<uint32_t>(total);
    q->writeIdx = q->readIdx = 0;
    q->numBlk = numBlk;
    q->blkSize = static_cast<uint32_t>(block);
    q->userBlkSize = static_cast<uint32_t>(user);
    q->freeBlks = numBlk;
    q->readyBlks = q->count = 0;
    q->rate = q->numCh = q->sampleSize = -1;
    q->hungUp = 0;
    q->cmd = 0;
    q->stopped = 0;
    name_ = name;
    shm_ = q;
    mapped_ = total;
    numBlk_ = numBlk;
    blkSize_ = static_cast<uint32_t>(block);
    userBlkSize_ = static_cast<uint32_t>(user);
    for (unsigned i = 0; i < numBlk; ++i) {
        resetTail(tailAt(i));
        tailAt(i)->length = 0;
    }
    plog_debug(0, "Mixer_DataTrans:Init:DataTrans %s Created:", name);
    return 0;
}

int DataTrans::Init(const char* name) {
    if (shm_) DeInit();
    int fd = name ? shm_open(name, O_RDWR, 0) : -1;
    if (fd < 0) {
        int err = name ? errno : EINVAL;
        if (err == ENOENT)
            plog_error("Mixer_DataTrans:InitFailed:reason=shmDoesNotExist,name=%s,error=ENOENT:",
                       name);
        else
            plog_error("Mixer_DataTrans:InitFailed:reason=shmOpenFailed,name=%s,error=%d:",
                       name ? name : "(null)", err);
        return err;
    }
    StreamQueue header;
    struct stat st;
    ssize_t got = pread(fd, &header, sizeof header, 0);
    int result = 0;
    if (got != static_cast<ssize_t>(sizeof header)) {
        plog_error("Mixer_DataTrans:InitFailed:reason=invalidMemoryRead,name=%s,error=0:", name);
        result = 14;
    } else if (header.totalSize < sizeof(StreamQueue)) {
        plog_error("Mixer_DataTrans:InitFailed:reason=invalidShmOpenMemorySize,name=%s,%u<%u:",
                   name, header.totalSize, static_cast<unsigned>(sizeof(StreamQueue)));
        result = 14;
    } else if (fstat(fd, &st) != 0 ||
               !StreamQueueHeaderValid(header, static_cast<uint64_t>(st.st_size))) {
        plog_error("Mixer_DataTrans:InitFailed:reason=invalidHeader,name=%s,error=0:", name);
        result = 14;
    }
    void* map = MAP_FAILED;
    if (result == 0) {
        map = mmap(nullptr, header.totalSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            plog_error("Mixer_DataTrans:InitFailed:reason=mmapFailed,name=%s,error=0:", name);
            result = 14;
        }
    }
    close(fd);
    if (result != 0) return result;
    auto* q = static_cast<StreamQueue*>(map);
    if (q->totalSize != header.totalSize) {
        plog_error("Mixer_DataTrans:InitFailed:reason=mmapSizeAllocatedFailed,name=%s,error=0:",
                   name);
        munmap(map, header.totalSize);
        return 14;
    }
    name_ = name;
    shm_ = q;
    mapped_ = header.totalSize;
    numBlk_ = header.numBlk;
    blkSize_ = header.blkSize;
    userBlkSize_ = header.userBlkSize;
    return 0;
}

bool DataTrans::DeInit() {
    if (!shm_) return true;
    pthread_mutex_lock(&shm_->dataMutex);
    if (shm_->hungUp) {
        pthread_mutex_unlock(&shm_->dataMutex);
        pthread_mutex_destroy(&shm_->dataMutex);
        pthread_mutex_destroy(&shm_->cmdMutex);
        if (!name_.empty()) shm_unlink(name_.c_str());
        plog_info("Mixer_DataTrans:DeInit:DataTrans Closed & unlinked:");
    } else {
        shm_->hungUp = 1;
        pthread_cond_broadcast(&shm_->dataAvail);
        pthread_cond_broadcast(&shm_->spaceAvail);
        pthread_cond_broadcast(&shm_->cmdExecuted);
        pthread_mutex_unlock(&shm_->dataMutex);
        plog_info("Mixer_DataTrans:DeInit:DataTrans Hangup & Closed:");
    }
    munmap(shm_, mapped_);
    shm_ = nullptr;
    mapped_ = 0;
    return true;
}

}  // namespace mixer
