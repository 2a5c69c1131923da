// Replacing a file so that a failure or a crash leaves either the old file or the new one:
// the bytes go into a temporary file beside it, reach the disk, and the temporary file is
// renamed over the old one.
#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

namespace qzsdk {

// Writes `bytes` into a temporary file in `file`'s folder, syncs it, renames it over `file`
// and syncs the folder. False on any failure; `file` is then as it was and the temporary
// file is gone.
bool replaceFileDurably(boost::filesystem::path const& file, std::string const& bytes);

// Moves a finished file over `file` the same way (the source is synced first, the folder
// after). False on failure; `file` is then as it was.
bool moveFileDurably(boost::filesystem::path const& from, boost::filesystem::path const& file);

// Syncs a folder, so that the names made, renamed or removed in it are on disk. False on
// failure.
bool syncFolder(boost::filesystem::path const& folder);

}  // namespace qzsdk
