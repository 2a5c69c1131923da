// What the book factory needs of a book directory: the manifest file that names the
// storage type and the content file, and the check that keeps the content file inside
// the directory.
#pragma once

#include <cstdint>
#include <string>

namespace qzsdk {

struct ManifestFields {
    std::int64_t version = 0;
    std::string storageType;
    std::string contentName;
};

// Reads "ManifestFile" of a directory: 0 with the fields; 13 when the path is no
// directory or holds no manifest; 34 when the manifest cannot be read as Ion.
int readManifestFields(char const* directory, ManifestFields& out);

// True for one plain file name: not empty, no '/' and no zero byte, not "." or "..".
// The content name of a manifest comes from the book and must name a file inside the
// book directory.
bool isPlainContentName(std::string const& name);

}  // namespace qzsdk
