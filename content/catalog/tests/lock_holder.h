// Another process that holds a database's lock, as a second user of the file would, until the
// work it stands in the way of has met the lock (a line of it logged) or is done.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "TestWait.h"
#include "syslogcap.h"

namespace ccattest {

class DatabaseHolder {
  public:
    // Forks a process that opens the database at `path` and runs `begin` ("BEGIN IMMEDIATE"
    // takes it for writing, "BEGIN EXCLUSIVE" for itself alone); holds() once it holds the lock.
    // Made before this process runs a thread of the test's own.
    DatabaseHolder(const std::string& path, const char* begin) {
        int ready[2], release[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        if (pipe2(release, O_CLOEXEC) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);  // the test's end alone: its close lets the lock go
            hold(path, begin, ready[1], release[0]);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char said = 'n';
        if (pid_ < 0 || read(ready[0], &said, 1) != 1) said = 'n';
        close(ready[0]);
        held_ = said == 'y';
    }
    ~DatabaseHolder() { letGo(); }
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;

    bool holds() const { return held_; }
    // Tells the process to let go, without waiting for it.
    void tellToLetGo() {
        const int fd = release_.exchange(-1);
        if (fd >= 0) close(fd);
    }
    // Tells the process to let go and waits until it ended.
    void letGo() {
        tellToLetGo();
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    // The held process: holds the lock until the release pipe closes.
    [[noreturn]] static void hold(const std::string& path, const char* begin, int ready,
                                  int release) {
        sqlite3* db = nullptr;
        const bool held = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                          sqlite3_exec(db, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
        const char said = held ? 'y' : 'n';
        (void)!write(ready, &said, 1);
        char any;
        if (held) (void)!read(release, &any, 1);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        _exit(0);
    }

    pid_t pid_ = -1;
    std::atomic<int> release_{-1};
    bool held_ = false;
};

// Whether a line logged since the last clear holds `marker`.
inline bool loggedSinceClear(const std::string& marker) {
    for (const auto& line : syslogcap::texts())
        if (line.find(marker) != std::string::npos) return true;
    return false;
}

// Runs `work` while `holder` holds its lock, and tells it to let go as soon as a line holding
// `marker` is logged (the work met the lock and waited it out), or else once the work is done;
// what `work` answers.
template <class Work>
auto whileHeld(DatabaseHolder& holder, const std::string& marker, Work&& work) {
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        testwait::until([&] { return done.load() || loggedSinceClear(marker); },
                        testwait::kHangGuard, std::chrono::milliseconds(10));
        holder.tellToLetGo();
    });
    auto answer = std::forward<Work>(work)();
    done = true;
    watcher.join();
    holder.letGo();
    return answer;
}

}  // namespace ccattest
