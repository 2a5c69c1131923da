// Files carried beside a moved database: recorded in the target first, then linked, copied or
// renamed into the target folder over target files set aside into its kept folder, taken back
// (and those put back) when the move fails, removed from the source (and those set aside
// removed) when it is kept; and a move that ended before either, finished from its record.
#include "storage/CarriedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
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

bool isPresent(fs::path const& path) {
    boost::system::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_not_found;
}

// Makes the folder unless it is one already.
bool haveFolder(fs::path const& folder) {
    boost::system::error_code error;
    if (fs::symlink_status(folder, error).type() == fs::directory_file) return true;
    return fs::create_directory(folder, error) && !error;
}

// Puts one name of the target back as it was before the move, from what was set aside; a file
// the move added goes.
bool putBack(MoveNames const& names, MoveRecord::Entry const& entry) {
    fs::path const at = names.folder() / entry.relative;
    fs::path const aside = names.kept(entry.relative);
    boost::system::error_code error;
    if (isPresent(aside)) {
        fs::rename(aside, at, error);
        return !error;
    }
    // Not set aside: the target's own file, or a file the move put where the target had none.
    if (entry.replaces) return true;
    fs::file_type const type = fs::symlink_status(at, error).type();
    if (type != fs::regular_file && type != fs::symlink_file) return true;
    fs::remove(at, error);
    return !error;
}

}  // namespace

CarriedFiles::CarriedFiles(fs::path from, fs::path to, fs::path const& database)
    : from_(std::move(from)), to_(std::move(to)), names_(database) {}

CarriedFiles::~CarriedFiles() {
    if (!kept_) takeBack();
}

bool CarriedFiles::record(std::vector<fs::path> const& carried,
                          std::vector<fs::path> const& renamed, fs::path const& renamedDatabase) {
    MoveRecord record;
    boost::system::error_code error;
    bool setsAsideInRes = false;
    for (fs::path const& relative : carried) {
        // The same file may be there already, linked by an earlier move.
        if (fs::equivalent(from_ / relative, to_ / relative, error) && !error) continue;
        bool const replaces = isPresent(to_ / relative);
        bool const inRes = relative.parent_path() == "res";
        if (inRes && !fs::is_directory(to_ / "res", error)) record.makesResFolder = true;
        setsAsideInRes = setsAsideInRes || (replaces && inRes);
        record.entries.push_back({relative, replaces});
    }
    if (!renamed.empty()) {
        struct stat status {};
        if (::lstat(renamedDatabase.c_str(), &status) != 0) return false;
        record.byRename = true;
        record.device = static_cast<std::uint64_t>(status.st_dev);
        record.inode = static_cast<std::uint64_t>(status.st_ino);
        for (fs::path const& name : renamed)
            record.entries.push_back({name, isPresent(to_ / name)});
    }
    recorded_ = true;
    if (!haveFolder(names_.keptFolder()) ||
        (setsAsideInRes && !haveFolder(names_.keptFolder() / "res")) ||
        !writeMoveRecord(names_, record)) {
        return false;
    }
    for (MoveRecord::Entry const& entry : record.entries)
        recordedNames_.insert(entry.relative.string());
    record_ = std::move(record);
    return true;
}

bool CarriedFiles::commit(bool committed) {
    record_.committed = committed;
    return writeMoveRecord(names_, record_);
}

bool CarriedFiles::expectMark(std::int32_t mark, std::int32_t version) {
    record_.marked = true;
    record_.mark = mark;
    record_.version = version;
    return writeMoveRecord(names_, record_);
}

bool CarriedFiles::carry(fs::path const& relative) {
    // Not recorded: the target holds the source's file already.
    if (recordedNames_.count(relative.string()) != 0) {
        fs::path const source = from_ / relative;
        fs::path const destination = to_ / relative;
        if (!makeFolder(destination.parent_path())) return false;
        if (!setAside(relative)) return false;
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
    bool const present = isPresent(source);
    if (!present && required) return false;
    if (!setAside(toName)) return false;
    if (!present) return true;
    boost::system::error_code error;
    fs::rename(source, destination, error);
    if (error) return false;
    changes_.push_back({Change::kRenamed, destination, source});
    return true;
}

bool CarriedFiles::setAside(fs::path const& relative) {
    fs::path const path = to_ / relative;
    boost::system::error_code error;
    fs::file_status const status = fs::symlink_status(path, error);
    if (status.type() == fs::file_not_found) return true;
    if (error || status.type() == fs::directory_file) return false;
    fs::path const aside = names_.kept(relative);
    if (!haveFolder(aside.parent_path())) return false;
    fs::rename(path, aside, error);
    if (error) return false;
    changes_.push_back({Change::kSetAside, path, aside});
    return true;
}

bool CarriedFiles::placeCopy(fs::path const& source, fs::path const& destination) const {
    boost::system::error_code error;
    fs::path const temporary = names_.copying();
    // No link between two file systems, nor on one that keeps none: a copy then.
    fs::remove(temporary, error);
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
    for (Change const& change : changes_) {
        addOnce(folders, change.path.parent_path());
        if (change.kind == Change::kSetAside) addOnce(folders, change.other.parent_path());
    }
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
    // What was set aside lies in the kept folder, which goes with the record.
    if (recorded_) removeMoveRecord(names_);
    recorded_ = false;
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
    // The record goes once the target is as it was.
    if (recorded_) removeMoveRecord(names_);
    recorded_ = false;
    changes_.clear();
    madeFolders_.clear();
    carried_.clear();
}

bool CarriedFiles::finish(MoveNames const& names, MoveRecord const& record, bool committed) {
    if (!committed) {
        bool ok = true;
        std::vector<fs::path> folders;
        for (auto entry = record.entries.rbegin(); entry != record.entries.rend(); ++entry) {
            ok = putBack(names, *entry) && ok;
            addOnce(folders, (names.folder() / entry->relative).parent_path());
        }
        boost::system::error_code error;
        // Only when it is empty again.
        if (record.makesResFolder) fs::remove(names.folder() / "res", error);
        addOnce(folders, names.folder());
        for (fs::path const& folder : folders) {
            if (fs::is_directory(folder, error)) ok = syncFolder(folder) && ok;
        }
        if (!ok) return false;
    }
    return removeMoveRecord(names);
}

}  // namespace qzsdk
