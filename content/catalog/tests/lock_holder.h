// Another process that holds a database's lock for a while, as a second user of the file would.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace ccattest {

// Forks a process that opens the database at `path`, runs `begin` ("BEGIN IMMEDIATE" takes it
// for writing, "BEGIN EXCLUSIVE" for itself alone) and lets it go after `seconds`; its pid once
// it holds the lock, -1 when it did not get it. Sound in a process that runs no other thread.
inline pid_t holdDatabase(const std::string& path, const char* begin, unsigned seconds) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        sqlite3* db = nullptr;
        const bool held = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                          sqlite3_exec(db, begin, nullptr, nullptr, nullptr) == SQLITE_OK;
        const char said = held ? 'y' : 'n';
        (void)!write(ready[1], &said, 1);
        if (held) std::this_thread::sleep_for(std::chrono::seconds(seconds));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        _exit(0);
    }
    close(ready[1]);
    char said = 'n';
    if (pid < 0 || read(ready[0], &said, 1) != 1) said = 'n';
    close(ready[0]);
    return said == 'y' ? pid : -1;
}

}  // namespace ccattest
