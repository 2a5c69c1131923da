// Starts the JPEG XR helper program with posix_spawn (no shell, no search path), talks to it
// over a socket pair within a time limit, and always reaps it.
#include "qz/images/JxrHelperClient.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

extern char** environ;

namespace qz::jxrhelper {

namespace {

using JxrClock = std::chrono::steady_clock;

// Time the helper gets: enough for the largest image on a slow device, short enough that a
// helper stuck in a loop does not hold the reader for long.
std::chrono::milliseconds jxrTimeLimit(Op op, uint64_t pixels) {
    if (op == Op::kHeader) return std::chrono::milliseconds(5000);
    return std::chrono::milliseconds(5000 + pixels / (4u << 20) * 1000);
}

// The file the given address lies in, from the process's own mappings; empty when none.
std::string jxrMappedFileOf(const void* address) {
    std::ifstream maps("/proc/self/maps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::string perms, offset, device, inode, path;
        fields >> std::hex >> start >> dash >> end >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, path);
        if (at >= start && at < end && !path.empty() && path[0] == '/') return path;
    }
    return {};
}

std::string findJxrProgram() {
    // The dynamic linker's name for our file is its path as loaded; the mappings give the
    // absolute one when that was relative.
    Dl_info info{};
    std::string self;
    if (dladdr(reinterpret_cast<const void*>(&findJxrProgram), &info) != 0 && info.dli_fname &&
        info.dli_fname[0] == '/') {
        self = info.dli_fname;
    } else {
        self = jxrMappedFileOf(reinterpret_cast<const void*>(&findJxrProgram));
    }
    const size_t slash = self.rfind('/');
    if (slash == std::string::npos) return {};
    return self.substr(0, slash + 1) + kProgramName;
}

// One run of the helper. Its end kills and reaps the process whatever happened.
class JxrHelperRun {
  public:
    JxrHelperRun(Op op, uint64_t pixels) : m_deadline(JxrClock::now() + jxrTimeLimit(op, pixels)) {}
    ~JxrHelperRun() {
        if (m_fd >= 0) close(m_fd);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            reap();
        }
    }
    JxrHelperRun(const JxrHelperRun&) = delete;
    JxrHelperRun& operator=(const JxrHelperRun&) = delete;

    bool start(const std::string& program) {
        int pair[2];
        if (program.empty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            return false;
        }
        m_fd = pair[0];
        // The helper's end moves to its channel number; below that it could be overwritten.
        int theirs = pair[1];
        if (theirs <= kChannelFd) {
            theirs = fcntl(pair[1], F_DUPFD_CLOEXEC, kChannelFd + 1);
            close(pair[1]);
            if (theirs < 0) return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, theirs, kChannelFd);
        // The helper starts with no signal blocked or ignored, whatever the calling thread has.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(theirs);
        if (rc != 0) return false;
        m_pid = pid;
        return true;
    }

    bool send(const void* data, size_t size) {
        const auto* at = static_cast<const unsigned char*>(data);
        while (size > 0) {
            if (!waitFor(POLLOUT)) return false;
            const ssize_t n = ::send(m_fd, at, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            at += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // The request is complete: the helper sees the end of its input.
    void finishSending() { shutdown(m_fd, SHUT_WR); }

    bool receive(void* out, size_t size) {
        auto* at = static_cast<unsigned char*>(out);
        while (size > 0) {
            if (!waitFor(POLLIN)) return false;
            const ssize_t n = recv(m_fd, at, size, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return false;
            at += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // After a whole answer: the helper closes its end and exits with status 0.
    bool endedWell() {
        char extra;
        if (!waitFor(POLLIN) || recv(m_fd, &extra, 1, MSG_DONTWAIT) != 0) return false;
        return reap();
    }

  private:
    bool waitFor(short events) {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - JxrClock::now());
            if (left.count() <= 0) return false;
            pollfd p{m_fd, events, 0};
            const int n = poll(&p, 1, static_cast<int>(left.count()));
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return false;
        }
    }

    // True when the helper exited with status 0, or when the host reaps its children itself
    // (the status is then unknown and the complete answer counts).
    bool reap() {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(m_pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        m_pid = -1;
        if (r < 0) return errno == ECHILD;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    JxrClock::time_point m_deadline;
    pid_t m_pid = -1;
    int m_fd = -1;
};

bool sendJxrFile(JxrHelperRun& run, const qzio::__ISimpleIStream& stream, uint64_t size) {
    if (!stream.seekAbsolute(0)) return false;
    unsigned char block[64 * 1024];
    for (uint64_t left = size; left > 0;) {
        const unsigned want = static_cast<unsigned>(std::min<uint64_t>(left, sizeof block));
        if (stream.readBytes(block, want) != want || !run.send(block, want)) return false;
        left -= want;
    }
    run.finishSending();
    return true;
}

bool validJxrReply(const JxrReply& reply) {
    if (reply.magic != kMagic || reply.status != Status::kOk) return false;
    if (reply.channels != 1 && reply.channels != 3) return false;
    if (reply.width == 0 || reply.height == 0) return false;
    return uint64_t(reply.width) * reply.height <= kMaxPixels;
}

}  // namespace

const std::string& programPath() {
    static const std::string path = findJxrProgram();
    return path;
}

bool ask(const qzio::__ISimpleIStream& stream, Op op, uint64_t pixels, Answer& answer) {
    const uint64_t size = stream.dataLength();
    if (size == 0 || size > kMaxCodedBytes) return false;
    JxrHelperRun run(op, pixels);
    const JxrRequest request{kMagic, op, size};
    if (!run.start(programPath()) || !run.send(&request, sizeof request) ||
        !sendJxrFile(run, stream, size)) {
        return false;
    }
    JxrReply reply;
    if (!run.receive(&reply, sizeof reply) || !validJxrReply(reply)) return false;
    std::unique_ptr<uint8_t[]> rows;
    if (op == Op::kDecode) {
        const size_t bytes = size_t(reply.width) * reply.height * reply.channels;
        rows.reset(new (std::nothrow) uint8_t[bytes]);
        if (!rows || !run.receive(rows.get(), bytes)) return false;
    }
    if (!run.endedWell()) return false;
    answer.width = reply.width;
    answer.height = reply.height;
    answer.channels = reply.channels;
    answer.pixels = std::move(rows);
    return true;
}

}  // namespace qz::jxrhelper
