// A path string and the parts of it, worked out from the text alone; the file system is
// never consulted.
#pragma once

#include <string>

namespace pndk::fs {

// A path string and the parts of it, worked out from the text alone. The file system is
// never consulted. "/" is the only separator; a first component of two characters whose
// second is ":" (such as "C:") is a drive root. The parts are parsed on first use and kept
// until the path changes, so one object must be parsed before two threads share it.
class FilePath {
  public:
    FilePath();
    explicit FilePath(const std::string& path);
    FilePath(const FilePath& other);
    // Takes over the other path's text only; this object parses again on next use.
    FilePath& operator=(const FilePath& other);

    const std::string& Path() const { return path_; }
    void SetPath(const std::string& path);

    bool IsEmpty() const { return path_.empty(); }
    bool EndingSeparator() const { return !path_.empty() && path_.back() == '/'; }

    void Cache() const;

    const std::string& FullPath() const;
    const std::string& FileName() const;
    const std::string& FileBaseName() const;
    const std::string& Extension() const;
    const std::string& DirectoryPath() const;
    // Always empty: a drive root is recognised but not stored apart.
    const std::string& DriveLetter() const;
    bool IsAbsolute() const;
    bool IsRelative() const { return !IsAbsolute(); }

    // Joins a relative path onto this one (one "/" between them); an absolute argument
    // stands alone. Nothing is normalised.
    FilePath Resolve(const std::string& relative) const;
    FilePath Resolve(const FilePath& relative) const;

    // The path with "." dropped and each ".." removing the component before it where one
    // is there to remove; "." when nothing is left.
    std::string Resolved() const;

  private:
    void Invalidate();

    mutable bool cacheValid_ = false;
    mutable std::string fullPath_;
    mutable std::string fileName_;
    mutable std::string fileBaseName_;
    mutable std::string extension_;
    mutable std::string directoryPath_;
    mutable std::string driveLetter_;
    mutable bool absolute_ = false;
    std::string path_;
};

}  // namespace pndk::fs
