/* Shared-memory audio transports: the message buffer (one writer, any number of readers, fixed
 * size messages in a ring the writer never blocks on) and the byte queue (one producer, one
 * consumer, with hang-up), each with an optional poll object that turns the object's condition
 * into an event descriptor. Objects are named POSIX shared memory, created 0660 and given to the
 * "audio" group when it exists. */
#ifndef AUDIOSHM_H
#define AUDIOSHM_H

#include <pthread.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Message buffer object: this header, then the slots. The 64-bit sequence numbers are stored
 * and loaded as single atomic operations. */
typedef struct _SharedBuf_t {
    uint64_t wr_seqnum; /* messages completely written since creation */
    uint64_t wr_front;  /* messages written or being written */
    uint32_t wr_slot;
    uint32_t reserved;
    pthread_mutex_t mutex;
    pthread_cond_t cond; /* new messages */
    uint32_t first_slot; /* offset of slot 0 */
    uint32_t msg_size;
    uint32_t num_slots; /* messages given at creation + 1 */
    uint32_t total_size;
} _SharedBuf_t;

enum { SHMBUF_READER = 0, SHMBUF_WRITER = 1, SHMBUF_READER_WRITER = 2 };

typedef struct ShmbufHandle {
    int mode;
    uint32_t rd_slot;
    uint64_t rd_seqnum; /* messages this reader has consumed */
    _SharedBuf_t* cb;   /* the mapping */
    /* The geometry checked at opening; the shared header is not trusted again. */
    uint32_t mapped_size;
    uint32_t msg_size;
    uint32_t num_slots;
} ShmbufHandle;

typedef struct ShmbufPoll ShmbufPoll;

int ShmbufCreate(const char* name, int msgSize, int numMsgs);
int ShmbufDelete(const char* name);
ShmbufHandle* ShmbufOpen(const char* name, int mode);
void ShmbufClose(ShmbufHandle* handle);
int ShmbufWrite(ShmbufHandle* handle, const void* src, int count);
int ShmbufDataAvail(ShmbufHandle* handle);
int ShmbufRead(ShmbufHandle* handle, void* dst, int maxMsgs);
int ShmbufReadWait(ShmbufHandle* handle, void* dst, int numMsgs, int timeoutMs);
uint64_t ShmbufReadStart(ShmbufHandle* handle, unsigned back);
int ShmbufGetMsgSize(ShmbufHandle* handle);
int ShmbufGetReaderSeqNum(ShmbufHandle* handle, uint64_t* out);
int ShmbufSetReaderSeqNum(ShmbufHandle* handle, uint64_t seq);
int ShmbufGetWriterSeqNum(ShmbufHandle* handle, uint64_t* out);
ShmbufPoll* ShmbufPollCreate(ShmbufHandle* handle, int priority);
void ShmbufPollDestroy(ShmbufPoll* poll);
int ShmbufPollGetFd(ShmbufPoll* poll);
void ShmbufPollAckFd(ShmbufPoll* poll);

/* Byte queue object: this header, then the ring. */
typedef struct CircQueue {
    pthread_mutex_t mutex;
    pthread_cond_t data_avail;
    pthread_cond_t space_avail;
    uint32_t total_size;
    uint32_t ring_offset;
    uint32_t ring_size; /* capacity + 1 */
    uint32_t write_pos;
    uint32_t read_pos;
    uint32_t hangup_type; /* 0 none */
} CircQueue;

typedef struct ShmQPoll ShmQPoll;

int ShmQCreate(const char* name, unsigned capacity);
int ShmQDelete(const char* name);
CircQueue* ShmQOpen(const char* name);
void ShmQClose(CircQueue* queue);
int ShmQIsHungUp(CircQueue* queue);
int ShmQGetHangUpType(CircQueue* queue);
void ShmQHangUp(CircQueue* queue, int type);
int ShmQWaitForAvailWrite(CircQueue* queue, unsigned length, int timeoutMs);
int ShmQWrite(CircQueue* queue, const char* src, unsigned length);
int ShmQRead(CircQueue* queue, char* dst, unsigned minBytes, unsigned maxBytes);
int ShmQSpaceAvail(CircQueue* queue);
int ShmQDataAvail(CircQueue* queue);
int ShmQCapacity(CircQueue* queue);
int ShmQDiscardData(CircQueue* queue);
unsigned ShmQWriteRewind(CircQueue* queue, unsigned bytes, unsigned keep);
ShmQPoll* ShmQPollCreate(CircQueue* queue, int direction, int priority);
void ShmQPollDestroy(ShmQPoll* poll);
int ShmQPollGetFd(ShmQPoll* poll);
void ShmQPollAckFd(ShmQPoll* poll);
void ShmQPollSetThreshold(ShmQPoll* poll, int threshold);

#ifdef __cplusplus
}

namespace Shm {

// Byte queue as a device of a stream library: reads wait for 400 bytes (or the whole request),
// writes wait for space up to the time-out.
class ShmqIOStreamDevice {
  public:
    struct ParamsHack {
        CircQueue* queue;
        int timeoutMs;  // -1 waits without limit
    };
    explicit ShmqIOStreamDevice(const ParamsHack& params);
    explicit ShmqIOStreamDevice(CircQueue* queue);
    int read(char* data, int length);
    int write(const char* data, int length);

  private:
    CircQueue* queue_;
    int timeoutMs_;
};

}  // namespace Shm
#endif

#endif /* AUDIOSHM_H */
