// Whole-file caches on disk: folders, reading, writing, the LZPC form and pruning by age.
#include "qz/render/document/PersistentCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <lz4.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace qz::persist {

namespace {

// Keeps cache payloads as whole files, either plain or as an LZPC image: the magic bytes, the
// payload length in little-endian order, then one LZ4 block. Writing builds the image in memory,
// writes it to a temporary file and renames that over the target. Reading loads the whole file and
// lets the magic alone decide whether to decompress. Pruning deletes the oldest files of a folder.
// Reading, writing and pruning report failure as false, and exceptions derived from std::exception
// are turned into the same result.
constexpr char kMagic[4] = {'L', 'Z', 'P', 'C'};
constexpr int kTempAttempts = 16;

// The largest file that can hold an acceptable payload: an LZPC image of kMaxPayloadBytes
// that did not compress at all.
uint64_t maxFileBytes() {
    // Checked before a file is loaded, so an oversized file costs no memory. The cast needs
    // kMaxPayloadBytes to fit in an int.
    return static_cast<uint64_t>(LZ4_compressBound(static_cast<int>(kMaxPayloadBytes))) +
           kHeaderBytes;
}

// Put together byte by byte, so the result depends on neither the host's byte order nor alignment:
// 10 27 00 00 in hex gives 10000. Each byte is widened before its shift to keep the top one out of
// the sign bit.
uint32_t readLittleEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void writeLittleEndian32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Owns one descriptor and cannot be copied, so it is closed once. A negative value from a failed
// open is held and never closed.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Closes now; false when the close reports an error.
    bool close() {
        // The member is cleared first, so the destructor does not close the number again, even
        // after an error. By then another thread could have been given the same number.
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int m_fd;
};

// True only if the file holds exactly length bytes. One read may return fewer than asked, hence
// the loop, and a call interrupted by a signal is repeated.
bool readAll(int fd, uint8_t* buffer, uint64_t length) {
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, buffer + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // an error, or the file is shorter than it said
        done += static_cast<uint64_t>(n);
    }
    uint8_t extra = 0;  // the file must not have grown either
    ssize_t n = 0;
    do {
        n = ::read(fd, &extra, 1);
    } while (n < 0 && errno == EINTR);
    // 0 means end of file; 1 means there was more data than expected.
    return n == 0;
}

// A short write goes on from where it stopped. With length 0 nothing is written and the result is
// true, which leaves an empty file.
bool writeAll(int fd, const uint8_t* data, uint64_t length) {
    uint64_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<uint64_t>(n);
    }
    return true;
}

// Opens a new temporary file beside the target; -1 when none can be made.
int openTemporary(const std::string& path, std::string& tempPath) {
    // The process id separates processes and the atomic counter separates threads and calls within
    // one, so two writers of the same target do not share a temporary file.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses a name that exists, such as a file left by an earlier process with the
        // same id. Only that error leads to another name; any other is returned at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The target is replaced in a single rename, so a reader finds the old content or the new but not
// a half-written file. The temporary file lies in the same folder, which keeps the rename within
// one file system.
bool writeWhole(const std::string& path, const uint8_t* data, uint64_t length) {
    std::string tempPath;
    FileDescriptor fd(openTemporary(path, tempPath));
    if (fd.get() < 0) {
        std::fprintf(stderr, "persist: error:  unable to open file for writing: %s\n",
                     path.c_str());
        return false;
    }
    const bool written = writeAll(fd.get(), data, length);
    // The order matters: close can report a write error that came late, so the rename happens only
    // after a successful close. After any failure the old target is still in place.
    if (!written || !fd.close() || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "persist: error:  unable to write file: %s\n", path.c_str());
        ::unlink(tempPath.c_str());
        return false;
    }
    return true;
}

// Nothing thrown below (memory, paths) crosses these functions: it becomes a failure.
template <typename Body>
bool failureOnThrow(const char* what, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "persist: error:  %s: %s\n", what, e.what());
        return false;
    }
}

// The name is used to delete relative to the open folder, the path for messages and for breaking
// ties.
struct CacheEntry {
    int64_t modified;
    std::string path;
    std::string name;
};

}  // namespace

// The path is returned even when the folder could not be made, so the failure shows up again when
// a file in it is opened. A null base gives a relative path, and a folder that already exists is
// no error.
std::string createCacheFolder(const char* base, const char* sub) {
    std::filesystem::path folder(base ? base : "");
    if (sub) folder /= sub;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "persist: error:  Creating cache folder (%s) with error: %s\n",
                     folder.c_str(), error.message().c_str());
    }
    return folder.string();
}

// Accepts only a plain file name, so the result is a direct child of the folder. Anything else
// gives an empty string, which isSet reports as false.
std::string joinPath(const std::string& folder, const char* name) {
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0) {
        return {};
    }
    return (std::filesystem::path(folder) / name).string();
}

// Compares the text of the paths part by part without looking at the disk: "a//b" equals "a/b",
// but a link and its target differ.
bool samePath(const std::string& a, const std::string& b) {
    return std::filesystem::path(a) == std::filesystem::path(b);
}

bool isSet(const std::string& path) {
    return !path.empty();
}

bool isCompressed(const uint8_t* data, size_t length) {
    return data && length >= sizeof kMagic && std::memcmp(data, kMagic, sizeof kMagic) == 0;
}

bool compress(const uint8_t* data, uint32_t length, std::unique_ptr<uint8_t[]>& out,
              uint32_t& outLength) {
    // LZ4 takes lengths as int, so a larger input is mapped to 0 before the cast and fails the
    // check below.
    const int bound = length > static_cast<uint32_t>(LZ4_MAX_INPUT_SIZE)
                          ? 0
                          : LZ4_compressBound(static_cast<int>(length));
    if (bound <= 0 || static_cast<uint64_t>(bound) + kHeaderBytes > UINT32_MAX) {
        std::fputs("persist: error:  failed to compress data\n", stderr);
        return false;
    }
    // Sized for the worst case so the compressor cannot run out of room. Only the first outLength
    // bytes are meaningful afterwards.
    std::unique_ptr<uint8_t[]> image(new uint8_t[bound + kHeaderBytes]);
    std::memcpy(image.get(), kMagic, sizeof kMagic);
    writeLittleEndian32(image.get() + 4, length);
    // An empty payload may come with a null pointer, so a valid empty string is passed instead.
    // LZ4 still emits a block for it, which is why a result of 0 counts as failure.
    const int packed =
        length == 0 ? LZ4_compress_default("", reinterpret_cast<char*>(image.get() + kHeaderBytes),
                                           0, bound)
                    : LZ4_compress_default(reinterpret_cast<const char*>(data),
                                           reinterpret_cast<char*>(image.get() + kHeaderBytes),
                                           static_cast<int>(length), bound);
    if (packed <= 0) {
        std::fputs("persist: error:  failed to compress data\n", stderr);
        return false;
    }
    out = std::move(image);
    outLength = static_cast<uint32_t>(packed) + kHeaderBytes;
    return true;
}

bool decompress(const uint8_t* image, size_t length, std::unique_ptr<uint8_t[]>& out,
                uint32_t& outLength) {
    if (!image || length < kHeaderBytes) {
        std::fputs("persist: error:  compressed file has invalid length\n", stderr);
        return false;
    }
    const uint64_t blockLength = length - kHeaderBytes;
    // The block length is passed to LZ4 as an int, so it is limited before the cast.
    if (blockLength > static_cast<uint64_t>(LZ4_MAX_INPUT_SIZE)) {
        std::fputs("persist: error:  compressed file has invalid length\n", stderr);
        return false;
    }
    const uint32_t size = readLittleEndian32(image + 4);
    // The recorded size decides how much is allocated, so it is checked first.
    if (size > kMaxPayloadBytes) {
        std::fputs("persist: error:  size record in compressed file too large\n", stderr);
        return false;
    }
    // One byte more than recorded, so an empty payload still has a valid buffer.
    std::unique_ptr<uint8_t[]> payload(new uint8_t[size + 1]);
    // Writes no more than size bytes and returns a negative number for a malformed block or one
    // that would need more room.
    const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(image + kHeaderBytes),
                                            reinterpret_cast<char*>(payload.get()),
                                            static_cast<int>(blockLength), static_cast<int>(size));
    if (decoded < 0) {
        std::fprintf(stderr, "persist: error:  failed to decompress: %d\n", decoded);
        return false;
    }
    out = std::move(payload);
    // The length reported is what was really decoded, not the number in the header.
    outLength = static_cast<uint32_t>(decoded);
    return true;
}

namespace {

bool readFileUnguarded(const std::string& path, std::unique_ptr<uint8_t[]>& out, uint32_t& length) {
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;  // a missing cache file is the normal first-use case
    struct stat info {};
    // Asks the open descriptor rather than the path, so the check applies to the very file that is
    // read. A directory can be opened for reading too and is turned away here.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "persist: error:  unable to read file: %s\n", path.c_str());
        return false;
    }
    const uint64_t fileLength = static_cast<uint64_t>(info.st_size);
    if (fileLength > maxFileBytes()) {
        std::fprintf(stderr, "persist: error:  file too large: %s\n", path.c_str());
        return false;
    }
    // The extra byte gives an empty file a valid buffer as well.
    std::unique_ptr<uint8_t[]> raw(new uint8_t[fileLength + 1]);
    if (!readAll(fd.get(), raw.get(), fileLength)) {
        std::fprintf(stderr, "persist: error:  unable to read file: %s\n", path.c_str());
        return false;
    }
    if (!isCompressed(raw.get(), fileLength)) {
        // The first limit leaves room for the header and LZ4's overhead; a plain file has neither,
        // so it must meet the tighter payload limit.
        if (fileLength > kMaxPayloadBytes) {
            std::fprintf(stderr, "persist: error:  file too large: %s\n", path.c_str());
            return false;
        }
        out = std::move(raw);
        length = static_cast<uint32_t>(fileLength);
        return true;
    }
    return decompress(raw.get(), fileLength, out, length);
}

bool writeFileUnguarded(const std::string& path, const uint8_t* data, uint32_t length,
                        bool compressIt) {
    // Null data is accepted only together with length 0.
    if (!data && length > 0) return false;
    if (!compressIt) return writeWhole(path, data, length);
    std::unique_ptr<uint8_t[]> image;
    uint32_t imageLength = 0;
    if (!compress(data, length, image, imageLength)) return false;
    return writeWhole(path, image.get(), imageLength);
}

bool pruneUnguarded(const std::string& folder, unsigned keep) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        std::fprintf(stderr, "persist: error:  Access cache folder (%s) with error: %s\n",
                     folder.c_str(), std::strerror(errno));
        return false;
    }
    // This descriptor belongs to the directory stream and is closed with it. The calls relative to
    // it stay in the folder that was opened, even if its path changes meanwhile.
    const int dirFd = ::dirfd(dir.get());
    std::vector<CacheEntry> entries;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat info {};
        // Links are looked at themselves, never followed; only regular files count.
        if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode)) continue;
        entries.push_back(
            {static_cast<int64_t>(info.st_mtim.tv_sec), joinPath(folder, name), name});
    }
    // Oldest first, in whole seconds; the path decides between equal times so that the order is
    // fixed.
    std::sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.path < b.path;
    });
    // With 5 files and keep = 3, the remaining counts 5 and 4 each remove one file and 3 stops the
    // loop. If keep is at least the number of files, nothing is removed.
    for (size_t i = 0; entries.size() - i > keep; ++i) {
        // A file that is already gone counts as removed. Any other error ends the pruning and
        // leaves the rest in place.
        if (::unlinkat(dirFd, entries[i].name.c_str(), 0) != 0 && errno != ENOENT) {
            std::fprintf(stderr, "persist: error:  Removing cache file (%s) with error: %s\n",
                         entries[i].path.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

}  // namespace

// The caller owns the buffer in out; out and length are assigned only on success.
bool readFile(const std::string& path, std::unique_ptr<uint8_t[]>& out, uint32_t& length) {
    return failureOnThrow("reading", [&] { return readFileUnguarded(path, out, length); });
}

bool writeFile(const std::string& path, const uint8_t* data, uint32_t length, bool compressIt) {
    return failureOnThrow("writing",
                          [&] { return writeFileUnguarded(path, data, length, compressIt); });
}

bool pruneCacheFolder(const std::string& folder, unsigned keep) {
    return failureOnThrow("pruning", [&] { return pruneUnguarded(folder, keep); });
}

}  // namespace qz::persist
