// Whole-file replacement: write beside, sync, rename over, sync the folder.
#include "durable_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside `path` that nothing else uses yet, opened for writing; -1 with errno.
int openBeside(const std::string& path, mode_t mode, std::string& temporary) {
    const std::string stem = folderOf(path) + "/." + nameOf(path) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned int salt = 0;
        if (getrandom(&salt, sizeof salt, 0) != static_cast<ssize_t>(sizeof salt))
            salt = static_cast<unsigned int>(getpid()) * 7919u + static_cast<unsigned int>(attempt);
        temporary = stem + std::to_string(salt) + ".tmp";
        int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      mode & 07777);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (done == 0) return EIO;
        data += done;
        size -= static_cast<size_t>(done);
    }
    return 0;
}

// Gives the new file the mode (and, where allowed, the owner) it is to have.
int setMode(int fd, const std::string& path, mode_t mode, int flags) {
    if (flags & QZ_REPLACE_EXACT_MODE) return fchmod(fd, mode & 07777) == 0 ? 0 : errno;
    struct stat old {};
    if (stat(path.c_str(), &old) != 0) return 0;  // a new file: `mode` less the umask
    if (fchmod(fd, old.st_mode & 07777) != 0) return errno;
    struct stat mine {};
    if (fstat(fd, &mine) == 0 && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
        fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only a privileged writer may keep another user's ownership; the bytes matter more.
    }
    return 0;
}

// Writes, syncs and closes the new file; errno of the first step that failed, else 0.
int fill(int fd, const std::string& path, const void* data, size_t size, mode_t mode, int flags) {
    int error = setMode(fd, path, mode, flags);
    if (!error) error = writeAll(fd, static_cast<const char*>(data), size);
    if (!error && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && !error) error = errno;
    return error;
}

}  // namespace

extern "C" int qz_replace_failed_writing(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO;
}

extern "C" int qz_sync_folder(const char* folder) {
    if (!folder) return EINVAL;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && !error) error = errno;
    return error;
}

extern "C" int qz_replace_file(const char* path, const void* data, size_t size, mode_t mode,
                               int flags) {
    if (!path || !*path || (!data && size)) return EINVAL;
    const std::string target = path;
    std::string temporary;
    int fd = openBeside(target, mode, temporary);
    if (fd < 0) return errno;
    int error = fill(fd, target, data, size, mode, flags);
    if (!error && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        unlink(temporary.c_str());
        return error;
    }
    // The file is replaced once the rename is done; the new name is on disk once the folder
    // is, and a folder that cannot be synced leaves that to the system's own write-back.
    const std::string folder = folderOf(target);
    if (int sync = qz_sync_folder(folder.c_str()))
        syslog(LOG_WARNING,
               "W durablefile:FOLDER_SYNC_FAILED:folder=%s,error=%s:the file is replaced, its "
               "new name not yet synced",
               folder.c_str(), strerror(sync));
    return 0;
}
