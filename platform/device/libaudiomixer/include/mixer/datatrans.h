// The stream queue: a ring of fixed-size blocks in named shared memory carrying one client
// stream, its format, a byte count, stop and hang-up flags and a one-slot command channel.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <string>

#include "mixer/mixer_core.h"

namespace mixer {

// The tail at the end of every block.
struct BlockTail {
    uint32_t check;  // kBlockCheck
    uint32_t state;  // tBlockState
    uint32_t length;
    char bufId[kBufIdSize];
    char reserved[6];
};
static_assert(sizeof(BlockTail) == 168, "block tail layout");

enum tBlockState : uint32_t { BLK_FREE = 0, BLK_READING = 2, BLK_WRITING = 3, BLK_READY = 4 };
constexpr uint32_t kBlockCheck = 0xbababeef;
constexpr unsigned kWaitForever = 0xFFFFFFFFu;

// The object's header; the blocks follow it.
struct StreamQueue {
    pthread_mutex_t dataMutex;  // process-shared, recursive
    pthread_mutex_t cmdMutex;   // process-shared, recursive
    pthread_cond_t dataAvail;
    pthread_cond_t spaceAvail;
    pthread_cond_t cmdExecuted;
    uint32_t totalSize;
    uint32_t writeIdx;
    uint32_t readIdx;
    uint32_t numBlk;
    uint32_t blkSize;  // user block size + the tail
    uint32_t userBlkSize;
    uint32_t freeBlks;
    uint32_t readyBlks;
    uint32_t count;
    int32_t rate;
    int32_t numCh;
    int32_t sampleSize;
    uint8_t hungUp;
    uint8_t reserved1[3];
    int32_t cmd;
    uint8_t stopped;
    uint8_t reserved2[7];
};

// The header's geometry against the size of the object, checked before anything in it is used.
bool StreamQueueHeaderValid(const StreamQueue& header, uint64_t objectSize);

class DataTrans {
  public:
    DataTrans();
    ~DataTrans();
    DataTrans(const DataTrans&) = delete;
    DataTrans& operator=(const DataTrans&) = delete;

    int Init(const char* name, unsigned numBlk, unsigned blkSize);
    int Init(const char* name);
    bool DeInit();

    char* GetWriteBuff(int& error, unsigned timeoutMs);
    bool CommitWriteBuff(unsigned length, char* bufId);
    char* GetReadBuff(int& error, unsigned& length, unsigned timeoutMs, char** bufId);
    bool ReleaseReadBuff();
    void Flush();
    int WaitTillUserBufEmpty();
    int GetNumBlkFree();
    int GetNumBlkReady();
    int GetNumBlk();
    int GetUserBlkSize();
    int AddCount(unsigned n);
    int SubCount(unsigned n);

    void SetCmd(tInOutCmd cmd);
    tInOutCmd GetCmd();
    void CmdExecuted(tInOutCmd cmd);
    void Stop();
    void Resume();
    bool IsStopped();
    bool IsHungUp();
    int GetRate();
    int GetNumCh();
    int GetSampleSize();
    void SetRate(int rate);
    void SetNumCh(int channels);
    void SetSampleSize(int sampleSize);
    void LogStatus(const char* tag);
    char* PosToPtr(const StreamQueue* queue, unsigned index);
    char* TailPosToPtr(const StreamQueue* queue, unsigned index);

    const std::string& GetName() const { return name_; }

  private:
    BlockTail* tailAt(unsigned index);
    void resetTail(BlockTail* tail);
    int waitOn(pthread_cond_t* cond, unsigned timeoutMs, const struct timespec& deadline);
    int setField(int32_t StreamQueue::*field, int value);
    int getField(int32_t StreamQueue::*field, const char* what);

    std::string name_;
    StreamQueue* shm_;
    // The geometry checked when the object was mapped; the shared header is not trusted again.
    uint64_t mapped_ = 0;
    uint32_t numBlk_ = 0;
    uint32_t blkSize_ = 0;
    uint32_t userBlkSize_ = 0;
};

}  // namespace mixer
