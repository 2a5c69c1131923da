// The files that lie beside a database and go along when its content moves into another
// folder (the files of its path payloads under "res", the manifest, and for a move by renaming
// the database file with its logs). Each is linked into the target folder, or copied where no
// link can be made, while the source keeps its own, or renamed into it; a target file of the
// same name is set aside first. Unless the move is kept, what was put into the target is taken
// out again and what was set aside is put back; when it is kept, what was set aside and the
// source's linked files are removed.
#pragma once

#include <boost/filesystem/path.hpp>
#include <vector>

namespace qzsdk {

class CarriedFiles {
  public:
    CarriedFiles(boost::filesystem::path from, boost::filesystem::path to);
    // Takes back what was put into the target, unless the move was kept or left.
    ~CarriedFiles();
    CarriedFiles(CarriedFiles const&) = delete;
    CarriedFiles& operator=(CarriedFiles const&) = delete;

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
    // The target keeps what was carried; what was set aside there and the source's linked
    // files are removed.
    void keep();
    // The target keeps what was carried and the source keeps its files; what was set aside is
    // removed.
    void leave();
    // Takes out of the target what was put there, in the reverse order, puts back what was set
    // aside and what was renamed, and syncs the folders; nothing is left to take back.
    void takeBack();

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
    // Renames a file (not a folder) at `path` to a hidden name of its own in the same folder;
    // true when the name is free then.
    bool setAside(boost::filesystem::path const& path);
    // Copies the file to `destination` through a temporary name of its own in the same folder.
    static bool placeCopy(boost::filesystem::path const& source,
                          boost::filesystem::path const& destination);

    boost::filesystem::path from_;
    boost::filesystem::path to_;
    // Linked or copied, under both folders.
    std::vector<boost::filesystem::path> carried_;
    std::vector<Change> changes_;
    std::vector<boost::filesystem::path> madeFolders_;
    bool kept_ = false;
};

}  // namespace qzsdk
