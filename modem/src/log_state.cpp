// The logging state machine and its thread: which diagnostic lines to print as the radio camps,
// attaches and changes, the NAS log events and the SIM PLMN list lines.
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "report_internal.h"
#include "testroot.h"
#include "vesk_internal.h"
#include "vmod_log.h"
#include "wanmodem/wabs.h"

namespace {

using wanmodem::Appender;
using wanmodem::kModGeneralBit;

constexpr const char* kLogModule = "log_state";
constexpr const char* kInternalMarker = "/INTERNAL_FEATURES_ENABLED__DO_NOT_RELEASE";

// The values index map_state below, so both must keep the same order.
enum LogStateId : uint32_t {
    kStInvalid = 0,
    kStPreCamp = 1,
    kStPreAttach = 2,
    kStAttached = 3,
    kStNoLog = 4,
    kStExit = 5
};
const char* const map_state[] = {"STATE_INVALID",  "STATE_PRE_CAMP", "STATE_PRE_ATTACH",
                                 "STATE_ATTACHED", "STATE_NO_LOG",   "STATE_EXIT"};

// Bits of LogState::flags. kPending marks a state the thread has not taken yet, and kWaiting a
// thread that sleeps and needs a signal. The two valid bits say whether the recorded causes may be
// compared with new ones.
constexpr uint16_t kPending = 0x1;
constexpr uint16_t kWaiting = 0x2;
constexpr uint16_t kFcValid = 0x4;
constexpr uint16_t kRejValid = 0x8;
// A state entered with kPrintOnce is printed and then turned into kPrintNoMore by the thread,
// which makes it wait for the next trigger.
constexpr uint16_t kPrintOnce = 0;
constexpr uint16_t kPrintEachSecond = 1;
constexpr uint16_t kPrintNoMore = 2;

// Holds only byte arrays, so there is no padding and two records can be compared with memcmp.
struct RejectRecord {
    uint8_t causes[6];  // LU, attach, RAU, PDP, service reject/detach status and cause
    char texts[8][4];   // MCC and MNC of the four rejecting networks
};

// Shared by the threads that send triggers and the one that prints. The mutex covers the flags,
// the requested state with its trigger, mask and frequency, and the recorded causes. The stop flag
// is atomic because the print thread also reads it without the mutex.
struct LogState {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond;
    uint16_t flags = 0;
    uint16_t trigger = 0;
    uint16_t mask = 0;
    uint16_t frequency = 0;
    uint32_t state = kStInvalid;
    uint8_t last_fc = 0;
    uint8_t last_fc_cause = 0;
    RejectRecord rej{};
    pthread_t thread{};
    bool thread_running = false;
    std::atomic<bool> stopping{false};
    int plmn_timer = 0;
    timespec plmn_first{};
};

// Built on first use and never freed, so the mutex and condition stay valid for as long as a
// thread may use them.
LogState& ls() {
    static LogState* s = [] {
        LogState* st = new LogState;
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        // Waits then ignore changes of the wall clock. Deadlines for this condition must therefore
        // come from CLOCK_MONOTONIC as well.
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_cond_init(&st->cond, &attr);
        pthread_condattr_destroy(&attr);
        return st;
    }();
    return *s;
}

std::atomic<int> g_repeatSeconds{1};

// Read whenever a state is entered, so a change of gLogDebugMode takes effect at the next trigger
// that prints.
uint16_t printFrequency() {
    return gLogDebugMode ? kPrintEachSecond : kPrintOnce;
}

// Enters (or re-enters) a state and wakes the thread when it waits. Mutex held.
void enter(LogState& s, uint32_t state, uint16_t mask, uint16_t frequency, int trigger) {
    s.state = state;
    s.frequency = frequency;
    s.mask = mask;
    s.trigger = static_cast<uint16_t>(trigger);
    // Clearing kWaiting makes one signal enough for one sleep. There is no queue: if two triggers
    // arrive before the thread looks, it sees only the later one.
    if (s.flags & kWaiting) {
        s.flags = static_cast<uint16_t>((s.flags & ~kWaiting) | kPending);
        pthread_cond_signal(&s.cond);
    } else {
        s.flags |= kPending;
    }
}

// Enters a state whose lines are to be printed, and reports it to the caller for the log line.
void print(LogState& s, uint32_t state, uint16_t mask, int trigger, uint32_t& next) {
    enter(s, state, mask, printFrequency(), trigger);
    next = state;
}

bool snapshotOf(vesk_snapshot& snap) {
    uint32_t rat = 0;
    return vesk_get_snapshot(&snap, &rat) == VESK_OK;
}

// 2 unchanged, 0 changed (and recorded). Mutex held.
int prv_fc_cause_changed(LogState& s) {
    auto snap = std::make_unique<vesk_snapshot>();
    // An unreadable snapshot counts as changed, so the caller prints rather than miss a change.
    // Nothing is recorded then, and the next call compares with the old values.
    if (!snapshotOf(*snap)) return 0;
    const vesk_common_snapshot& c = snap->common;
    if ((s.flags & kFcValid) && s.last_fc == c.last_fc && s.last_fc_cause == c.last_fc_cause) {
        return 2;
    }
    s.last_fc = c.last_fc;
    s.last_fc_cause = c.last_fc_cause;
    s.flags |= kFcValid;
    return 0;
}

// Starts zeroed and copies all four bytes of each text, since the comparison also covers what
// follows a terminator.
RejectRecord rejectRecordOf(const vesk_common_snapshot& c) {
    RejectRecord r{};
    const uint8_t causes[6] = {c.lu_rej_cause,  c.attach_rej_cause, c.rau_rej_cause,
                               c.pdp_rej_cause, c.srv_rej_status,   c.srv_rej_cause};
    memcpy(r.causes, causes, sizeof causes);
    const char* texts[8] = {c.lu_rej_mcc,  c.lu_rej_mnc,  c.attach_rej_mcc, c.attach_rej_mnc,
                            c.rau_rej_mcc, c.rau_rej_mnc, c.srv_rej_mcc,    c.srv_rej_mnc};
    for (int i = 0; i < 8; ++i) memcpy(r.texts[i], texts[i], 4);
    return r;
}

// Works like prv_fc_cause_changed, for the reject causes and their networks: 2 when unchanged, 0
// when changed or unreadable.
int prv_reject_causes_changed(LogState& s) {
    auto snap = std::make_unique<vesk_snapshot>();
    if (!snapshotOf(*snap)) return 0;
    const RejectRecord now = rejectRecordOf(snap->common);
    if ((s.flags & kRejValid) && memcmp(&now, &s.rej, sizeof now) == 0) return 2;
    s.rej = now;
    s.flags |= kRejValid;
    return 0;
}

// Clearing a valid bit makes the next readable comparison count as changed, even if the values are
// the same.
void clearBits(LogState& s, uint16_t bits) {
    s.flags = static_cast<uint16_t>(s.flags & ~bits);
}

// The table of the state machine; `next` stays kStInvalid when nothing changes. Mutex held.
void applyTrigger(LogState& s, int t, uint32_t& next) {
    // Trigger 1 leads to the exit state from each state handled here. A trigger without a branch
    // leaves state, flags and thread alone.
    switch (s.state) {
        // The first trigger chooses the starting point: 2 gives pre-camp, 4 attached, and anything
        // else but 1 pre-attach.
        case kStInvalid:
            if (t == 1) {
                enter(s, kStExit, 0, kPrintNoMore, t);
                next = kStExit;
            } else if (t == 2) {
                print(s, kStPreCamp, VESK_LOG_KIND2, t, next);
            } else if (t == 4) {
                clearBits(s, kRejValid);
                print(s, kStAttached, VESK_LOG_KIND8, t, next);
            } else {
                print(s, kStPreAttach, VESK_LOG_KIND4, t, next);
            }
            break;
        case kStPreCamp:
            if (t == 1) {
                enter(s, kStExit, 0, kPrintNoMore, t);
                next = kStExit;
            } else if (t == 3) {
                print(s, kStPreAttach, VESK_LOG_KIND4, t, next);
            } else if (t == 4 || t == 6) {
                // Once attached, old rejects no longer count, so the same cause will be treated as
                // new next time.
                clearBits(s, kRejValid);
                print(s, kStAttached, VESK_LOG_KIND8, t, next);
            } else if (t == 12) {
                print(s, kStPreCamp, VESK_LOG_KIND2, t, next);
            }
            break;
        case kStPreAttach:
            if (t == 1) {
                enter(s, kStExit, 0, kPrintNoMore, t);
                next = kStExit;
            } else if (t == 4 || t == 6) {
                clearBits(s, kFcValid | kRejValid);
                print(s, kStAttached, VESK_LOG_KIND8, t, next);
            } else if (t == 5 || t == 10 || t == 12) {
                print(s, kStPreAttach, VESK_LOG_KIND4, t, next);
            } else if (t == 7 || t == 9) {
                // In debug mode the state's lines are repeated anyway, so neither the check nor an
                // extra print is needed. Otherwise a repeat of the same causes prints nothing.
                if (!gLogDebugMode && prv_reject_causes_changed(s) == 0) {
                    print(s, kStPreAttach, VESK_LOG_KIND4, t, next);
                }
            } else if (t == 8) {
                if (!gLogDebugMode && prv_fc_cause_changed(s) == 0) {
                    print(s, kStPreAttach, VESK_LOG_KIND4, t, next);
                }
            } else if (t == 11) {
                // Trigger 11 forgets both records and prints again in the same state.
                clearBits(s, kFcValid | kRejValid);
                print(s, kStPreAttach, VESK_LOG_KIND4, t, next);
            }
            break;
        case kStAttached:
            if (t == 1) {
                enter(s, kStExit, 0, kPrintNoMore, t);
                next = kStExit;
            } else if (t == 4 || t == 6 || t == 10 || t == 12) {
                print(s, kStAttached, VESK_LOG_KIND8, t, next);
            } else if (t == 5) {
                // Only the last_fc record is dropped on the way back to pre-attach; the reject
                // record stays for later comparisons.
                clearBits(s, kFcValid);
                print(s, kStPreAttach, VESK_LOG_KIND4, t, next);
            } else if (t == 7) {
                // Called to record the causes; its answer does not matter, because this trigger
                // always changes the state.
                prv_reject_causes_changed(s);
                clearBits(s, kFcValid);
                print(s, kStPreAttach, VESK_LOG_KIND4, t, next);
            } else if (t == 8) {
                if (prv_fc_cause_changed(s) == 0) print(s, kStAttached, VESK_LOG_KIND8, t, next);
            } else if (t == 9) {
                // Records the causes without printing, so that a later comparison starts from
                // them.
                prv_reject_causes_changed(s);
            } else if (t == 11) {
                clearBits(s, kFcValid | kRejValid);
                print(s, kStAttached, VESK_LOG_KIND8, t, next);
            }
            break;
        // No trigger leads out of the exit state; prv_veskd_start_logging_thread resets it.
        default:
            break;
    }
}

// Looks for the filler F from the second character on, as in a code with unused digits. The first
// character is not examined.
bool hasFilledDigit(const char* text) {
    for (int i = 1; i < 4 && text[i]; ++i) {
        if (text[i] == 'F' || text[i] == 'f') return true;
    }
    return false;
}

// 0 when the initial state is known (a trigger was sent), 4 to try again.
int prv_get_logging_initial_state() {
    auto snap = std::make_unique<vesk_snapshot>();
    // Without a snapshot no trigger is sent and the state stays invalid; the thread tries again
    // after a pause.
    if (!snapshotOf(*snap)) {
        VMOD_D(kModGeneralBit, kLogModule,
               "D vesk:Logging thread - unable to determine init state.");
        return 4;
    }
    const vesk_common_snapshot& c = snap->common;
    // The upper four bits decide, so 0x10 to 0x1F all count as attached. This comes first because
    // it outweighs the network codes.
    if ((c.ok_to_start_pdp >> 4) == 1) {
        prv_veskd_logging_state_ctl(4);
    } else if (hasFilledDigit(c.mcc) || hasFilledDigit(c.mnc)) {
        prv_veskd_logging_state_ctl(2);
    } else {
        prv_veskd_logging_state_ctl(3);
    }
    return 0;
}

// Sleeps a second unless a stop arrives first.
void pauseForRetry(LogState& s) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += 1;
    pthread_mutex_lock(&s.mutex);
    // The stop flag is checked under the mutex, and prv_veskd_stop_logging_thread broadcasts under
    // it, so a stop cannot slip in between the check and the wait.
    if (!s.stopping) pthread_cond_timedwait(&s.cond, &s.mutex, &deadline);
    pthread_mutex_unlock(&s.mutex);
}

// Each round first prints the state held in the local copies, then looks for a new one under the
// mutex. Printing runs without the mutex, so triggers are not held up by it.
void* prv_logging_thread(void*) {
    LogState& s = ls();
    VMOD_D(kModGeneralBit, kLogModule, "D vesk:logging - print thread started");
    uint32_t state = kStInvalid;
    uint16_t mask = 0, frequency = kPrintNoMore, trigger = 0;
    for (;;) {
        // The initial state arrives as a trigger through prv_veskd_logging_state_ctl, which takes
        // the mutex itself; it must not be held here.
        if (state == kStInvalid) {
            // Retries until a snapshot can be read; a stop ends the retries.
            while (!s.stopping && prv_get_logging_initial_state() != 0) pauseForRetry(s);
        } else {
            vesk_module_get_log_string(nullptr, nullptr, mask);
            if (frequency == kPrintOnce) frequency = kPrintNoMore;
        }
        VMOD_D(kModGeneralBit, kLogModule,
               "D vesk:printing thread - current state %s, print_frequency 0x%x, trigger 0x%x",
               map_state[state], frequency, trigger);
        pthread_mutex_lock(&s.mutex);
        bool take = false;
        // A state set while the thread was printing is taken at once, without a wait.
        if (s.flags & kPending) {
            VMOD_D(kModGeneralBit, kLogModule, "D vesk:log printing thread - new state found");
            // A stop during the retries ends the thread even if trigger 1 has not arrived yet.
            // Trigger 1 then finds the exit state and does nothing.
            take = true;
        } else if (s.stopping && state == kStInvalid) {
            take = true;
            s.state = kStExit;
        } else if (frequency == kPrintNoMore) {
            VMOD_D(kModGeneralBit, kLogModule,
                   "D vesk:log printing thread - waiting for new state");
            // Must be set before the wait, because enter signals only a thread that has this bit.
            // pthread_cond_wait releases the mutex while it sleeps.
            s.flags |= kWaiting;
            while (!(s.flags & kPending)) pthread_cond_wait(&s.cond, &s.mutex);
            take = true;
        } else {
            VMOD_D(kModGeneralBit, kLogModule, "D vesk:log printing thread - enter sleep interval");
            s.flags |= kWaiting;
            timespec deadline{};
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            // The deadline is absolute and computed once, so a spurious wake-up does not lengthen
            // the interval.
            deadline.tv_sec += g_repeatSeconds.load();
            int rc = 0;
            while (!(s.flags & kPending) && rc != ETIMEDOUT) {
                rc = pthread_cond_timedwait(&s.cond, &s.mutex, &deadline);
            }
            take = (s.flags & kPending) != 0;
            // After a time-out the thread is awake again and enter need not signal. The next round
            // prints the same state once more.
            if (!take) clearBits(s, kWaiting);
        }
        if (take) {
            // The mutex must be released before the thread ends, or the next trigger or start
            // would block for good.
            if (s.state == kStExit) {
                pthread_mutex_unlock(&s.mutex);
                return nullptr;
            }
            // Copied under the mutex, so the four values belong to the same trigger.
            frequency = s.frequency;
            trigger = s.trigger;
            mask = s.mask;
            state = s.state;
            clearBits(s, kPending);
        }
        pthread_mutex_unlock(&s.mutex);
    }
}

// The nanosecond difference may be negative and still adds up: from 3.9 s to 5.1 s is 2 - 0.8 =
// 1.2.
double secondsSince(const timespec& then) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - then.tv_sec) +
           static_cast<double>(now.tv_nsec - then.tv_nsec) / 1e9;
}

// Gives null unless the whole field lies inside the payload: offset 4 with size 3 needs at least 7
// bytes.
const uint8_t* fieldAt(const uint8_t* payload, uint16_t length, size_t offset, size_t size) {
    return offset + size <= length ? payload + offset : nullptr;
}

// Leaves both texts empty when the PLMN cannot be decoded, so callers can print them in any case.
void plmnText(const uint8_t* plmn, char* mcc, char* mnc) {
    if (vesklib_plmn_get_mcc_mnc(plmn, mcc, mnc) != 0) {
        mcc[0] = '\0';
        mnc[0] = '\0';
    }
}

// Appends up to `count` entries that lie inside the payload.
void appendEntries(Appender& out, const uint8_t* p, uint16_t len, size_t first, size_t stride,
                   int count, int limit, bool with_flag) {
    // Outside debug mode the line keeps its count but lists no networks.
    if (!gLogDebugMode) return;
    if (count > limit) {
        out.add("invalid_num");
        return;
    }
    for (int i = 0; i < count; ++i) {
        // The count comes from the payload itself, so the list ends at the first entry that is not
        // wholly present.
        const uint8_t* e = fieldAt(p, len, first + stride * static_cast<size_t>(i), stride);
        if (!e) break;
        char mcc[4], mnc[4];
        plmnText(e, mcc, mnc);
        if (with_flag) {
            // Reads a 32-bit value at offset 4 of the entry, so this form needs a stride of 8. The
            // other form reads no further than byte 3 and works with 4.
            out.add("%s_%s,0x%x,%d|", mcc, mnc, e[3], static_cast<int>(wanmodem::partU32(e, 4)));
        } else {
            out.add("%s_%s,%d|", mcc, mnc, e[3]);
        }
    }
}

}  // namespace

void wanmodem::setLogRepeatSeconds(int seconds) {
    g_repeatSeconds = seconds;
}

extern "C" {

// Puts the report state back to its start. The PPP and PLMN parts have a lock each, taken one
// after the other and never together.
void prv_veskd_log_init(void) {
    wanmodem::ReportState& r = wanmodem::reportState();
    r.static_done = false;
    {
        std::lock_guard lock(r.ppp_mutex);
        memset(r.ppp_local, 0, sizeof r.ppp_local);
        memset(r.ppp_peer, 0, sizeof r.ppp_peer);
        r.counters_known = false;
        r.rx_bytes = r.tx_bytes = r.prev_rx = r.prev_tx = r.prev_ms = 0;
    }
    // Makes the next prv_veskd_update_plmn_list count as the first call again.
    ls().plmn_timer = 0;
    {
        std::lock_guard lock(r.plmn_mutex);
        r.plmn.valid = 0;
    }
    struct stat st {};
    const std::string marker = qzDevicePath(kInternalMarker);
    // Only the marker's presence matters. Its absence is the normal case and is not logged;
    // another stat error is logged and also counts as no internal build.
    if (stat(marker.c_str(), &st) == 0) {
        r.internal_build = true;
    } else {
        if (errno != ENOENT) VMOD_I("I vesk:Device Build Mode:file stat error=%d:", errno);
        r.internal_build = false;
    }
}

void prv_veskd_start_logging_thread(void) {
    LogState& s = ls();
    if (s.thread_running) return;  // never a second thread over a running one
    pthread_mutex_lock(&s.mutex);
    // Needed for a restart: the previous run left the exit state, which accepts no trigger, and
    // perhaps a pending bit.
    s.flags = s.trigger = s.mask = s.frequency = 0;
    s.state = kStInvalid;
    s.stopping = false;
    pthread_mutex_unlock(&s.mutex);
    const int rc = pthread_create(&s.thread, nullptr, prv_logging_thread, nullptr);
    if (rc != 0) {
        VMOD_E("E vesk:logging_thread:status=%d:can't start logging_thread", rc);
    } else {
        s.thread_running = true;
    }
    VMOD_E("E vesk:create-thread:logging:status=%d:success", rc);
}

// Stops the thread and waits for its end; does nothing when none runs. It must not be called from
// the logging thread, which would then join itself.
void prv_veskd_stop_logging_thread(void) {
    LogState& s = ls();
    VMOD_E("E vesk:cleanup:logging:ops=%s :shutdown routine called", "entry");
    if (!s.thread_running) return;
    // Set before the trigger, so a thread still retrying for its first snapshot sees the stop as
    // soon as it wakes.
    s.stopping = true;
    // Brings the machine to the exit state and wakes a thread that waits for a new state.
    prv_veskd_logging_state_ctl(1);
    pthread_mutex_lock(&s.mutex);
    // Reaches a thread in pauseForRetry, which does not set kWaiting and so gets no signal from
    // enter.
    pthread_cond_broadcast(&s.cond);
    pthread_mutex_unlock(&s.mutex);
    pthread_join(s.thread, nullptr);
    s.thread_running = false;
    VMOD_E("E vesk:cleanup:logging:ops=%s :success", "thread join returned");
}

// The way into the state machine for the event handlers, the initial state and the stop. It takes
// the mutex, so the caller must not hold it.
void prv_veskd_logging_state_ctl(int trigger) {
    LogState& s = ls();
    pthread_mutex_lock(&s.mutex);
    // Saved for the log line, because applyTrigger overwrites the state. A trigger without effect
    // shows STATE_INVALID as the next one.
    const uint32_t current = s.state;
    uint32_t next = kStInvalid;
    applyTrigger(s, trigger, next);
    VMOD_D(kModGeneralBit, kLogModule,
           "D vesk:log state machine ctl - current-%s,next-%s, trigger-%d", map_state[current],
           map_state[next], trigger);
    pthread_mutex_unlock(&s.mutex);
}

// Logs the SIM's PLMN lists chosen by the mask. plmn_timer is 0 before the first call, 1 while
// list bit 2 is held back, and 2 once it is free.
void prv_veskd_update_plmn_list(uint32_t list_mask) {
    LogState& s = ls();
    if (s.plmn_timer == 0) {
        clock_gettime(CLOCK_MONOTONIC, &s.plmn_first);
        // The first call takes both lists whatever was asked for.
        list_mask = 3;
        s.plmn_timer = 1;
    } else if (s.plmn_timer == 1) {
        // Example: a call with mask 2 one second after the first is dropped, and mask 3 is cut to
        // 1. After three seconds mask 2 passes and ends the holding back for good.
        if (secondsSince(s.plmn_first) > 2.0 && (list_mask & 2)) s.plmn_timer = 2;
        if (!(list_mask & 2) && list_mask == 0) return;
        if ((list_mask & 2) && s.plmn_timer == 1) {
            list_mask &= ~2u;
            if (list_mask == 0) return;
        }
    } else if (list_mask == 0) {
        return;
    }
    wanmodem::ReportState& r = wanmodem::reportState();
    {
        std::lock_guard lock(r.plmn_mutex);
        // The lock covers only this mark and is released before plmnInfoString runs.
        r.plmn.valid = 0;
    }
    char text[2048];
    Appender out{text, sizeof text};
    text[0] = '\0';
    wanmodem::plmnInfoString(nullptr, &out, VESK_LOG_KIND8, list_mask);
    VMOD_I("I vesk:plmn:%s:", text);
}

// Turns three NAS events into a log line and then sends trigger 2. Fields missing from a short
// payload print as 0 or empty.
void prv_event_log_nas_pre_camp(uint16_t id, uint16_t length, void* payload) {
    if (!payload || length == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    char text[512];
    Appender out{text, sizeof text};
    text[0] = '\0';
    auto byteAt = [&](size_t at) -> int { return at < length ? p[at] : 0; };
    if (id == VESK_LEVENT_NAS_PLMN_SEARCH_START) {
        // Two 32-bit words form the value, the low one at offset 4 and the high one at 8, so 12
        // bytes must be present or it prints as 0.
        const unsigned long long band =
            length >= 12 ? (static_cast<unsigned long long>(wanmodem::partU32(p, 8)) << 32) |
                               wanmodem::partU32(p, 4)
                         : 0;
        out.add(
            "NAS_PLMN_SEARCH_START,network_selection_mode=%d,dual_mode=%d,rat=%d,service_"
            "search=%d,band_pref=0x%llx,periodic_umts_scan=%d,num_pplmns=%d,pplmns=",
            byteAt(0), byteAt(1), byteAt(2), static_cast<int8_t>(byteAt(3)), band, byteAt(12),
            byteAt(13));
        // Entries of 4 bytes from offset 15 on; a count above 20 is shown as invalid in debug
        // mode.
        appendEntries(out, p, length, 15, 4, byteAt(13), 20, false);
    } else if (id == VESK_LEVENT_NAS_PLMN_SEARCH_END) {
        out.add(
            "NAS_PLMN_SEARCH_END,network_selection_mode=%d,search_completed=%d,service_search="
            "%d,periodic_umts_scan=%d,num_available_plmns=%d,pplmns=",
            byteAt(0), byteAt(1), static_cast<int8_t>(byteAt(2)), byteAt(3), byteAt(4));
        // Entries of 8 bytes from offset 8 on, at most 10; the last argument selects the longer
        // form with the 32-bit value.
        appendEntries(out, p, length, 8, 8, byteAt(4), 10, true);
    } else if (id == VESK_LEVENT_NAS_CAMP_ATT_START) {
        char mcc[4] = "", mnc[4] = "";
        if (const uint8_t* plmn = fieldAt(p, length, 4, 3)) plmnText(plmn, mcc, mnc);
        out.add("LOG_NAS_CAMP_ATT_START,network_selection_mode=%d,requested_plmn=%s_%s,%d",
                byteAt(0), mcc, mnc, byteAt(7));
    } else {
        // An unknown id sends no trigger, so it cannot move the state machine.
        VMOD_E("E vesk:levt_pre_camp_id:id=0x%x:invalid levent id", id);
        return;
    }
    VMOD_I("I vesk:levt:%s:", text);
    // This has an effect only while the state is still invalid; the other states have no branch
    // for trigger 2.
    prv_veskd_logging_state_ctl(2);
}

// Logs the end of a camp attempt and passes its outcome to the state machine.
void prv_event_log_nas_pre_attach(uint16_t id, uint16_t length, void* payload) {
    if (!payload || length == 0) return;
    if (id != VESK_LEVENT_NAS_CAMP_ATT_END) {
        VMOD_E("E vesk:levt_pre_att_id:id=0x%x:invalid levent id", id);
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    const int result = p[0];
    // The check above guarantees only the first byte, so the count needs its own.
    const int count = length > 1 ? p[1] : 0;
    char text[512];
    Appender out{text, sizeof text};
    out.add("LOG_NAS_CAMP_ATT_END,result=%d,num_available_plmns=%d,pplmns=", result, count);
    appendEntries(out, p, length, 4, 8, count, 10, true);
    VMOD_I("I vesk:levt:%s:", text);
    // Result 0 sends trigger 2, another result trigger 3. Trigger 3 moves pre-camp to pre-attach,
    // and pre-attach and attached ignore both.
    prv_veskd_logging_state_ctl(result == 0 ? 2 : 3);
}

}  // extern "C"
