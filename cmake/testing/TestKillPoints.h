// What tests that kill a run part-way share besides the runner of TestKillAtChange.h: a record
// that a forked child fills in without a system call (so that telling how far it got adds no
// step to what it runs), change numbers to kill at (drawn from a seeded generator, or each in
// turn) with a check after each cut run, and work run in a forked child, also one whose files
// may not grow past a size (a full disk).
#pragma once

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <new>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "TestKillAtChange.h"

namespace testkill {

// A T in memory shared with the children forked after it was made: what a child stores there
// the parent reads once the child has ended. Storing costs the child no system call, so a child
// that is followed change by change can tell which of its steps had answered when it was killed.
template <class T>
class SharedRecord {
    static_assert(std::is_trivially_copyable_v<T>, "a plain record");

  public:
    SharedRecord() {
        void* place =
            mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (place != MAP_FAILED) value_ = new (place) T{};
    }
    ~SharedRecord() {
        if (value_) munmap(value_, sizeof(T));
    }
    SharedRecord(const SharedRecord&) = delete;
    SharedRecord& operator=(const SharedRecord&) = delete;

    bool ok() const { return value_ != nullptr; }
    T& operator*() { return *value_; }
    T* operator->() { return value_; }
    void clear() { *value_ = T{}; }

  private:
    T* value_ = nullptr;
};

// `count` change numbers from 1 to `changes`, drawn by a generator seeded with `seed`: the same
// moments on every run of the test.
inline std::vector<int> seededKillPoints(unsigned seed, int count, int changes) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> pick(1, changes < 1 ? 1 : changes);
    std::vector<int> points;
    for (int i = 0; i < count; ++i) points.push_back(pick(generator));
    return points;
}

// The change numbers 1 to `changes`: a run killed at each of its changes in turn.
inline std::vector<int> everyChange(int changes) {
    std::vector<int> points;
    for (int killAt = 1; killAt <= changes; ++killAt) points.push_back(killAt);
    return points;
}

// Runs `work` after `prepare` (as runKilledAtChange) killed at each of `killPoints` in turn, of
// the `changes` its uncut run made, and after each cut run calls `check` with where it was cut
// ("killed at change 3 of 9"). Returns why a cut run was not made as asked, or an empty text.
inline std::string checkEachCut(const std::function<int()>& prepare,
                                const std::function<int()>& work,
                                const std::vector<int>& killPoints, int changes,
                                const std::function<void(const std::string&)>& check) {
    for (int killAt : killPoints) {
        KilledRun cut = runKilledAtChange(prepare, work, killAt);
        std::string where =
            "killed at change " + std::to_string(killAt) + " of " + std::to_string(changes);
        if (!cut.problem.empty()) return where + ": " + cut.problem;
        if (!cut.killed) return where + ": the run ended before it";
        check(where);
    }
    return "";
}

// Runs `work` in a forked child. Returns the child's exit code (work's result, 0 to 255), or -1
// when it could not be run or did not end by itself.
inline int runInChild(const std::function<int()>& work) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) _exit(work() & 0xff);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// In a child: its files may not grow past `bytes` from now on; writes past it fail with EFBIG,
// as on a full disk. False when the limit could not be set.
inline bool limitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {bytes, bytes};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Runs `work` in a forked child whose files may not grow past `bytes`; as runInChild.
inline int runUnderFileSizeLimit(rlim_t bytes, const std::function<int()>& work) {
    return runInChild([&] { return limitFileSize(bytes) ? work() : 126; });
}

}  // namespace testkill
