// Durable replacement of small files: write beside, sync, rename, sync the folder.
#include "storage/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>

#include "durable_file.h"

namespace qzsdk {

namespace fs = boost::filesystem;

namespace {

bool syncFile(fs::path const& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    // close stands first so that it runs even after a failed fsync; otherwise the descriptor would
    // leak.
    return ::close(fd) == 0 && ok;
}

// A bare name such as "notes.db" has an empty parent, which cannot be opened as a folder; "."
// stands for it.
fs::path folderOf(fs::path const& file) {
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

bool replaceFileDurably(fs::path const& file, std::string const& bytes) {
    return qzReplaceFile(file.string(), bytes, 0644) == 0;
}

bool moveFileDurably(fs::path const& from, fs::path const& file) {
    // The contents must be on disk before the rename, or a crash could leave the new name on
    // incomplete data.
    if (!syncFile(from)) return false;
    boost::system::error_code error;
    fs::rename(from, file, error);
    if (error) return false;
    return qz_sync_folder(folderOf(file).c_str()) == 0;
}

bool syncFolder(fs::path const& folder) {
    return qz_sync_folder(folder.c_str()) == 0;
}

}  // namespace qzsdk
