// Files carried beside a moved database: linked, copied or renamed into the target folder over
// target files set aside, taken back (and those put back) when the move fails, removed from the
// source (and those set aside removed) when it is kept.
#include "storage/CarriedFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "storage/DurableFile.h"

namespace qzsdk {

namespace fs = boost::filesystem;

namespace {

// Copies the bytes of `source` into the new file `destination` with plain reads and writes,
// which work between any two file systems.
bool copyFileBytes(fs::path const& source, fs::path const& destination) {
    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    char buffer[64 * 1024];
    while (ok) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t put = 0; ok && put < got;) {
            ssize_t done = ::write(out, buffer + put, static_cast<std::size_t>(got - put));
            if (done < 0 && errno == EINTR) continue;
            ok = done > 0;
            put += done;
        }
    }
    ::close(in);
    if (out >= 0) ok = ::close(out) == 0 && ok;
    return ok;
}

void addOnce(std::vector<fs::path>& folders, fs::path const& folder) {
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
}

}  // namespace

CarriedFiles::CarriedFiles(fs::path from, fs::path to)
    : from_(std::move(from)), to_(std::move(to)) {}

CarriedFiles::~CarriedFiles() {
    if (!kept_) takeBack();
}

bool CarriedFiles::carry(fs::path const& relative) {
    fs::path const source = from_ / relative;
    fs::path const destination = to_ / relative;
    if (!makeFolder(destination.parent_path())) return false;
    // The same file may be there already, linked by a move that was cut short.
    boost::system::error_code error;
    bool const there = fs::equivalent(source, destination, error) && !error;
    if (!there) {
        if (!setAside(destination)) return false;
        if (::link(source.c_str(), destination.c_str()) != 0 && !placeCopy(source, destination))
            return false;
        changes_.push_back({Change::kMade, destination, {}});
    }
    carried_.push_back(relative);
    return true;
}

bool CarriedFiles::move(fs::path const& fromName, fs::path const& toName, bool required) {
    fs::path const source = from_ / fromName;
    fs::path const destination = to_ / toName;
    boost::system::error_code error;
    bool const present = fs::exists(fs::symlink_status(source, error));
    if (!present && required) return false;
    if (!setAside(destination)) return false;
    if (!present) return true;
    fs::rename(source, destination, error);
    if (error) return false;
    changes_.push_back({Change::kRenamed, destination, source});
    return true;
}

bool CarriedFiles::setAside(fs::path const& path) {
    boost::system::error_code error;
    fs::file_status const status = fs::symlink_status(path, error);
    if (status.type() == fs::file_not_found) return true;
    if (error || status.type() == fs::directory_file) return false;
    fs::path const aside = path.parent_path() / fs::unique_path(".%%%%-%%%%.kept", error);
    if (error) return false;
    fs::rename(path, aside, error);
    if (error) return false;
    changes_.push_back({Change::kSetAside, path, aside});
    return true;
}

bool CarriedFiles::placeCopy(fs::path const& source, fs::path const& destination) {
    boost::system::error_code error;
    fs::path const temporary = destination.parent_path() / fs::unique_path(".%%%%-%%%%.tmp", error);
    if (error) return false;
    // No link between two file systems, nor on one that keeps none: a copy then.
    if (copyFileBytes(source, temporary) && moveFileDurably(temporary, destination)) return true;
    fs::remove(temporary, error);
    return false;
}

bool CarriedFiles::makeFolder(fs::path const& folder) {
    boost::system::error_code error;
    if (fs::is_directory(folder, error)) return true;
    if (!fs::create_directory(folder, error) || error) return false;
    madeFolders_.push_back(folder);
    return true;
}

bool CarriedFiles::sync() const {
    std::vector<fs::path> folders;
    for (fs::path const& relative : carried_) addOnce(folders, (to_ / relative).parent_path());
    for (Change const& change : changes_) addOnce(folders, change.path.parent_path());
    for (fs::path const& folder : madeFolders_) addOnce(folders, folder.parent_path());
    return std::all_of(folders.begin(), folders.end(), syncFolder);
}

void CarriedFiles::keep() {
    leave();
    boost::system::error_code error;
    for (fs::path const& relative : carried_) {
        fs::path const source = from_ / relative;
        // A folder the two sides share holds one file, the target's.
        if (fs::equivalent(source.parent_path(), (to_ / relative).parent_path(), error)) continue;
        fs::remove(source, error);
    }
}

void CarriedFiles::leave() {
    kept_ = true;
    boost::system::error_code error;
    for (Change const& change : changes_) {
        if (change.kind == Change::kSetAside) fs::remove(change.other, error);
    }
}

void CarriedFiles::takeBack() {
    boost::system::error_code error;
    std::vector<fs::path> folders;
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        if (change->kind == Change::kMade) {
            fs::remove(change->path, error);
        } else if (change->kind == Change::kRenamed) {
            fs::rename(change->path, change->other, error);
            addOnce(folders, change->other.parent_path());
        } else {
            fs::rename(change->other, change->path, error);
        }
        addOnce(folders, change->path.parent_path());
    }
    // A folder goes only when it is empty again.
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder) {
        fs::remove(*folder, error);
        addOnce(folders, folder->parent_path());
    }
    for (fs::path const& folder : folders) syncFolder(folder);
    changes_.clear();
    madeFolders_.clear();
    carried_.clear();
}

}  // namespace qzsdk
