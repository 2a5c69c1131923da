// Helpers of the database storage tests: temporary directories, note fragments made from
// text, the sqlite3 command-line tool over a database file, a file system that fails a
// chosen write or sync, and a limit on the size of written files.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "storage/IDBStorage.h"

namespace dbtest {

class ScratchDir {
  public:
    // Under the system's temporary folder, or under `base` when given.
    explicit ScratchDir(boost::filesystem::path const& base = {});
    ~ScratchDir();
    ScratchDir(ScratchDir const&) = delete;
    ScratchDir& operator=(ScratchDir const&) = delete;
    boost::filesystem::path const& path() const { return path_; }

  private:
    boost::filesystem::path path_;
};

// A fragment of kind `kind` holding the text, with (key, value) properties.
std::shared_ptr<qzsdk::IFragment> fragment(
    std::string const& id, std::string const& bytes,
    std::vector<std::pair<std::string, std::string>> const& properties = {}, int kind = 0);
// The payload of a fragment as text.
std::string payloadText(qzsdk::IFragment const& fragment);
// The stored payload of an id, or "<code>" when it cannot be read.
std::string read(qzsdk::IDBStorage& store, std::string const& id);

// Runs SQL through the sqlite3 tool; its standard output.
std::string cli(boost::filesystem::path const& database, std::string const& sql);

// A file system registered as SQLite's default over the real one; from arm(n) on, the n-th
// write or sync (counting from 1) fails with an I/O error, and so does every later one.
class FailingVfs {
  public:
    static void install();
    // The real file system becomes the default again.
    static void uninstall();
    static void arm(int n);
    static void disarm();
    // Writes and syncs seen since arm.
    static int operations();
};

// While it lives, files of this process may not grow past `limit` bytes: a write beyond
// fails as on a full disk (the signal that would end the process is ignored meanwhile).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(unsigned long limit);
    ~FileSizeLimit();
    FileSizeLimit(FileSizeLimit const&) = delete;
    FileSizeLimit& operator=(FileSizeLimit const&) = delete;

  private:
    unsigned long savedSoft_ = 0;
    void (*savedHandler_)(int) = nullptr;
};

}  // namespace dbtest
