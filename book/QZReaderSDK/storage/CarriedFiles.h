// The files that lie beside a database and go along when its content moves into another
// folder (the files of its path payloads under "res", the manifest). Each is linked into the
// target folder, or copied where no link can be made, while the source keeps its own; what was
// put into the target is taken out again unless the move is kept, and the source's files are
// removed only when it is.
#pragma once

#include <boost/filesystem/path.hpp>
#include <vector>

namespace qzsdk {

class CarriedFiles {
  public:
    CarriedFiles(boost::filesystem::path from, boost::filesystem::path to);
    // Takes back what was put into the target, unless the move was kept.
    ~CarriedFiles();
    CarriedFiles(CarriedFiles const&) = delete;
    CarriedFiles& operator=(CarriedFiles const&) = delete;

    // Puts the source's file at `relative` (under the source folder) at the same place under
    // the target folder, over a file of that name; false when it cannot (a folder holds the
    // name, the disk is full, ...).
    bool carry(boost::filesystem::path const& relative);
    // The names made in the target, on disk; false when a folder cannot be synced.
    bool sync() const;
    // The target keeps what was carried; the source's files of it are removed.
    void keep();

  private:
    bool makeFolder(boost::filesystem::path const& folder);
    // Puts the file at `destination` through a name of its own in the same folder.
    static bool placeAside(boost::filesystem::path const& source,
                           boost::filesystem::path const& destination);
    void takeBack();

    boost::filesystem::path from_;
    boost::filesystem::path to_;
    // Under both folders.
    std::vector<boost::filesystem::path> carried_;
    // Under the target: the files this move put there and the folders it made.
    std::vector<boost::filesystem::path> placed_;
    std::vector<boost::filesystem::path> madeFolders_;
    bool kept_ = false;
};

}  // namespace qzsdk
