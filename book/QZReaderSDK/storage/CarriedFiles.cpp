// Files carried beside a moved database: linked or copied into the target folder, taken back
// when the move fails, removed from the source when it is kept.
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
    int const failure = ::link(source.c_str(), destination.c_str()) == 0 ? 0 : errno;
    // The same file may be there already, linked by a move that was cut short.
    boost::system::error_code error;
    bool const there = failure == EEXIST && fs::equivalent(source, destination, error);
    if (failure == 0 || (!there && placeAside(source, destination))) {
        placed_.push_back(destination);
    } else if (!there) {
        return false;
    }
    carried_.push_back(relative);
    return true;
}

bool CarriedFiles::placeAside(fs::path const& source, fs::path const& destination) {
    boost::system::error_code error;
    fs::path const temporary = destination.parent_path() / fs::unique_path(".%%%%-%%%%.tmp", error);
    if (error) return false;
    bool made = ::link(source.c_str(), temporary.c_str()) == 0;
    // No link between two file systems, nor on one that keeps none: a copy then.
    if (!made) made = copyFileBytes(source, temporary);
    if (made && moveFileDurably(temporary, destination)) return true;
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
    auto note = [&folders](fs::path const& folder) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    for (fs::path const& relative : carried_) note((to_ / relative).parent_path());
    for (fs::path const& folder : madeFolders_) note(folder.parent_path());
    return std::all_of(folders.begin(), folders.end(), syncFolder);
}

void CarriedFiles::keep() {
    kept_ = true;
    boost::system::error_code error;
    for (fs::path const& relative : carried_) {
        fs::path const source = from_ / relative;
        // A folder the two sides share holds one file, the target's.
        if (fs::equivalent(source.parent_path(), (to_ / relative).parent_path(), error)) continue;
        fs::remove(source, error);
    }
}

void CarriedFiles::takeBack() {
    boost::system::error_code error;
    for (auto file = placed_.rbegin(); file != placed_.rend(); ++file) fs::remove(*file, error);
    // A folder goes only when it is empty again.
    for (auto folder = madeFolders_.rbegin(); folder != madeFolders_.rend(); ++folder)
        fs::remove(*folder, error);
    placed_.clear();
    madeFolders_.clear();
}

}  // namespace qzsdk
