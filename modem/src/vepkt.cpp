// Packet requests: one outstanding request matched with its response, events and log records
// sorted off the reader thread and dispatched to callbacks on a thread of their own.
#include <pthread.h>
#include <string.h>

#include <atomic>

#include "vepkt_internal.h"
#include "vlib_log.h"
#include "wanmodem/mempool.h"
#include "wanmodem/pktio.h"
#include "wanmodem/vepkt.h"
#include "wanmodem/vqueue.h"

namespace {

constexpr uint8_t kCodeEvent = 0x60;
constexpr uint8_t kCodeLog = 0x10;
constexpr uint8_t kCodeSubsys = 0x4B;
constexpr uint8_t kCodeSubsysV2 = 0x80;
constexpr uint32_t kRequestBit = 0x4000;
constexpr uint32_t kQueuedBit = 0x1000;
constexpr int kResponseTimeoutS = 3;
constexpr uint16_t kFirstEventId = 0xC00;
constexpr uint16_t kLastEventId = 0xCFE;
constexpr uint16_t kFirstLogCode = 0x010;
constexpr uint16_t kLastLogCode = 0x10E;
constexpr uint16_t kLogItemBit = 0x8000;
constexpr int32_t kEventSlotPayload = 32;
constexpr int32_t kLogHeaderSize = 12;
constexpr int32_t kLogPayloadOffset = 16;
constexpr int kEventQueueSlots = 10;

// One queued event (payload inside the slot) or log record (payload in a pool block).
struct QueueItem {
    uint16_t id;
    uint16_t length;  // kLogItemBit set for a log record
    void* payload;    // the pool block of a log record
    uint8_t bytes[kEventSlotPayload];
};

const mempool_def kPoolDefs[] = {{64, 15}, {128, 5}, {256, 5}, {0, 0}};

struct Pending {
    uint32_t id = wanmodem::kNoPacketId;
    void* buffer = nullptr;
    int32_t expected = 0;
    vepkt_response_callback callback = nullptr;
};

struct Vepkt {
    pthread_mutex_t send_mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_t pending_mutex = PTHREAD_MUTEX_INITIALIZER;
    Pending pending;
    std::atomic<mempool*> pool{nullptr};
    std::atomic<vqueue*> events{nullptr};
    std::atomic<vqueue*> responses{nullptr};
    pthread_t dispatcher{};
    bool dispatcher_running = false;
    std::atomic<const vepkt_callback*> event_table{nullptr};
    std::atomic<const vepkt_callback*> log_table{nullptr};
    std::atomic<vepkt_callback> default_event{nullptr};
    std::atomic<vepkt_callback> default_log{nullptr};
    std::atomic<FILE*> log_file{nullptr};
};

Vepkt& vp() {
    static Vepkt* s = new Vepkt;
    return *s;
}

uint16_t readU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The table's entry at index, when the table reaches that far.
vepkt_callback tableEntry(const vepkt_callback* table, int index) {
    if (!table || index < 0) return nullptr;
    for (int i = 0; table[i]; ++i) {
        if (i == index) return table[i];
    }
    return nullptr;
}

void queueResponseStatus(int32_t status, bool error_response, uint32_t id) {
    const int rc = q_add(vp().responses.load(), &status, sizeof status);
    if (rc == Q_OK) return;
    if (error_response) {
        VLOG_E("E vlib:qresp2:id=%d, status=%d:cant queue error response\n", static_cast<int>(id),
               rc);
    } else {
        VLOG_E("E vlib:qresp:status=%d:cant queue response\n", rc);
    }
}

void matchResponse(const uint8_t* packet, int32_t length) {
    Vepkt& s = vp();
    pthread_mutex_lock(&s.pending_mutex);
    Pending& p = s.pending;
    const uint32_t id = wanmodem::packetId(packet, length);
    if (id != wanmodem::kNoPacketId && id == p.id) {
        const int32_t header = (packet[0] == kCodeSubsys || packet[0] == kCodeSubsysV2) ? 4 : 1;
        const uint8_t* payload = packet + header;
        int32_t payload_len = length - header;
        if (p.expected >= 0 && payload_len != p.expected) {
            VLOG_W("W vlib:pkttrunc:actual=%d,expected=%d:packet size mismatch\n", payload_len,
                   p.expected);
            if (p.expected > 0 && p.expected < payload_len) payload_len = p.expected;
        }
        int32_t status = 0;
        if (payload_len > 0) {
            if (p.callback) {
                status = p.callback(p.buffer, payload, payload_len);
            } else if (p.expected > 0 && p.buffer) {
                memcpy(p.buffer, payload, static_cast<size_t>(payload_len));
            }
        }
        p.id = wanmodem::kNoPacketId;
        queueResponseStatus(status, false, id);
    } else if ((packet[0] == 0x13 || packet[0] == 0x14 || packet[0] == 0x42) && length > 1 &&
               p.id != wanmodem::kNoPacketId &&
               wanmodem::packetId(packet + 1, length - 1) == p.id) {
        const uint32_t rejected = p.id;
        p.id = wanmodem::kNoPacketId;
        queueResponseStatus(VEPKT_REJECTED, true, rejected);
    }
    pthread_mutex_unlock(&s.pending_mutex);
}

void queueEvent(uint16_t id, const uint8_t* payload, int32_t len) {
    if (len > kEventSlotPayload) {
        VLOG_W("W vlib:eventpkt3:id=%d,length=%d:event payload too long for a slot\n", id, len);
        return;
    }
    QueueItem item{};
    item.id = id;
    item.length = static_cast<uint16_t>(len);
    if (len > 0) memcpy(item.bytes, payload, static_cast<size_t>(len));
    const int rc = q_add(vp().events.load(), &item, sizeof item);
    if (rc != Q_OK) {
        VLOG_E("E vlib:queueevt:status=%d:cant add event to queue\n", rc);
        return;
    }
    wanmodem::vlogDebug(kQueuedBit, "event queued id=0x%x, length=%d", id, len);
}

void sortEventReport(const uint8_t* packet, int32_t length) {
    if (length < 3) {
        VLOG_W("W vlib:eventpkt1:length=%d:event packet too short\n", length);
        return;
    }
    const int32_t area = readU16(packet + 1);
    if (area == 0) return;
    if (area != length - 3) {
        VLOG_W("W vlib:eventpkt2:l_events=%d,length=%d:badly formed event packet\n", area, length);
        return;
    }
    const uint8_t* events = packet + 3;
    int32_t pos = 0;
    while (pos < area) {
        if (area - pos < 2) break;
        const uint16_t word = readU16(events + pos);
        const int32_t code = (word >> 13) & 0x3;
        int32_t header = (word & 0x8000) ? 4 : 10;
        int32_t len = code;
        if (code == 3) {
            if (area - pos < header + 1) break;
            len = events[pos + header];
            header += 1;
        }
        // Every event has to lie inside the area the packet declared.
        if (header > area - pos || len > area - pos - header) {
            VLOG_W("W vlib:eventpkt2:l_events=%d,length=%d:badly formed event packet\n", area,
                   length);
            return;
        }
        const uint16_t id = word & 0x0FFF;
        if (id >= kFirstEventId && id <= kLastEventId) queueEvent(id, events + pos + header, len);
        pos += header + len;
    }
}

void sortLogPacket(const uint8_t* packet, int32_t length) {
    if (length < 17) {
        VLOG_W("W vlib:badlogpkt:length=%d:log packet too short\n", length);
        return;
    }
    const int32_t record_len = readU16(packet + 4);
    const uint16_t code = readU16(packet + 6);
    if (code < kFirstLogCode || code > kLastLogCode) return;
    // The record has to hold its header and fit in the packet.
    if (record_len < kLogHeaderSize || record_len > length - 4) {
        VLOG_W("W vlib:badlogpkt:length=%d:log record length does not fit the packet\n",
               record_len);
        return;
    }
    const int32_t payload_len = record_len - kLogHeaderSize;
    Vepkt& s = vp();
    void* block = nullptr;
    if (payload_len > 0) {
        block = mempool_alloc(s.pool.load(), payload_len);
        if (!block) {
            VLOG_W("W vlib:alloclog:payload_size=%d:cant allocate log payload\n", payload_len);
            return;
        }
        memcpy(block, packet + kLogPayloadOffset, static_cast<size_t>(payload_len));
    }
    QueueItem item{};
    item.id = code;
    item.length = static_cast<uint16_t>(payload_len | kLogItemBit);
    item.payload = block;
    const int rc = q_add(s.events.load(), &item, sizeof item);
    if (rc != Q_OK) {
        VLOG_W("W vlib:qlog:status = %d:cant add log to queue\n", rc);
        if (block) mempool_free(s.pool.load(), block);
        return;
    }
    wanmodem::vlogDebug(kQueuedBit, "log item queued code=0x%x, length=%d", code, payload_len);
}

void dispatchItem(QueueItem& item) {
    Vepkt& s = vp();
    if (item.length & kLogItemBit) {
        const uint16_t len = item.length & static_cast<uint16_t>(~kLogItemBit);
        vepkt_callback cb = tableEntry(s.log_table.load(), item.id - kFirstLogCode);
        if (!cb) cb = s.default_log.load();
        if (cb) cb(item.id, len, item.payload);
        vesklib_log_debug_print_packet(kRequestBit, static_cast<uint8_t*>(item.payload), len);
        if (item.payload) mempool_free(s.pool.load(), item.payload);
        return;
    }
    vepkt_callback cb = tableEntry(s.event_table.load(), item.id - kFirstEventId);
    if (!cb) cb = s.default_event.load();
    if (cb) cb(item.id, item.length, item.length ? item.bytes : nullptr);
    vesklib_log_debug_print_packet(kRequestBit, item.bytes, item.length);
}

void* dispatchMain(void*) {
    QueueItem item{};
    while (q_get(vp().events.load(), &item, sizeof item, -1) == Q_OK) dispatchItem(item);
    return nullptr;
}

void cleanUp() {
    Vepkt& s = vp();
    VLOG_E("E vlib:cleanup: vepkt:ops=%s :cleanup routine called\n", "entry");
    if (s.dispatcher_running) {
        q_cancel(s.events.load());
        pthread_join(s.dispatcher, nullptr);
        s.dispatcher_running = false;
        VLOG_E("E vlib:cleanup: vepkt:ops=%s :success\n", "thread join returned");
    }
    q_cancel(s.responses.load());
    pthread_mutex_lock(&s.send_mutex);
    pthread_mutex_lock(&s.pending_mutex);
    q_destroy(s.responses.exchange(nullptr));
    pthread_mutex_unlock(&s.pending_mutex);
    pthread_mutex_unlock(&s.send_mutex);
    // Log records still queued give their blocks back with the pool itself.
    q_destroy(s.events.exchange(nullptr));
    if (mempool* pool = s.pool.exchange(nullptr)) mempool_destroy(pool);
}

void setPending(const uint8_t* request, int32_t length, void* buffer, int32_t expected,
                vepkt_response_callback cb) {
    Vepkt& s = vp();
    pthread_mutex_lock(&s.pending_mutex);
    s.pending.id = wanmodem::packetId(request, length);
    s.pending.buffer = buffer;
    s.pending.expected = expected;
    s.pending.callback = cb;
    pthread_mutex_unlock(&s.pending_mutex);
}

void withdrawPending() {
    Vepkt& s = vp();
    pthread_mutex_lock(&s.pending_mutex);
    s.pending = Pending{};
    pthread_mutex_unlock(&s.pending_mutex);
}

// A status left behind by an answer that came after its requester gave up is thrown away.
void discardStaleStatuses(vqueue* q) {
    int32_t stale = 0;
    while (q_get(q, &stale, sizeof stale, 0) == Q_OK) {
    }
}

}  // namespace

namespace wanmodem {

uint32_t packetId(const uint8_t* packet, int32_t length) {
    if (!packet || length <= 0) return kNoPacketId;
    if (packet[0] != kCodeSubsys && packet[0] != kCodeSubsysV2) return packet[0];
    if (length < 4) return kNoPacketId;
    return (uint32_t{packet[0]} << 24) | (uint32_t{packet[1]} << 16) | (uint32_t{packet[2]} << 8) |
           packet[3];
}

}  // namespace wanmodem

extern "C" {

int vepkt_request_with_callback(const uint8_t* request, int32_t request_length, void* response,
                                int32_t expected_length, vepkt_response_callback callback) {
    if (!request || request_length <= 0) {
        VLOG_E("E vlib:param:req=%p,resp=%p:bad param\n", static_cast<const void*>(request),
               response);
        return VEPKT_FAILED;
    }
    Vepkt& s = vp();
    pthread_mutex_lock(&s.send_mutex);
    vqueue* responses = s.responses.load();
    discardStaleStatuses(responses);
    setPending(request, request_length, response, expected_length, callback);
    wanmodem::vlogDebug(kRequestBit, "req-sending packet");
    vesklib_log_debug_print_packet(kRequestBit, request, request_length);
    int result = VEPKT_OK;
    if (pktio_send_packet(request, request_length) != 0) {
        VLOG_E("E vlib:send::cant send req packet\n");
        result = VEPKT_FAILED;
    } else {
        int32_t status = 0;
        const int rc = q_get(responses, &status, sizeof status, kResponseTimeoutS);
        if (rc == Q_OK) {
            if (status == 0) {
                wanmodem::vlogDebug(kRequestBit, "received packet");
                if (response && expected_length > 0 && !callback) {
                    vesklib_log_debug_print_packet(kRequestBit, static_cast<uint8_t*>(response),
                                                   expected_length);
                }
            } else if (status > 0) {
                VLOG_E("E vlib:respstat:status=%d:bad response status from read thread\n", status);
            }
            result = status;
        } else if (rc == Q_TIMEOUT) {
            result = VEPKT_TIMEOUT;
        } else {
            VLOG_E("E vlib:qget:status=%d:q_get failed\n", rc);
            result = VEPKT_FAILED;
        }
    }
    withdrawPending();
    pthread_mutex_unlock(&s.send_mutex);
    return result;
}

int vepkt_request(const uint8_t* request, int32_t request_length, void* response,
                  int32_t expected_length) {
    return vepkt_request_with_callback(request, request_length, response, expected_length, nullptr);
}

void vepkt_handle_packet(uint8_t* packet, int32_t length, void*) {
    if (!packet || length <= 0) return;
    if (FILE* f = vp().log_file.load()) wanmodem::writePacketLog(f, packet, length);
    if (packet[0] == kCodeEvent && length > 3) {
        sortEventReport(packet, length);
    } else if (packet[0] == kCodeLog) {
        sortLogPacket(packet, length);
    } else {
        matchResponse(packet, length);
    }
}

int vepkt_init(void) {
    Vepkt& s = vp();
    mempool* pool = mempool_create(kPoolDefs, 1);
    if (!pool) {
        VLOG_E("E vlib:alloc2::cant allocate mempool\n");
        cleanUp();
        return VEPKT_FAILED;
    }
    s.pool = pool;
    vqueue* events = q_create(sizeof(QueueItem), kEventQueueSlots);
    if (!events) {
        VLOG_E("E vlib:alloc3::cant allocate event queue\n");
        cleanUp();
        return VEPKT_FAILED;
    }
    s.events = events;
    vqueue* responses = q_create(sizeof(int32_t), 1);
    if (!responses) {
        VLOG_E("E vlib:alloc4::cant allocate response queue\n");
        cleanUp();
        return VEPKT_FAILED;
    }
    s.responses = responses;
    const int err = pthread_create(&s.dispatcher, nullptr, dispatchMain, nullptr);
    if (err != 0) {
        VLOG_E("E vlib:createth:err=%d:cant create thread\n", err);
        cleanUp();
        return VEPKT_FAILED;
    }
    s.dispatcher_running = true;
    VLOG_E("E vlib:create-thread:vepkt:err=%d:success\n", 0);
    return 0;
}

void vepkt_shutdown(void) {
    cleanUp();
    if (FILE* f = vp().log_file.exchange(nullptr)) fclose(f);
}

void vepkt_set_event_callbacks(const vepkt_callback* table) {
    if (table) vp().event_table = table;
}

void vepkt_set_log_callbacks(const vepkt_callback* table) {
    if (table) vp().log_table = table;
}

void vepkt_set_default_event_callback(vepkt_callback callback) {
    vp().default_event = callback;
}

void vepkt_set_default_log_callback(vepkt_callback callback) {
    vp().default_log = callback;
}

void vepkt_set_default_log_file(FILE* file) {
    if (FILE* old = vp().log_file.exchange(file)) fclose(old);
}

int vepkt_acquire_send_mutex(void) {
    return pthread_mutex_lock(&vp().send_mutex);
}

int vepkt_release_send_mutex(void) {
    return pthread_mutex_unlock(&vp().send_mutex);
}

}  // extern "C"
