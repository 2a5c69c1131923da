// Paths split into their parts from the text alone: components, root, name, extension and
// parent.
#include "fs/FilePath.h"

#include <vector>

namespace pndk::fs {
namespace {

// Every "/" ends a component, empty ones included; the text after the last "/" is a
// component only when it is not empty.
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    // A path ending in "/" leaves start equal to the size, so no trailing part is added: "a/"
    // gives the one part "a", "/" gives one empty part and "" gives none.
    while (start < path.size()) {
        const auto slash = path.find('/', start);
        if (slash == std::string::npos) {
            parts.emplace_back(path, start);
            break;
        }
        parts.emplace_back(path, start, slash - start);
        start = slash + 1;
    }
    return parts;
}

// Reads parts[0] unchecked, so index 0 may only be asked about when there is a part. The first
// part is empty exactly when the text starts with "/"; "C:" counts as a root, "C:x" does not.
bool IsRootComponent(const std::vector<std::string>& parts, std::size_t index) {
    if (index != 0) return false;
    const std::string& first = parts[0];
    return first.empty() || (first.size() == 2 && first[1] == ':');
}

}  // namespace

FilePath::FilePath() = default;

FilePath::FilePath(const std::string& path) : path_(path) {}

// Unlike assignment, this carries over parts already parsed; they depend on the text alone, so
// they fit the copy too.
FilePath::FilePath(const FilePath& other) = default;

FilePath& FilePath::operator=(const FilePath& other) {
    if (this != &other) {
        path_ = other.path_;
        Invalidate();
    }
    return *this;
}

void FilePath::SetPath(const std::string& path) {
    // The text is taken before the parts are cleared, because the argument may be a reference to
    // one of them, as in p.SetPath(p.DirectoryPath()).
    path_ = path;
    Invalidate();
}

void FilePath::Invalidate() {
    fullPath_.clear();
    fileName_.clear();
    fileBaseName_.clear();
    extension_.clear();
    directoryPath_.clear();
    driveLetter_.clear();
    absolute_ = false;
    cacheValid_ = false;
}

void FilePath::Cache() const {
    if (cacheValid_) return;
    fullPath_.clear();
    fileName_.clear();
    fileBaseName_.clear();
    extension_.clear();
    directoryPath_.clear();
    driveLetter_.clear();
    absolute_ = false;

    std::vector<std::string> parts = SplitComponents(path_);
    const std::size_t n = parts.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Asked before the part gains its "/": afterwards "C:" would be "C:/" and no longer match.
        if (IsRootComponent(parts, i)) {
            parts[i] += '/';
            absolute_ = true;
        } else if (i + 1 < n && !parts[i].empty()) {
            // An empty part in the middle gets no slash and so vanishes from the joined text:
            // "a//b" becomes "a/", "" and "b", giving the full path "a/b".
            parts[i] += '/';
        }
    }

    if (n > 0) fileName_ = parts[n - 1];
    if (n >= 2) {
        for (std::size_t i = 0; i + 1 < n; ++i) directoryPath_ += parts[i];
        fullPath_ = directoryPath_ + fileName_;
    } else if (n == 1) {
        // A lone root serves as directory, name and full path alike: "/" gives "/" for each, and
        // "C:" gives "C:/".
        if (absolute_) {
            directoryPath_ = parts[0];
            fullPath_ = parts[0];
        } else {
            fullPath_ = fileName_;
        }
    }

    // The search starts at the second character, so a leading dot belongs to the base name:
    // ".bashrc" has no extension, while "libx.so.1" splits at its first dot into "libx" and
    // ".so.1".
    const auto dot = fileName_.size() > 1 ? fileName_.find('.', 1) : std::string::npos;
    if (fileName_ == "." || fileName_ == ".." || dot == std::string::npos) {
        fileBaseName_ = fileName_;
    } else {
        fileBaseName_ = fileName_.substr(0, dot);
        extension_ = fileName_.substr(dot);
    }
    cacheValid_ = true;
}

// As with the other accessors, the reference points into this object, so its text changes when the
// path is set or assigned again.
const std::string& FilePath::FullPath() const {
    Cache();
    return fullPath_;
}

const std::string& FilePath::FileName() const {
    Cache();
    return fileName_;
}

const std::string& FilePath::FileBaseName() const {
    Cache();
    return fileBaseName_;
}

const std::string& FilePath::Extension() const {
    Cache();
    return extension_;
}

const std::string& FilePath::DirectoryPath() const {
    Cache();
    return directoryPath_;
}

const std::string& FilePath::DriveLetter() const {
    Cache();
    return driveLetter_;
}

bool FilePath::IsAbsolute() const {
    Cache();
    return absolute_;
}

FilePath FilePath::Resolve(const std::string& relative) const {
    return Resolve(FilePath(relative));
}

// Works on the raw text, not the parsed full path, so repeated slashes in either side survive. An
// empty base still adds the separator: "" and "x" give "/x".
FilePath FilePath::Resolve(const FilePath& relative) const {
    if (relative.IsAbsolute()) return relative;
    if (EndingSeparator()) return FilePath(path_ + relative.Path());
    return FilePath(path_ + "/" + relative.Path());
}

std::string FilePath::Resolved() const {
    const std::vector<std::string> parts = SplitComponents(path_);
    const bool rooted = !parts.empty() && IsRootComponent(parts, 0);

    std::vector<std::string> kept;
    // Counts the kept components that a ".." may take away. The root and any kept ".." are not
    // counted, so "../.." keeps both parts and "/a/../.." ends as "/..".
    std::size_t removable = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part == ".") continue;
        if (part == ".." && removable > 0) {
            kept.pop_back();
            --removable;
            continue;
        }
        if (!rooted && kept.empty()) {
            // A relative path stays relative: an empty component at its head would read as
            // the root ("a/..//b" must not become "/b"), and a drive-like name as a drive.
            if (part.empty()) continue;
            if (part.size() == 2 && part[1] == ':') kept.push_back(".");
        }
        kept.push_back(part);
        const bool isRoot = rooted && i == 0;
        if (part != ".." && !isRoot) ++removable;
    }

    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        out += kept[i];
        const bool last = i + 1 == kept.size();
        // A root that is the only part left still needs its slash: without it "/." would come out
        // empty and be returned as ".".
        if (!last || (rooted && i == 0)) out += '/';
    }
    return out.empty() ? "." : out;
}

}  // namespace pndk::fs
