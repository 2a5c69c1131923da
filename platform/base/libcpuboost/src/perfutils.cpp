// Request lines to the performance daemon's pipe, opened when first needed and only when it
// is a pipe, never waiting for a reader.
#include "perfutils.h"

#include <errno.h>
#include <fcntl.h>
#include <plog.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <testroot.h>
#include <unistd.h>

#include <mutex>

namespace {

// Sends each request as one text line into a named pipe. The C and C++ functions all end in
// request() on one global object, which opens the pipe at the first request, keeps the descriptor
// for later ones and guards it with a mutex. The object's destructor writes a last line with code
// 4 at normal process exit, provided the pipe is open by then.
const char kFifo[] = "/tmp/perfdFifo";

class PerfUtilsInitializer {
  public:
    // Without this, writing to a pipe whose reader has gone would end the process; with it the
    // write fails with EPIPE and request() answers -1. The setting holds for the whole process,
    // not just for this object.
    PerfUtilsInitializer() { signal(SIGPIPE, SIG_IGN); }
    ~PerfUtilsInitializer() {
        plog_info("def:perfutils:Executing Revert Perfmode: exiting %d", getpid());
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ >= 0) {
            writeLine("4:" + std::to_string(getpid()) + "\n");
            close(fd_);
        }
    }

    int request(int code, const std::string& name, const std::string& tail) {
        if (name.empty()) return -1;
        std::lock_guard<std::mutex> lock(mutex_);
        if (fd_ < 0 && !open(false)) return -1;
        // Process 1234 asking for 800000 under the name scroll sends 2:1234:scroll:800000 and a
        // newline.
        std::string line =
            std::to_string(code) + ":" + std::to_string(getpid()) + ":" + name + tail + "\n";
        if (writeLine(line)) return 0;
        // The failed line is not sent again; the new descriptor serves the next request.
        reopen();
        return -1;
    }

  private:
    // Opens the pipe for writing without creating or truncating anything.
    bool open(bool quiet) {
        std::string path = qzDevicePath(kFifo);
        int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode))) {
            close(fd);
            fd = -1;
            // A successful fstat on a plain file leaves no useful errno, so one is set for the
            // messages that print it.
            errno = EINVAL;
        }
        if (fd < 0) {
            if (!quiet)
                plog_error("def:perfutils:PerfUtilsInitializer:Error opening file %s",
                           strerror(errno));
            return false;
        }
        fd_ = fd;
        return true;
    }

    bool writeLine(const std::string& line) {
        return write(fd_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }

    void reopen() {
        plog_warn("def:perfutils:reopenFifo :due to SIGPIPE ");
        // While the path is missing the old descriptor stays in fd_, and the next request tries it
        // again.
        if (access(qzDevicePath(kFifo).c_str(), F_OK) != 0) {
            plog_error("def:perfutils:File not present  :due to SIGPIPE ");
            return;
        }
        close(fd_);
        fd_ = -1;
        if (!open(true))
            plog_error("def:perfutils:reopenFifo:Error opening file %s", strerror(errno));
    }

    std::mutex mutex_;
    int fd_ = -1;  // the process id is read per line, so a forked child names itself
};

PerfUtilsInitializer g_initializer;

}  // namespace

namespace perfutils {

int startPerfMode(const std::string& name) {
    return g_initializer.request(0, name, "");
}
int stopPerfMode(const std::string& name) {
    return g_initializer.request(1, name, "");
}
int bumpUpCpuFrequency(const std::string& name, unsigned value) {
    return g_initializer.request(2, name, ":" + std::to_string(value));
}

}  // namespace perfutils

extern "C" int perfutils_start_perf_mode(const char* name) {
    return name ? perfutils::startPerfMode(name) : -1;
}
extern "C" int perfutils_stop_perf_mode(const char* name) {
    return name ? perfutils::stopPerfMode(name) : -1;
}
extern "C" int perfutils_bump_up_cpu_frequency(const char* name, int value) {
    return name ? perfutils::bumpUpCpuFrequency(name, static_cast<unsigned>(value)) : -1;
}
