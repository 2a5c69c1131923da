// Work run in a forked child that is followed through its system calls (ptrace) and killed
// (SIGKILL) as it begins a chosen change to the file system, so that a test can kill it at every
// change in turn: each system call that writes, truncates, creates, links, renames or removes a
// file or folder counts as one change. A write into a pipe, a socket or a terminal changes no
// file (a sanitizer probes its own memory by writing into a pipe) and is not counted.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace testkill {

struct KilledRun {
    // The changes the child began, the one it was killed at included.
    int changes = 0;
    bool killed = false;
    // The child's exit code when it ended by itself, else -1.
    int exitCode = -1;
    // Why the child could not be run or followed; empty when it was.
    std::string problem;
};

namespace detail {

constexpr int kPrepareFailed = 125;
constexpr int kTraceRefused = 126;
constexpr int kOutOfRange = 124;

inline bool createsOrTruncates(unsigned long long flags) {
    return (flags & static_cast<unsigned long long>(O_CREAT | O_TRUNC)) != 0;
}

// Whether the child's descriptor is one whose writes change a file: not a pipe, a socket or a
// character device. One that cannot be looked at counts.
inline bool writesAFile(pid_t pid, unsigned long long fd) {
    std::string const link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    struct stat status {};
    if (stat(link.c_str(), &status) != 0) return true;
    return !S_ISFIFO(status.st_mode) && !S_ISSOCK(status.st_mode) && !S_ISCHR(status.st_mode);
}

// Whether the system call the child `pid` is about to run changes a file or a folder.
inline bool changesFiles(pid_t pid, __ptrace_syscall_info const& call) {
    auto const* args = call.entry.args;
    switch (call.entry.nr) {
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_pwritev:
        case SYS_pwritev2:
            return writesAFile(pid, args[0]);
        case SYS_ftruncate:
        case SYS_truncate:
        case SYS_fallocate:
        case SYS_renameat:
        case SYS_renameat2:
        case SYS_linkat:
        case SYS_symlinkat:
        case SYS_unlinkat:
        case SYS_mkdirat:
        case SYS_copy_file_range:
        case SYS_sendfile:
        case SYS_openat2:
            return true;
        case SYS_openat:
            return createsOrTruncates(args[2]);
#ifdef SYS_open
        case SYS_open:
            return createsOrTruncates(args[1]);
        case SYS_creat:
        case SYS_rename:
        case SYS_link:
        case SYS_symlink:
        case SYS_unlink:
        case SYS_rmdir:
        case SYS_mkdir:
            return true;
#endif
        default:
            return false;
    }
}

inline std::string failed(char const* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Ends the followed child and waits for it.
inline void endChild(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Runs the stopped child from one system call to the next until it ends or begins the change
// numbered `killAt`; there, while the child is held before that change, `atKill` runs (when
// given), and the child is killed after it.
inline void follow(pid_t pid, int killAt, KilledRun& run, std::function<void()> const& atKill) {
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, signal) != 0) {
            run.problem = failed("ptrace(PTRACE_SYSCALL)");
            return endChild(pid);
        }
        signal = 0;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) {
            run.problem = failed("waitpid");
            return endChild(pid);
        }
        if (WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
            return;
        }
        if (WIFSIGNALED(status)) {
            run.problem = std::string("the child died of signal ") + strsignal(WTERMSIG(status));
            return;
        }
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);  // a signal of its own: delivered
            continue;
        }
        __ptrace_syscall_info call{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) <= 0) {
            run.problem = failed("ptrace(PTRACE_GET_SYSCALL_INFO)");
            return endChild(pid);
        }
        if (call.op != PTRACE_SYSCALL_INFO_ENTRY || !changesFiles(pid, call)) continue;
        if (++run.changes == killAt) {
            if (atKill) atKill();
            endChild(pid);
            run.killed = true;
            return;
        }
    }
}

inline int threadCount() {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        ++count;
    }
    return count;
}

// Starts the child once it is traced; a problem leaves it ended.
inline bool startFollowing(pid_t pid, KilledRun& run) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        run.problem = failed("waitpid");
        endChild(pid);
        return false;
    }
    if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        run.problem = code == kPrepareFailed  ? "prepare failed"
                      : code == kTraceRefused ? "the child may not be traced"
                                              : "the child ended before it was traced";
        return false;
    }
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGSTOP) {
        run.problem = "the child did not stop to be traced";
        endChild(pid);
        return false;
    }
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
        run.problem = failed("ptrace(PTRACE_SETOPTIONS)");
        endChild(pid);
        return false;
    }
    return true;
}

}  // namespace detail

// Forks a child that runs `prepare` (its changes are not counted; a non-zero result ends the
// child with the problem "prepare failed"), then `work`, and ends with `work`'s result as its
// exit code (124 for one outside 0..123). The child is killed as it begins its change numbered
// `killAt` after `prepare` (from 1); with 0 it runs to its end. With `atKill`, that runs in the
// test process while the child is held at the change it is killed at, before the kill. The test
// process must run no other thread.
inline KilledRun runKilledAtChange(std::function<int()> const& prepare,
                                   std::function<int()> const& work, int killAt,
                                   std::function<void()> const& atKill = {}) {
    KilledRun run;
    // A fork copies this thread alone: a lock another thread held would stay held in the child.
    if (detail::threadCount() != 1) {
        run.problem = "the test process runs other threads";
        return run;
    }
    pid_t pid = fork();
    if (pid < 0) {
        run.problem = detail::failed("fork");
        return run;
    }
    if (pid == 0) {
        if (prepare() != 0) _exit(detail::kPrepareFailed);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(detail::kTraceRefused);
        raise(SIGSTOP);
        int rc = work();
        _exit(rc >= 0 && rc < detail::kOutOfRange ? rc : detail::kOutOfRange);
    }
    if (detail::startFollowing(pid, run)) detail::follow(pid, killAt, run, atKill);
    return run;
}

}  // namespace testkill
