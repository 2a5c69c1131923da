// Daemons as singletons: a pid file locked for the life of the process.
#include <errno.h>
#include <fcntl.h>
#include <plog.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "deviceutil.h"

// Keeps a second copy of a daemon from starting by holding a lock on its pid file. The check
// function opens and locks the file, writes the process id and returns the descriptor, which the
// daemon must keep open and later pass to the clean function. Both answer errors as negative errno
// values and log them.
uint32_t libdeviceutil_g_plog_mask = PLOG_INFO_LEVEL;

#define singleton_error(format, ...)                                                    \
    PLOG_LINE(libdeviceutil_g_plog_mask, PLOG_ERROR, LOG_ERR, "E", "libvexo33:" format, \
              ##__VA_ARGS__)

extern "C" int vexo33_daemon_checksingleton(const char* pidPath) {
    if (!pidPath) {
        singleton_error("InvalidArgument:errno=%d (%s), pid_path=null:path argument not passed in",
                        EINVAL, strerror(EINVAL));
        return -EINVAL;
    }
    if (!*pidPath) {
        singleton_error("InvalidArgument:errno=%d (%s), pid_path=empty:path argument is empty",
                        EINVAL, strerror(EINVAL));
        return -EINVAL;
    }
    // There is no O_TRUNC, because the file may belong to a running daemon whose id must survive a
    // failed start. lockf needs write access.
    int fd = open(pidPath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        int err = errno;
        singleton_error("OpenFailed:errno=%d (%s), pid_path=%s:cannot open pid file", err,
                        strerror(err), pidPath);
        return -err;
    }
    // F_TLOCK fails at once instead of waiting. Such a lock belongs to the process: a forked child
    // does not inherit it, and closing any descriptor of this file in the process drops it.
    if (lockf(fd, F_TLOCK, 0) != 0) {
        int err = errno;
        close(fd);
        if (err == EAGAIN || err == EACCES) {
            singleton_error(
                "LockFailed:errno=%d (%s), pid_path=%s:cannot lock pid file; already "
                "running",
                EALREADY, strerror(EALREADY), pidPath);
            return -EALREADY;
        }
        singleton_error("LockFailed:errno=%d (%s), pid_path=%s:cannot lock pid file", ENOLCK,
                        strerror(ENOLCK), pidPath);
        return -ENOLCK;
    }
    // The lock is ours: the file now holds our id alone, without an older id's tail.
    std::string line = std::to_string(getpid()) + "\n";
    // Writing 678 over an old 12345 without the cut would leave a stray 5 on a second line.
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
        // A short write need not set errno, so EIO stands in when it is 0.
        int err = errno ? errno : EIO;
        singleton_error("WriteFailed:errno=%d (%s), pid_path=%s:write to pid file failed", err,
                        strerror(err), pidPath);
        lockf(fd, F_ULOCK, 0);
        close(fd);
        return -err;
    }
    return fd;
}

extern "C" int vexo33_daemon_cleansingleton(const char* pidPath, int fd) {
    // Also stops a negative error from the check function being passed on as a descriptor.
    if (!pidPath || fd <= 0) {
        singleton_error("InvalidArgument:errno=%d (%s):invalid file handle or path", EINVAL,
                        strerror(EINVAL));
        return -EINVAL;
    }
    // Closing gives up the lock. If it fails, the function returns before the unlink and the pid
    // file stays.
    if (close(fd) != 0) {
        int err = errno;
        singleton_error("CloseFailed:errno=%d (%s), pid_path=%s, fd=%d:cannot close pid file", err,
                        strerror(err), pidPath, fd);
        return -err;
    }
    if (unlink(pidPath) != 0) {
        int err = errno;
        singleton_error("UnlinkFailed:errno=%d (%s), pid_path=%s, fd=%d:cannot remove link to file",
                        err, strerror(err), pidPath, fd);
        return -err;
    }
    return 0;
}
