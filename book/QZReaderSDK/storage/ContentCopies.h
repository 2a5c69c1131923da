// The copies of database content that a move by copying makes in the target's kept folder: the
// target's own content, which can be put back, and the moved content marked with a number of
// the move's own, which the target's database takes in one transaction and by which it tells,
// after a kill, that it holds the moved content. Also the connections and the online backup
// they are made with.
#pragma once

#include <sqlite3.h>

#include <boost/filesystem/path.hpp>
#include <cstdint>

#include "storage/MoveRecord.h"

namespace qzsdk {

// A connection of its own on a database file, through the named file system; an SQLite code
// (on failure no connection).
int openConnection(boost::filesystem::path const& path, int flags, char const* fileSystem,
                   sqlite3*& connection);

// The main database of `from` copied over that of `to` with the online backup, in one
// transaction of `to`; a storage code (19 when the copy cannot be started).
int backupInto(sqlite3* to, sqlite3* from);

// A database's content copied into the kept folder of a move into its folder, from which it
// can be put back, also by whoever finishes the move after it was cut short: it is written
// under a name of its own, synced, and then takes its kept name. It goes with the kept folder.
class KeptContent {
  public:
    KeptContent(MoveNames const& names, char const* fileSystem)
        : fileSystem_(fileSystem), taking_(names.takenContent()), path_(names.keptContent()) {}

    // Copies the content of the connection's database into the file; a storage code.
    int take(sqlite3* connection);
    // Copies the kept content back over the connection's database; a storage code.
    int putBack(sqlite3* connection);

  private:
    char const* fileSystem_;
    boost::filesystem::path taking_;
    boost::filesystem::path path_;
};

// The moved content, copied into the target's kept folder and marked there: its user version
// set to a number unlike the target's and the moved database's own. Copied over the target's
// database, the mark comes with the content in the same transaction; the target takes the
// moved database's own version back once the move is kept (`unmarkDatabase`).
class MarkedCopy {
  public:
    MarkedCopy(MoveNames const& names, char const* fileSystem)
        : fileSystem_(fileSystem), path_(names.markedCopy()) {}
    ~MarkedCopy();
    MarkedCopy(MarkedCopy const&) = delete;
    MarkedCopy& operator=(MarkedCopy const&) = delete;

    // Copies the content of `source` and marks it with a number unlike the user version of
    // `source` and `target`; a storage code.
    int make(sqlite3* source, sqlite3* target);
    // Copies the marked content over the target's database, in one transaction of it; a
    // storage code.
    int copyInto(sqlite3* target);
    std::int32_t mark() const { return mark_; }
    // The moved database's own user version.
    std::int32_t version() const { return version_; }

  private:
    char const* fileSystem_;
    boost::filesystem::path path_;
    sqlite3* copy_ = nullptr;
    std::int32_t mark_ = 0;
    std::int32_t version_ = 0;
};

// The user version of the database file, through a connection of its own that waits out another
// connection's hold on the file as the storage does; a storage code.
int readDatabaseMark(boost::filesystem::path const& database, std::int32_t& mark);
// Gives the database file the user version `version` where it still holds `mark`, through the
// connection (or, without one, a connection of its own); a storage code.
int unmarkDatabase(boost::filesystem::path const& database, sqlite3* connection, std::int32_t mark,
                   std::int32_t version);

}  // namespace qzsdk
