// The manifest of a book stored as a directory: "ManifestFile" names the storage type and
// the content file inside the directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace qzsdk {

class Manifest {
  public:
    virtual ~Manifest() = default;
    virtual int setVersion(std::int64_t version) {
        version_ = version;
        return 0;
    }
    virtual int setStorageType(std::string const& type) {
        storageType_ = type;
        return 0;
    }
    virtual int setContentName(std::string const& name) {
        contentName_ = name;
        return 0;
    }
    virtual int getVersion(std::int64_t& out) const {
        out = version_;
        return 0;
    }
    virtual int getStorageType(std::string& out) const {
        out = storageType_;
        return 0;
    }
    virtual int getContentName(std::string& out) const {
        out = contentName_;
        return 0;
    }

  private:
    std::int64_t version_ = 0;
    std::string storageType_;
    std::string contentName_;
};

// The name of the manifest file inside a book directory.
inline constexpr char kManifestFileName[] = "ManifestFile";

// Reads "ManifestFile" of the directory: 13 when there is no directory or no file, 34
// when it cannot be read or parsed (a partly filled manifest is still handed out); 0.
int readManifest(char const* directory, std::shared_ptr<Manifest>& manifest);

// Fills the manifest from the bytes of a manifest file; 34 when they cannot be read.
int parseManifest(char const* bytes, std::size_t length, Manifest& manifest);

// Writes "ManifestFile" into the directory from a storage description with the keys
// "storage_type" and "digital_content_name", each holding exactly one value: 1 when a key
// is missing or has another number of values, 20 when writing fails; 0.
int writeManifest(char const* directory,
                  std::unordered_map<std::string, std::list<std::string>>& description);

}  // namespace qzsdk
