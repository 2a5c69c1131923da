// Kills the process as it begins a chosen SQL statement. A test forks a child, asks for the kill
// at the child's statement numbered N (counted over every connection opened from then on) and so
// lands a kill at each step of a store's work in turn: the first statement, the second, ... the
// last, which the same work run to its end tells by `statementsBegun`.
#pragma once

#include <signal.h>
#include <sqlite3.h>

#include <atomic>

namespace testsqlkill {

inline std::atomic<int> s_begun{0};
inline int s_killAt = 0;

inline int onStatement(unsigned, void*, void*, void*) {
    if (++s_begun == s_killAt) raise(SIGKILL);
    return 0;
}

inline int traceConnection(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
    return SQLITE_OK;
}

// Counts every statement begun on the connections opened from now on, and kills the process as
// it begins the one numbered `n` (0: never).
inline void killAtStatement(int n) {
    s_killAt = n;
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceConnection));
}

inline int statementsBegun() { return s_begun.load(); }

}  // namespace testsqlkill
