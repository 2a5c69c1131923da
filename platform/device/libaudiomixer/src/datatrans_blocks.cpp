// The stream queue's blocks, commands, flags and counters.
#include <errno.h>
#include <mono_clock.h>
#include <plog.h>
#include <sys/time.h>

#include <cstdlib>
#include <cstring>

#include "mixer/datatrans.h"

namespace mixer {

namespace {

// Passes audio blocks from a writer to a reader through a ring in shared memory, which also
// carries one command slot, stop and hang-up flags, a count and the audio format. A block moves
// from BLK_FREE to BLK_WRITING in GetWriteBuff, to BLK_READY in CommitWriteBuff, to BLK_READING in
// GetReadBuff and back to BLK_FREE in ReleaseReadBuff, so a get must be matched by its commit or
// release before the next get on that side. dataMutex guards the shared state, while spaceAvail,
// dataAvail and cmdExecuted wake the waiters.
constexpr unsigned kCmdWaitMs = 1500;
// One less than kBufIdSize, so an id cut to this length still leaves room for its terminating
// null.
constexpr uint32_t kBufIdMaxChars = kBufIdSize - 1;

// Now plus ms on the monotonic clock; the clock's error number, or 0.
int dataTransDeadline(unsigned ms, struct timespec& out) {
    return monoclock::deadlineAfterMs(ms, &out) ? 0 : errno;
}

// Holds the data mutex for one scope.
class DataLock {
  public:
    // The queue must not be null here, so callers test shm_ before they build the lock.
    explicit DataLock(StreamQueue* q) : q_(q) { pthread_mutex_lock(&q_->dataMutex); }
    ~DataLock() { pthread_mutex_unlock(&q_->dataMutex); }
    // A copy would unlock the same mutex a second time, so copying is ruled out.
    DataLock(const DataLock&) = delete;
    DataLock& operator=(const DataLock&) = delete;

  private:
    StreamQueue* q_;
};

}  // namespace

// Blocks follow the StreamQueue header back to back, so with blkSize_ 1000, index 2 starts 2000
// bytes after the header. Returns null unless the whole block lies inside the mapping.
char* DataTrans::PosToPtr(const StreamQueue* queue, unsigned index) {
    // The product is taken in 64 bits, because a large index times blkSize_ could wrap in 32 bits
    // and then pass the range checks below.
    uint64_t pos = sizeof(StreamQueue) + uint64_t{index} * blkSize_;
    if (!queue || pos >= mapped_) {
        plog_error("Mixer_DataTrans:PosToPtr:pos %d >= memSize %d:", static_cast<int>(pos),
                   static_cast<int>(mapped_));
        return nullptr;
    }
    // The start may be inside the mapping while the end is not, so the end is tested as well.
    if (pos + blkSize_ > mapped_) {
        plog_error("Mixer_DataTrans:PosToPtr:pos2 %d > memSize %d:",
                   static_cast<int>(pos + blkSize_), static_cast<int>(mapped_));
        return nullptr;
    }
    return reinterpret_cast<char*>(const_cast<StreamQueue*>(queue)) + pos;
}

// The BlockTail fills the last bytes of its block. With blkSize_ 1000, the tail of index 2 ends
// 3000 bytes after the header, where block 3 would begin.
char* DataTrans::TailPosToPtr(const StreamQueue* queue, unsigned index) {
    uint64_t pos = sizeof(StreamQueue) + (uint64_t{index} + 1) * blkSize_ - sizeof(BlockTail);
    if (!queue || pos + sizeof(BlockTail) > mapped_) {
        plog_error("Mixer_DataTrans:TailPosToPtr:pos %d >= memSize %d:", static_cast<int>(pos),
                   static_cast<int>(mapped_));
        return nullptr;
    }
    return reinterpret_cast<char*>(const_cast<StreamQueue*>(queue)) + pos;
}

// Indexes come from shared memory, so they are compared with this object's own numBlk_ before use.
// Callers have to handle a null result.
BlockTail* DataTrans::tailAt(unsigned index) {
    return index < numBlk_ ? reinterpret_cast<BlockTail*>(TailPosToPtr(shm_, index)) : nullptr;
}

// Puts a damaged tail back to a known free state. It leaves length alone, and it changes neither
// the counters nor the indexes, so those remain the caller's concern.
void DataTrans::resetTail(BlockTail* tail) {
    if (!tail) return;
    tail->check = kBlockCheck;
    tail->state = BLK_FREE;
    std::memset(tail->bufId, 0, sizeof tail->bufId);
}

// Call with the data mutex held, since both waits release it and take it back. A timeout of 0
// never sleeps and gives EAGAIN, and kWaitForever ignores the deadline. The deadline is absolute,
// so a caller that loops after an early wakeup does not extend its total wait.
int DataTrans::waitOn(pthread_cond_t* cond, unsigned timeoutMs, const struct timespec& deadline) {
    if (timeoutMs == 0) return EAGAIN;
    if (timeoutMs == kWaitForever) return pthread_cond_wait(cond, &shm_->dataMutex);
    return monoclock::condWaitUntil(cond, &shm_->dataMutex, deadline);
}

// Hands out the block at writeIdx and leaves writeIdx where it is; CommitWriteBuff finds the same
// block there and moves on. On failure it returns null with the reason in error: EHOSTDOWN after a
// hang-up, EAGAIN when stopped or when no block is free and timeoutMs is 0, EFAULT for
// inconsistent shared data.
char* DataTrans::GetWriteBuff(int& error, unsigned timeoutMs) {
    error = 0;
    if (!shm_) {
        plog_error("Mixer_DataTrans:GetWriteBuff:reason=nullHandle:");
        error = 2;
        return nullptr;
    }
    struct timespec deadline = {0, 0};
    // The deadline is computed once, before locking, so time spent waiting for the mutex counts
    // against the timeout too.
    if (timeoutMs != 0 && timeoutMs != kWaitForever &&
        (error = dataTransDeadline(timeoutMs, deadline))) {
        plog_error("Mixer_DataTrans:GetWriteBuff:reason=noTime:");
        return nullptr;
    }
    DataLock lock(shm_);
    LogStatus("GetWriteBuff-Enter");
    // IsStopped locks the data mutex again while this method holds it, so that mutex has to allow
    // repeated locking by its owner. The condition is tested again after each wakeup, because
    // another writer may have taken the block first.
    while (shm_->freeBlks == 0 && !shm_->hungUp && !IsStopped()) {
        int rc = waitOn(&shm_->spaceAvail, timeoutMs, deadline);
        if (rc != 0) {
            LogStatus("GetWriteBuff-CondWait-Err");
            plog_error("Mixer_DataTrans:GetWriteBuff:retcode=%d:", rc);
            error = rc;
            return nullptr;
        }
    }
    // Hang-up and stop are checked even if a block is free, so no new data enters a queue in
    // either state.
    if (shm_->hungUp) {
        LogStatus("GetWriteBuff-HungUp");
        plog_error("Mixer_DataTrans:GetWriteBuff:reason=HangUp:");
        error = EHOSTDOWN;
        return nullptr;
    }
    if (IsStopped()) {
        LogStatus("GetWriteBuff-Stopped");
        plog_error("Mixer_DataTrans:GetWriteBuff:reason=Stopped:");
        error = EAGAIN;
        return nullptr;
    }
    unsigned index = shm_->writeIdx;
    BlockTail* tail = tailAt(index);
    // The tail must agree with the counter. A second call without a commit in between finds
    // BLK_WRITING here and fails, provided another block was counted as free.
    if (!tail || tail->check != kBlockCheck || tail->state != BLK_FREE) {
        plog_error("Mixer_DataTrans:GetWriteBuff:check %x state %d:", tail ? tail->check : 0u,
                   tail ? static_cast<int>(tail->state) : -1);
        resetTail(tail);
        error = EFAULT;
        return nullptr;
    }
    tail->state = BLK_WRITING;
    --shm_->freeBlks;
    // The count was at least 1 before the decrement, so this catches one that was too high: with 4
    // blocks, a stored 6 becomes 5 and is refused.
    if (shm_->freeBlks > numBlk_) {
        plog_error("Mixer_DataTrans:GetWriteBuff:Free %d > %d:", static_cast<int>(shm_->freeBlks),
                   static_cast<int>(numBlk_));
        error = EFAULT;
        return nullptr;
    }
    LogStatus("GetWriteBuff-Exit");
    return PosToPtr(shm_, index);
}

// Publishes the block obtained from GetWriteBuff. It returns false if the queue has hung up, if
// the block is not in BLK_WRITING, or if length exceeds the user part of the block.
bool DataTrans::CommitWriteBuff(unsigned length, char* bufId) {
    if (!shm_) {
        plog_error("Mixer_DataTrans:CommitWriteBuff:reason=nullHandle:");
        return false;
    }
    DataLock lock(shm_);
    LogStatus("CommitWriteBuff-Enter");
    bool result = false;
    BlockTail* tail = tailAt(shm_->writeIdx);
    if (shm_->hungUp) {
        plog_error("Mixer_DataTrans:CommitWriteBuff:reason=queueAlreadyHungUp:");
    } else if (tail && tail->check == kBlockCheck && tail->state == BLK_WRITING) {
        // This exit leaves the block in BLK_WRITING and writeIdx unchanged, so the caller can
        // commit again with a shorter length.
        if (length > userBlkSize_) {
            // A block never claims more bytes than it holds.
            plog_error("Mixer_DataTrans:CommitWriteBuff:length %u > %u:", length, userBlkSize_);
            LogStatus("CommitWriteBuff-Exit");
            return false;
        }
        tail->state = BLK_READY;
        tail->length = length;
        if (bufId) {
            // Clearing the array first gives a terminated id, because strncpy adds no null when
            // the source fills the limit.
            std::memset(tail->bufId, 0, sizeof tail->bufId);
            std::strncpy(tail->bufId, bufId, kBufIdMaxChars);
        }
        // Steps round the ring: with 4 blocks, index 2 goes to 3 and index 3 goes back to 0.
        shm_->writeIdx = shm_->writeIdx + 1 >= numBlk_ ? 0 : shm_->writeIdx + 1;
        ++shm_->readyBlks;
        if (shm_->readyBlks <= numBlk_) {
            // Signalled with the mutex held and after the tail and index are updated, so a woken
            // reader sees a complete block.
            pthread_cond_broadcast(&shm_->dataAvail);
            result = true;
        } else {
            plog_error("Mixer_DataTrans:CommitWriteBuff:Ready %d > %d:",
                       static_cast<int>(shm_->readyBlks), static_cast<int>(numBlk_));
        }
    } else {
        plog_error("Mixer_DataTrans:CommitWriteBuff:check %x state %d:", tail ? tail->check : 0u,
                   tail ? static_cast<int>(tail->state) : -1);
        resetTail(tail);
    }
    LogStatus("CommitWriteBuff-Exit");
    return result;
}

// Hands out the oldest ready block and keeps readIdx on it until ReleaseReadBuff. length is set
// only when the tail passes its checks. If bufId is given, it receives a heap copy of the id that
// the caller must free, or null if that allocation failed.
char* DataTrans::GetReadBuff(int& error, unsigned& length, unsigned timeoutMs, char** bufId) {
    error = 0;
    if (!shm_) {
        plog_error("Mixer_DataTrans:GetReadBuff:reason=nullHandle:");
        error = 2;
        return nullptr;
    }
    struct timespec deadline = {0, 0};
    if (timeoutMs != 0 && timeoutMs != kWaitForever &&
        (error = dataTransDeadline(timeoutMs, deadline))) {
        plog_error("Mixer_DataTrans:GetReadBuff:reason=noTime:");
        return nullptr;
    }
    DataLock lock(shm_);
    LogStatus("GetReadBuff-Enter");
    // The stopped flag is not tested here, so blocks committed before a stop can still be read.
    while (shm_->readyBlks == 0 && !shm_->hungUp) {
        int rc = waitOn(&shm_->dataAvail, timeoutMs, deadline);
        if (rc != 0) {
            LogStatus("GetReadBuff-CondWait-Err");
            plog_debug(0, "Mixer_DataTrans:GetReadBuff:retcode=%d:", rc);
            error = rc;
            return nullptr;
        }
    }
    // A hang-up alone does not end reading. EHOSTDOWN is reported only once the ready blocks are
    // used up, so the last data is not lost.
    if (shm_->readyBlks == 0) {
        LogStatus("GetReadBuff-HungUp");
        plog_error("Mixer_DataTrans:GetReadBuff:reason=EmptyQueueHungUp:");
        error = EHOSTDOWN;
        return nullptr;
    }
    unsigned index = shm_->readIdx;
    BlockTail* tail = tailAt(index);
    char* result = nullptr;
    // length lies in shared memory, so it is compared with userBlkSize_ before a reader may use it
    // as a copy size.
    if (tail && tail->check == kBlockCheck && tail->state == BLK_READY &&
        tail->length <= userBlkSize_) {
        tail->state = BLK_READING;
        length = tail->length;
        if (bufId) {
            *bufId = strndup(tail->bufId, kBufIdMaxChars);
            if (!*bufId) plog_info("def:Mixer_DataTrans:Failed to allocate memory for buf id:");
        }
        --shm_->readyBlks;
        if (shm_->readyBlks > numBlk_) {
            plog_error("Mixer_DataTrans:GetReadBuff:Ready %d > %d:",
                       static_cast<int>(shm_->readyBlks), static_cast<int>(numBlk_));
            error = EFAULT;
        } else {
            result = PosToPtr(shm_, index);
        }
    } else {
        // A wrong check word or state, or a length beyond the block.
        plog_error("Mixer_DataTrans:GetReadBuff:check %x state %d:", tail ? tail->check : 0u,
                   tail ? static_cast<int>(tail->state) : -1);
        resetTail(tail);
        error = EFAULT;
    }
    LogStatus("GetReadBuff-Exit");
    return result;
}

// Returns the block at readIdx to the writers. It works only on a block in BLK_READING, so a
// release without a successful GetReadBuff returns false.
bool DataTrans::ReleaseReadBuff() {
    if (!shm_) {
        plog_error("Mixer_DataTrans:ReleaseReadBuff:reason=nullHandle:");
        return false;
    }
    DataLock lock(shm_);
    LogStatus("ReleaseReadBuff-Enter");
    bool result = false;
    BlockTail* tail = tailAt(shm_->readIdx);
    if (tail && tail->check == kBlockCheck && tail->state == BLK_READING) {
        tail->state = BLK_FREE;
        shm_->readIdx = shm_->readIdx + 1 >= numBlk_ ? 0 : shm_->readIdx + 1;
        ++shm_->freeBlks;
        if (shm_->freeBlks > numBlk_) {
            plog_error("Mixer_DataTrans:ReleaseReadBuff:Free %d > %d:",
                       static_cast<int>(shm_->freeBlks), static_cast<int>(numBlk_));
            // There can be no more free blocks than blocks, so an excess count is pulled back to
            // the maximum and the call reports failure.
            shm_->freeBlks = numBlk_;
        } else {
            pthread_cond_broadcast(&shm_->spaceAvail);
            result = true;
        }
    } else {
        plog_error("Mixer_DataTrans:ReleaseReadBuff:check %x state %d:", tail ? tail->check : 0u,
                   tail ? static_cast<int>(tail->state) : -1);
        resetTail(tail);
    }
    LogStatus("ReleaseReadBuff-Exit");
    return result;
}

// Drops all queued data and puts the ring back to empty, with both indexes at 0 and all blocks
// counted as free. A pointer obtained earlier from a get no longer belongs to its holder, which is
// why InputDataTrans::Flush gives up its block first.
void DataTrans::Flush() {
    if (!shm_) return;
    DataLock lock(shm_);
    shm_->writeIdx = shm_->readIdx = 0;
    shm_->freeBlks = numBlk_;
    shm_->readyBlks = shm_->count = 0;
    for (unsigned i = 0; i < numBlk_; ++i) {
        BlockTail* tail = tailAt(i);
        resetTail(tail);
        if (tail) tail->length = 0;
    }
}

// Waits up to kCmdWaitMs for the reader to give back all blocks. Empty means that freeBlks equals
// numBlk_, so a block still being written or read keeps it waiting. Returns 0 on success or with
// no queue, otherwise the error number.
int DataTrans::WaitTillUserBufEmpty() {
    if (!shm_) return 0;
    struct timespec deadline;
    if (int rc = dataTransDeadline(kCmdWaitMs, deadline)) {
        plog_error("Mixer_DataTrans:WaitTillUserBufEmpty:reason=noTime:");
        return rc;
    }
    DataLock lock(shm_);
    while (shm_->freeBlks != numBlk_) {
        int rc = monoclock::condWaitUntil(&shm_->spaceAvail, &shm_->dataMutex, deadline);
        if (rc != 0) {
            plog_error("Mixer_DataTrans:WaitTillUserBufEmpty:retcode=%d:", rc);
            return rc;
        }
    }
    return 0;
}

// Reports 0 after a hang-up whatever the counter says, in line with GetWriteBuff, which refuses
// blocks then.
int DataTrans::GetNumBlkFree() {
    if (!shm_) return 0;
    DataLock lock(shm_);
    return shm_->hungUp ? 0 : static_cast<int>(shm_->freeBlks);
}

// Unlike the free count, this is not hidden by a hang-up, since ready blocks can still be read.
int DataTrans::GetNumBlkReady() {
    if (!shm_) return 0;
    DataLock lock(shm_);
    return static_cast<int>(shm_->readyBlks);
}

// No lock is needed, because the value is the object's own and not a shared field.
int DataTrans::GetNumBlk() {
    return shm_ ? static_cast<int>(numBlk_) : 0;
}
int DataTrans::GetUserBlkSize() {
    return shm_ ? static_cast<int>(userBlkSize_) : 0;
}

int DataTrans::AddCount(unsigned n) {
    if (!shm_) return 0;
    DataLock lock(shm_);
    shm_->count += n;
    return static_cast<int>(shm_->count);
}

// Stops at 0 instead of wrapping: taking 160 from a count of 100 gives 0. InputDataTrans::Process
// calls this with the number of bytes it has copied.
int DataTrans::SubCount(unsigned n) {
    if (!shm_) return 0;
    DataLock lock(shm_);
    shm_->count = n >= shm_->count ? 0 : shm_->count - n;
    return static_cast<int>(shm_->count);
}

// Posts a command and waits up to kCmdWaitMs for the other side to call CmdExecuted. There is no
// result, so a timeout shows only in the log, and the command then stays in the slot until it is
// executed or overwritten.
void DataTrans::SetCmd(tInOutCmd cmd) {
    if (!shm_) {
        plog_warn("Mixer_DataTrans:SetCmd:No handle:");
        return;
    }
    // cmdMutex is held through the whole wait so that a second sender cannot overwrite the slot.
    // It is taken before dataMutex, and other code must keep that order to avoid a deadlock.
    pthread_mutex_lock(&shm_->cmdMutex);
    pthread_mutex_lock(&shm_->dataMutex);
    if (shm_->cmd != 0) plog_warn("Mixer_DataTrans:SetCmd:erasing cmd %d:", shm_->cmd);
    shm_->cmd = static_cast<int32_t>(cmd);
    plog_info("Mixer_DataTrans:SetCmd:New cmd %d:", static_cast<int>(cmd));
    struct timespec deadline;
    if (dataTransDeadline(kCmdWaitMs, deadline) != 0) {
        plog_error("Mixer_DataTrans:SetCmd:reason=noTime:");
    } else {
        while (shm_->cmd != 0) {
            // The wait releases dataMutex, which lets the other side run GetCmd and CmdExecuted in
            // the meantime.
            int rc = monoclock::condWaitUntil(&shm_->cmdExecuted, &shm_->dataMutex, deadline);
            if (rc != 0) {
                plog_error("def:Mixer_DataTrans:SetCmd:cond wait error, cmd = %d, status = %d",
                           static_cast<int>(cmd), rc);
                break;
            }
        }
    }
    pthread_mutex_unlock(&shm_->dataMutex);
    pthread_mutex_unlock(&shm_->cmdMutex);
}

// Only looks at the slot; the command stays there until CmdExecuted clears it, so polling again
// returns the same command.
tInOutCmd DataTrans::GetCmd() {
    if (!shm_) return CMD_NONE;
    DataLock lock(shm_);
    return static_cast<tInOutCmd>(shm_->cmd);
}

void DataTrans::CmdExecuted(tInOutCmd cmd) {
    if (!shm_) return;
    DataLock lock(shm_);
    bool pending = shm_->cmd == static_cast<int32_t>(cmd);
    plog_info("def:Mixer_DataTrans:CmdExecuted:cmd = %d, signal = %d", static_cast<int>(cmd),
              pending ? 1 : 0);
    // The broadcast may come before the slot is cleared, because the waiter cannot leave its wait
    // until this scope releases the mutex, and by then cmd is 0.
    if (pending) pthread_cond_broadcast(&shm_->cmdExecuted);
    shm_->cmd = 0;
}

// The flag makes GetWriteBuff refuse blocks until Resume clears it. Blocks already queued are
// kept.
void DataTrans::Stop() {
    if (!shm_) return;
    DataLock lock(shm_);
    shm_->stopped = 1;
}

void DataTrans::Resume() {
    if (!shm_) return;
    DataLock lock(shm_);
    shm_->stopped = 0;
}

// Without a queue the answer is true, so callers treat a missing queue as one that takes no data.
bool DataTrans::IsStopped() {
    if (!shm_) return true;
    DataLock lock(shm_);
    return shm_->stopped != 0;
}

bool DataTrans::IsHungUp() {
    if (!shm_) return true;
    DataLock lock(shm_);
    return shm_->hungUp != 0;
}

// The pointer to member selects the shared field, so the format getters share one null check and
// one lock. -1 means that there is no queue.
int DataTrans::getField(int32_t StreamQueue::*field, const char* what) {
    if (!shm_) {
        plog_warn("Mixer_DataTrans:%s:No handle:", what);
        return -1;
    }
    DataLock lock(shm_);
    int value = shm_->*field;
    plog_debug(0, "Mixer_DataTrans:%s:%d:", what, value);
    return value;
}

// The format setters ignore this result, so setting a value without a queue silently does nothing.
int DataTrans::setField(int32_t StreamQueue::*field, int value) {
    if (!shm_) return -1;
    DataLock lock(shm_);
    shm_->*field = value;
    return 0;
}

int DataTrans::GetRate() {
    return getField(&StreamQueue::rate, "GetRate");
}
int DataTrans::GetNumCh() {
    return getField(&StreamQueue::numCh, "GetNumCh");
}
int DataTrans::GetSampleSize() {
    return getField(&StreamQueue::sampleSize, "GetSampleSize");
}
void DataTrans::SetRate(int rate) {
    setField(&StreamQueue::rate, rate);
}
void DataTrans::SetNumCh(int channels) {
    setField(&StreamQueue::numCh, channels);
}
void DataTrans::SetSampleSize(int sampleSize) {
    setField(&StreamQueue::sampleSize, sampleSize);
}

// Reads the shared fields without locking, so call it with the data mutex held, as the block
// methods do. The mask is tested first to spare the clock call when performance logging is off.
void DataTrans::LogStatus(const char* tag) {
    if (!shm_ || !(g_vexo33_log_mask & PLOG_PERF)) return;
    struct timeval now;
    gettimeofday(&now, nullptr);
    plog_perf(
        "Mixer_DataTrans:Status:Timestamp-%d.%06d:[%s] Name = %s W %d R %d Free %d Rdy %d hup %d "
        "Count %d:",
        static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec), tag, name_.c_str(),
        static_cast<int>(shm_->writeIdx), static_cast<int>(shm_->readIdx),
        static_cast<int>(shm_->freeBlks), static_cast<int>(shm_->readyBlks),
        static_cast<int>(shm_->hungUp), static_cast<int>(shm_->count));
}

}  // namespace mixer
