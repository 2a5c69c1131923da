// The files that lie beside a database and go along when its content moves into another
// folder (the files of its path payloads under "res", the manifest, and for a move by renaming
// the database file with its logs). Before the first change in the target folder the move's
// record is written there (MoveRecord.h). Each file is then linked into the target folder, or
// copied where no link can be made, while the source keeps its own, or renamed into it; a
// target file of the same name is first set aside into the target's kept folder, under its own
// name. Unless the move is kept, what was put into the target is taken out again and what was
// set aside is put back; when it is kept, what was set aside and the source's linked files are
// removed. Either way the record goes, with the kept folder after it, once the target holds one
// content whole. A move that ended before either is finished from its record by whoever opens
// the target next.
#pragma once

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "storage/MoveRecord.h"

namespace qzsdk {

class CarriedFiles {
  public:
    // `database` is the target's database file, in the target folder `to`.
    CarriedFiles(boost::filesystem::path from, boost::filesystem::path to,
                 boost::filesystem::path const& database);
    // Takes back what was put into the target, unless the move was kept or left.
    ~CarriedFiles();
    CarriedFiles(CarriedFiles const&) = delete;
    CarriedFiles& operator=(CarriedFiles const&) = delete;

    // Records in the target, before anything there changes, what the move will put in: the
    // files at `carried` (names under both folders, as carry takes them) and, with
    // `renamedDatabase` (the source's database file, which must exist), the target's names
    // `renamed` that move takes, in order, the database last. False when it cannot.
    bool record(std::vector<boost::filesystem::path> const& carried,
                std::vector<boost::filesystem::path> const& renamed,
                boost::filesystem::path const& renamedDatabase);
    // The record says that the target's database holds the copied content, or no longer
    // does; false when it cannot be written.
    bool commit(bool committed);
    // The record says that the copied content comes marked with the user version `mark`, the
    // moved database's own being `version` (MoveRecord); false when it cannot be written.
    bool expectMark(std::int32_t mark, std::int32_t version);
    MoveNames const& names() const { return names_; }

    // Puts the source's file at `relative` (under the source folder) at the same place under
    // the target folder, a file of that name there set aside; false when it cannot (a folder
    // holds the name, the disk is full, ...).
    bool carry(boost::filesystem::path const& relative);
    // Renames the source's file `fromName` to `toName` in the target folder, a file of that
    // name there set aside (also when the source has no such file, unless it must have one);
    // false when it cannot.
    bool move(boost::filesystem::path const& fromName, boost::filesystem::path const& toName,
              bool required);
    // The names made, set aside or renamed in the target, on disk; false when a folder cannot
    // be synced.
    bool sync() const;
    // The target keeps what was carried; what was set aside, the record and the source's
    // linked files are removed.
    void keep();
    // The target keeps what was carried and the source keeps its files; what was set aside
    // and the record are removed.
    void leave();
    // Takes out of the target what was put there, in the reverse order, puts back what was set
    // aside and what was renamed, syncs the folders and removes the record; nothing is left to
    // take back.
    void takeBack();

    // Finishes the move whose record was read from the target of `names`: before its commit
    // point (`committed` false) the target's files are put back as they were, from what was
    // set aside; after it they stay. Then what was set aside and the record are removed.
    // False when a file cannot be put back or the record removed.
    static bool finish(MoveNames const& names, MoveRecord const& record, bool committed);

  private:
    // One change made in the target, in order.
    struct Change {
        enum Kind { kSetAside, kMade, kRenamed } kind;
        // The name under the target.
        boost::filesystem::path path;
        // Set aside: the name the target's file went to; renamed: the source's file.
        boost::filesystem::path other;
    };

    bool makeFolder(boost::filesystem::path const& folder);
    // Renames a file (not a folder) at `relative` under the target into the kept folder, under
    // the same name; true when the name is free then.
    bool setAside(boost::filesystem::path const& relative);
    // Copies the file to `destination` through the move's copying name.
    bool placeCopy(boost::filesystem::path const& source,
                   boost::filesystem::path const& destination) const;

    boost::filesystem::path from_;
    boost::filesystem::path to_;
    MoveNames names_;
    MoveRecord record_;
    std::set<std::string> recordedNames_;
    bool recorded_ = false;
    // Linked or copied, under both folders.
    std::vector<boost::filesystem::path> carried_;
    std::vector<Change> changes_;
    std::vector<boost::filesystem::path> madeFolders_;
    bool kept_ = false;
};

}  // namespace qzsdk
