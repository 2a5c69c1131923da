// Durable replacement of small files: write beside, sync, rename, sync the folder.
#include "storage/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <boost/filesystem/operations.hpp>

namespace qzsdk {

namespace fs = boost::filesystem;

namespace {

bool writeAll(int fd, char const* data, std::size_t size) {
    while (size > 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) return false;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

bool syncPath(fs::path const& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

fs::path folderOf(fs::path const& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

bool replaceFileDurably(fs::path const& file, std::string const& bytes) {
    boost::system::error_code error;
    fs::path temporary = file;
    temporary += fs::unique_path(".%%%%-%%%%.tmp", error);
    if (error) return false;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        fs::rename(temporary, file, error);
        ok = !error;
    }
    if (!ok) {
        fs::remove(temporary, error);
        return false;
    }
    // The rename is on disk once the folder is.
    return syncPath(folderOf(file), O_RDONLY | O_DIRECTORY);
}

bool moveFileDurably(fs::path const& from, fs::path const& file) {
    if (!syncPath(from, O_RDONLY)) return false;
    boost::system::error_code error;
    fs::rename(from, file, error);
    if (error) return false;
    return syncPath(folderOf(file), O_RDONLY | O_DIRECTORY);
}

bool syncFolder(fs::path const& folder) {
    return syncPath(folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace qzsdk
