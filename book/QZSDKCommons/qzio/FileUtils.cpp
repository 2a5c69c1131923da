// File-system and path helpers: opening files, taking paths apart, copying streams,
// unique files and directories.
#include "qzio/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <cstdio>
#include <cstring>

#include "qzio/OutputStreams.h"
#include "qzio/UniqueIDGenerator.h"

namespace fs = boost::filesystem;

namespace qzio {

namespace {

// Rebuilds the path without its "." components, so "a/./b" becomes "a/b". A ".." is kept as it is,
// and the file system is not asked.
fs::path normalised(fs::path const& path) {
    fs::path result;
    for (auto const& component : path) {
        if (component != ".") result /= component;
    }
    return result;
}

// Stops at the terminator or after limit characters, whichever comes first.
void slashesForward(char* text, std::size_t limit) {
    for (std::size_t i = 0; i < limit && text[i] != '\0'; ++i) {
        if (text[i] == '\\') text[i] = '/';
    }
}

// Uses the form of status that reports through an error code, so a path that is missing or cannot
// be read gives false and no exception. Symbolic links are followed, so a link to a directory
// counts.
bool isDirectory(std::string const& path) {
    boost::system::error_code ec;
    fs::file_status status = fs::status(path, ec);
    return !ec && fs::is_directory(status);
}

}  // namespace

// The caller owns the open file and has to close it; a failed open and a null argument both give
// null.
FILE* SimpleInternalFilenameUtils::openFile(char const* path, char const* mode) {
    if (path == nullptr || mode == nullptr) return nullptr;
    return std::fopen(path, mode);
}

FILE* FilenameUtils::openFile(char const* path, char const* mode) {
    return SimpleInternalFilenameUtils::openFile(path, mode);
}

void FilenameUtils::pathToString(std::string& out, fs::path const& path) {
    out = path.string();
}

void FilenameUtils::stringToPath(fs::path& out, std::string const& text) {
    out = fs::path(text);
}

void FilenameUtils::appendToPath(fs::path& path, std::string const& component) {
    path /= component;
}

// Dropping the "." components first makes "a/b/." give "b" and not "."; parentPath gives "a" for
// it by the same step.
void FilenameUtils::leaf(std::string& out, fs::path const& path) {
    out = normalised(path).filename().string();
}

void FilenameUtils::parentPath(std::string& out, fs::path const& path) {
    out = normalised(path).parent_path().string();
}

// Takes name apart at both kinds of slash and appends the parts to root one by one, so "a//.\b"
// ends up as root/a/b. A ".." anywhere refuses the whole name, even where it would stay below
// root. Returns 0 on success; out is written only then.
int FilenameUtils::joinUnderRoot(fs::path& out, fs::path const& root, std::string const& name) {
    // A zero byte would end the path early once it is passed on as a C string, so that a different
    // file would be named than the one checked here.
    if (name.empty() || name.find('\0') != std::string::npos) return 1;
    if (name.front() == '/' || name.front() == '\\') return 1;
    fs::path joined = root;
    std::size_t start = 0;
    bool any = false;
    // With <= a name ending in a slash gets one more pass with an empty component, which is
    // skipped. After the last component start is size + 1, and the loop ends.
    while (start <= name.size()) {
        std::size_t stop = name.find_first_of("/\\", start);
        if (stop == std::string::npos) stop = name.size();
        std::string component = name.substr(start, stop - start);
        if (component == "..") return 1;
        if (!component.empty() && component != ".") {
            joined /= component;
            any = true;
        }
        start = stop + 1;
    }
    // A name such as "./." has no real component and would yield root itself.
    if (!any) return 1;
    out = joined;
    return 0;
}

// Splits at the last '/', so "a/b/c.txt" gives "a/b" and "c.txt"; without a slash the directory is
// empty. Both output buffers must hold kPathBufferSize bytes. Backslashes do not split, and they
// are turned round only in the directory.
void FileSystemUtils::splitCompletePath(char* directory, char* name, char const* path) {
    if (path == nullptr || directory == nullptr || name == nullptr) return;
    char const* slash = std::strrchr(path, '/');
    std::size_t cut = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path);
    // The directory and its terminator must fit the buffer; a longer one gives nothing.
    if (cut >= kPathBufferSize) {
        directory[0] = '\0';
        name[0] = '\0';
        return;
    }
    std::memcpy(directory, path, cut);
    directory[cut] = '\0';
    char const* rest = slash == nullptr ? path : slash + 1;
    // Always terminated: a name of 2048 characters or more is cut to 2047.
    std::size_t length = std::min<std::size_t>(std::strlen(rest), kPathBufferSize - 1);
    std::memcpy(name, rest, length);
    name[length] = '\0';
    slashesForward(directory, kPathBufferSize);
}

char* FileSystemUtils::makeCompleteFileName(char* out, char const* directory, char const* name) {
    if (directory == nullptr || out == nullptr) return nullptr;
    // Besides naming the current directory, this keeps dirLength at 1 or more, which the look at
    // the last character below needs.
    if (*directory == '\0') directory = ".";
    std::size_t dirLength = std::strlen(directory);
    // Leaves place for a separator and the terminator. With 2048 bytes the longest directory is
    // 2046, room is then 1, and a separator uses it up.
    if (dirLength > kPathBufferSize - 2) return nullptr;
    std::size_t room = kPathBufferSize - 1 - dirLength;
    std::memcpy(out, directory, dirLength);
    std::size_t length = dirLength;
    if (name != nullptr) {
        // Puts exactly one slash at the joint: "a/" with "/b" loses one, "a" with "b" gains one,
        // and "a" with "/b" is joined as it is.
        bool dirEndsWithSlash = directory[dirLength - 1] == '/';
        if (dirEndsWithSlash) {
            if (*name == '/') ++name;
        } else if (*name != '/') {
            out[length++] = '/';
            --room;
        }
        std::size_t nameLength = std::strlen(name);
        // By now out holds the directory without a terminator, so after a null result its content
        // must not be used.
        if (nameLength > room) return nullptr;
        std::memcpy(out + length, name, nameLength);
        length += nameLength;
    }
    out[length] = '\0';
    slashesForward(out, kPathBufferSize);
    return out;
}

// Copies the whole input from its beginning, wherever its position was, and puts that position
// back after the loop. An empty input counts as a failure.
bool FileSystemUtils::copyInStreamToOutStream(std::shared_ptr<__ISimpleIStream> in,
                                              std::shared_ptr<__ISimpleOStream> out) {
    if (in == nullptr || out == nullptr) return false;
    unsigned long long length = in->dataLength();
    // A length with the top bit set is what a negative number looks like once it is unsigned, so
    // it is not taken as a size.
    if (length == 0 || (length >> 63) != 0) return false;
    unsigned long long saved = in->position();
    in->seekAbsolute(0);
    length = in->dataLength();
    unsigned char buffer[4096];
    unsigned long long total = 0;
    for (;;) {
        unsigned int got = in->readBytes(buffer, sizeof buffer);
        if (got == 0) break;
        if (out->writeBytes(buffer, got) < got) return false;
        total += got;
    }
    in->seekAbsolute(saved);
    // A read of 0 ends the loop whatever its cause, so the total is what tells a complete copy
    // from one that stopped early.
    return total == length;
}

bool FileSystemUtils::copyInStreamToFile(std::shared_ptr<__ISimpleIStream> in,
                                         fs::path const& path) {
    // Closed here and checked: the last bytes a write left buffered go out as the file closes,
    // and a full disk there fails the copy.
    FILE* file = SimpleInternalFilenameUtils::openFile(path.c_str(), "wb");
    if (file == nullptr) return false;
    // The stream lives only within this statement, so it is gone before fclose below; false leaves
    // the closing to this function.
    bool const copied =
        copyInStreamToOutStream(std::move(in), std::make_shared<__SimpleOStream_File>(file, false));
    // fclose stands first so that it also runs when the copy failed; the other way round, && would
    // skip it and leave the file open.
    return std::fclose(file) == 0 && copied;
}

// Returns 0 when the path exists and 1 when it does not or cannot be examined, so the result must
// not be read as a bool. Directories count as well.
int FileSystemUtils::fileExists(std::string const& path) {
    boost::system::error_code ec;
    fs::file_status status = fs::status(path, ec);
    if (ec) return 1;
    return fs::exists(status) ? 0 : 1;
}

// Removes the directory with all its content. A path that does not exist is no error and gives 0.
int FileSystemUtils::deleteDirectory(std::string const& path) {
    boost::system::error_code ec;
    fs::remove_all(path, ec);
    return ec ? 1 : 0;
}

int FileSystemUtils::createUniqueDirectory(std::string const& parent, std::string& out) {
    if (!isDirectory(parent)) return 1;
    std::string id;
    if (UniqueIDGenerator::getUniqueID(id) != 0) return 1;
    fs::path path = fs::path(parent) / id;
    // mkdir fails when the name is already taken, so success means that this call made the
    // directory. Mode 0700 gives access to the owner alone.
    if (::mkdir(path.c_str(), 0700) != 0) return 1;
    out = path.string();
    return 0;
}

int FileSystemUtils::getUniqueTempDirectory(std::string& out) {
    boost::system::error_code ec;
    fs::path temp = fs::temp_directory_path(ec);
    if (ec) return 1;
    return createUniqueDirectory(temp.string(), out);
}

int FileSystemUtils::createUniqueFile(std::string const& directory, std::string& out) {
    if (!isDirectory(directory)) return 1;
    std::string id;
    if (UniqueIDGenerator::getUniqueID(id) != 0) return 1;
    fs::path path = fs::path(directory) / id;
    // O_CREAT with O_EXCL fails if the name exists, even as a symbolic link, so an existing file
    // is never opened or emptied. The descriptor is closed again at once: the caller gets the path
    // of an empty file and opens it as needed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return 1;
    ::close(fd);
    out = path.string();
    return 0;
}

}  // namespace qzio
