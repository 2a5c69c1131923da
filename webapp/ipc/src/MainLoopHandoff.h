// Records handed from the messaging thread to the GTK main loop pass through GLib's own locks,
// which ThreadSanitizer cannot see; both sides also pass this mutex, so the hand-over is ordered
// for it too.
#pragma once

#include <mutex>

namespace quorin::qwa::sipc {

inline std::mutex& mainLoopHandoffMutex() {
    static std::mutex mutex;
    return mutex;
}

// After the record is complete, before it is scheduled.
inline void publishHandoff() {
    std::lock_guard lock(mainLoopHandoffMutex());
}
// Before the main loop reads a record.
inline void takeHandoff() {
    std::lock_guard lock(mainLoopHandoffMutex());
}

}  // namespace quorin::qwa::sipc
