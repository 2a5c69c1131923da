// The wall-clock profiler: records of numbered slots, each with a start time.
#include <sys/time.h>

#include <cstdlib>

#include "plog.h"

namespace {

void stamp(LogProfileSlot* slot) {
    timeval now{};
    gettimeofday(&now, nullptr);
    slot->seconds = now.tv_sec;
    slot->microseconds = now.tv_usec;
}

// Gives null for a missing record, an index that was never opened, or a slot whose allocation
// failed, so Mark and Dump need a single test.
LogProfileSlot* slotAt(LogProfile** record, int index) {
    if (!record || !*record) return nullptr;
    LogProfile* p = *record;
    if (index < 0 || index > p->last || index >= p->allocated) return nullptr;
    return p->slots[index];
}

}  // namespace

extern "C" {

int LogProfileInit(const char* name, LogProfile** record) {
    if (!record) return 1;
    auto* p = static_cast<LogProfile*>(calloc(1, sizeof(LogProfile)));
    if (!p) return 1;
    p->name = name;
    // Start increments before use, so -1 makes the first slot number 0.
    p->last = -1;
    *record = p;
    return 0;
}

int LogProfileStart(const char* slotName, int* index, LogProfile** record) {
    if (!record || !*record || !index) return 1;
    LogProfile* p = *record;
    int n = ++p->last;
    *index = n;
    if (n >= p->allocated) {
        auto* grown = static_cast<LogProfileSlot**>(
            realloc(p->slots, static_cast<size_t>(n + 1) * sizeof(LogProfileSlot*)));
        if (!grown) return 1;
        // Clears every new entry, so a slot that is not filled afterwards reads as null and can
        // still be passed to free.
        for (int i = p->allocated; i <= n; ++i) grown[i] = nullptr;
        p->slots = grown;
        p->allocated = n + 1;
    }
    auto* slot = static_cast<LogProfileSlot*>(calloc(1, sizeof(LogProfileSlot)));
    if (!slot) return 1;
    // Only the pointer is kept, so the caller's text must outlive the record.
    slot->name = slotName ? slotName : "PLogProfiler";
    stamp(slot);
    p->slots[n] = slot;
    return 0;
}

int LogProfileMark(int index, LogProfile** record) {
    LogProfileSlot* slot = slotAt(record, index);
    if (!slot) return 1;
    stamp(slot);
    return 0;
}

// Reports the time since the slot's last stamp in milliseconds and leaves the slot running, so it
// can be called repeatedly.
int32_t LogProfileDump(int index, const char* tag, LogProfile** record, LogProfilePrintFn print) {
    LogProfileSlot* slot = slotAt(record, index);
    if (!slot) return 0;
    timeval now{};
    gettimeofday(&now, nullptr);
    long seconds = now.tv_sec - slot->seconds;
    long micros = now.tv_usec - slot->microseconds;
    // Borrows a second when the microseconds went backwards: from 10 s 200000 to 11 s 100000 the
    // difference is 1 s and -100000, which becomes 0 s and 900000, or 900 ms.
    while (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    while (micros > 999999) {
        micros -= 1000000;
        ++seconds;
    }
    auto elapsed = static_cast<int32_t>(seconds * 1000 + micros / 1000);
    const char* name = (*record)->name;
    // The wall clock can be set back between the stamp and now, which makes the difference
    // negative; it is logged and still returned.
    if (elapsed < 0) {
        if (name)
            plog_warn("%s:profTimeSkew:elapsed=%d:Time skew while Profiling", name, elapsed);
        else
            plog_warn("def::profTimeSkew:elapsed=%d", elapsed);
    }
    if (print) print(name ? name : "def", slot->name, elapsed, tag ? tag : "");
    return elapsed;
}

int LogProfileTearDown(LogProfile** record) {
    if (!record || !*record) return 0;
    LogProfile* p = *record;
    for (int i = 0; i <= p->last && i < p->allocated; ++i) free(p->slots[i]);
    free(p->slots);
    free(p);
    *record = nullptr;
    return 0;
}

}  // extern "C"
