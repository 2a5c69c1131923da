// The record that a move of a database's content keeps in the target folder while it changes
// that folder: what it puts in there and which of the target's files it sets aside, and how to
// tell that the target's database took the content (the move's commit point). It is written
// whole before the first change, and whoever opens the folder next reads it back, checked, to
// put the folder back or finish the move. Also the names a move uses in the target folder.
#pragma once

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace qzsdk {

class MoveNames;

struct MoveRecord {
    // A name under the target folder at which the move puts a file.
    struct Entry {
        boost::filesystem::path relative;
        // The target held a file of that name, which the move sets aside first.
        bool replaces = false;
    };

    // The database file is renamed into the target (mode 0), else its content is copied.
    bool byRename = false;
    // By renaming: the identity of the database file renamed in last. Once the target's
    // database is that file, the target holds the new content.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // By copying: the target's database holds the copied content.
    bool committed = false;
    // By copying: the copied content comes marked with the user version `mark`, so that the
    // target's database, once it holds that mark, tells that it took the copy; `version` is
    // the moved database's own user version, which the target takes once the move is kept.
    // A record of a move that marked nothing says so by its "committed" line alone. The mark
    // goes only once the record says "committed", whoever finishes the move.
    bool marked = false;
    std::int32_t mark = 0;
    std::int32_t version = 0;
    // The move makes the target's "res" folder.
    bool makesResFolder = false;
    // In the order the move puts them in.
    std::vector<Entry> entries;

    // Whether the target of `names` holds the new content: by renaming, its database is the
    // file renamed in; by copying, the record says so, or the target's database holds the
    // mark (`databaseMark`, read by the caller: the record knows no database).
    bool pastCommitPoint(MoveNames const& names, std::int32_t databaseMark = 0) const;
    std::string text() const;
    // Takes a record's text; false, leaving the record unusable, unless the text is a whole
    // record whose every name is one a move into the database `databaseName` uses: "res/" and
    // a file name, "ManifestFile", and by renaming the database and its two logs.
    bool parse(std::string const& text, std::string const& databaseName);
};

// The names that a move into the folder of a database file uses there, for the database
// "book.vzb": the record ".book.vzb-move" and the folder ".book.vzb-kept", which holds the
// target's files set aside under their own names ("res/r01", "ManifestFile", ...), and the
// move's own files, each named after the database: the copy of the target's content while it
// is taken ("book.vzb-taking") and once taken whole ("book.vzb-content"), a file being copied
// in ("book.vzb-copy"), the moved content marked ("book.vzb-marked") and the record while it
// is written ("book.vzb-move").
class MoveNames {
  public:
    explicit MoveNames(boost::filesystem::path const& database);

    boost::filesystem::path const& folder() const { return folder_; }
    std::string const& databaseName() const { return database_; }
    boost::filesystem::path database() const { return folder_ / database_; }
    boost::filesystem::path record() const { return folder_ / ("." + database_ + "-move"); }
    boost::filesystem::path keptFolder() const { return folder_ / ("." + database_ + "-kept"); }
    boost::filesystem::path kept(boost::filesystem::path const& relative) const {
        return keptFolder() / relative;
    }
    boost::filesystem::path takenContent() const { return keptFolder() / (database_ + "-taking"); }
    boost::filesystem::path keptContent() const { return keptFolder() / (database_ + "-content"); }
    boost::filesystem::path copying() const { return keptFolder() / (database_ + "-copy"); }
    boost::filesystem::path markedCopy() const { return keptFolder() / (database_ + "-marked"); }
    boost::filesystem::path recordDraft() const { return keptFolder() / (database_ + "-move"); }
    // Whether a move into the folder left its record or its kept folder there.
    bool left() const;

  private:
    boost::filesystem::path folder_;
    std::string database_;
};

// Writes the record whole: into the draft in the kept folder, synced, renamed over the record,
// the folder synced. False on any failure.
bool writeMoveRecord(MoveNames const& names, MoveRecord const& record);
// 0 with the record read and checked; 1 when there is none; -1 when there is one that cannot
// be read or is not a record of a move into this database.
int readMoveRecord(MoveNames const& names, MoveRecord& record);
// Removes the record and then the kept folder with all it holds (not when it is not a folder),
// each durably. False when either is still there.
bool removeMoveRecord(MoveNames const& names);

}  // namespace qzsdk
