// Reading the pinyin dictionary file.
#include <fcntl.h>
#include <plog.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

#include "hanzipinyin.h"

// The value wraps about every 71 minutes. Unsigned subtraction of two readings still gives the
// right span across one wrap, as long as the span is shorter than that.
extern "C" uint32_t getTimeInMicroSeconds(void) {
    timeval now{};
    gettimeofday(&now, nullptr);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000000u +
                                 static_cast<uint64_t>(now.tv_usec));
}

extern "C" int read_bytes(int fd, void* buffer, size_t size, off_t offset) {
    if (lseek(fd, offset, SEEK_SET) != offset) {
        plog_error("Hanzipinyin_C:MemoryFileReadFailed:ReadSize=%d:", static_cast<int>(size));
        return 0;
    }
    // read may deliver fewer bytes than asked, so the loop goes on from where it stopped. Zero
    // means the file ended early and counts as a failure, just like an error.
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n <= 0) {
            plog_error("Hanzipinyin_C:MemoryFileReadFailed:ReadSize=%d:", static_cast<int>(size));
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    return 1;
}

namespace {

// Allocates `size` bytes and fills them from the file; null on failure.
void* readBlock(int fd, size_t size, off_t offset) {
    // malloc(0) may return null, which would look like a failure here. One byte is asked for
    // instead, so a dictionary with no syllables can still be read.
    void* block = malloc(size ? size : 1);
    if (block && !read_bytes(fd, block, size, offset)) {
        free(block);
        block = nullptr;
    }
    return block;
}

// The file must hold the tables and all `count` syllables it announces.
bool sizeFits(int fd, uint32_t count) {
    // Six syllables need 55050 + 6 * 7 = 55092 bytes. The product is formed in 64 bits, so a count
    // of 0xFFFFFFFF cannot wrap to a small number and pass. Only regular files are accepted, as
    // their size is known in advance.
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const uint64_t needed =
        HANZIPINYIN_STRINGS_OFFSET + static_cast<uint64_t>(count) * HANZIPINYIN_SYLLABLE_SIZE;
    return static_cast<uint64_t>(info.st_size) >= needed;
}

}  // namespace

// Returns 0 with the outputs untouched when an argument is null or the file cannot be opened. Any
// later failure releases what was allocated and leaves the three pointers null. On success the
// caller owns the three blocks and frees each.
extern "C" int read_files(const char* name, uint32_t* count, int16_t** mainTable,
                          int16_t** extATable, char** syllables) {
    if (!name || !count || !mainTable || !extATable || !syllables) return 0;
    const uint32_t started = getTimeInMicroSeconds();
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        plog_error("Hanzipinyin_C:MemoryFileOpenFailed:MemoryFilePath=%s:", name);
        return 0;
    }
    *mainTable = nullptr;
    *extATable = nullptr;
    *syllables = nullptr;
    // The count is put together byte by byte, lowest first, so the host's byte order does not
    // matter. The last byte is widened to unsigned before the shift, as shifting it into the sign
    // bit of an int must be avoided.
    unsigned char raw[4];
    bool ok = read_bytes(fd, raw, sizeof raw, 0);
    if (ok) {
        *count = raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24;
        // Checked before the syllables are allocated, so a false count cannot cause a huge
        // allocation.
        ok = sizeFits(fd, *count);
        if (!ok)
            plog_error("Hanzipinyin_C:MemoryFileReadFailed:ReadSize=%d:", static_cast<int>(*count));
    }
    // Each block is read only while all earlier steps succeeded, and a null block turns `ok`
    // false.
    if (ok)
        ok = (*mainTable = static_cast<int16_t*>(readBlock(
                  fd, HANZIPINYIN_MAIN_ENTRIES * sizeof(int16_t), HANZIPINYIN_MAIN_OFFSET)));
    if (ok)
        ok = (*extATable = static_cast<int16_t*>(readBlock(
                  fd, HANZIPINYIN_EXTA_ENTRIES * sizeof(int16_t), HANZIPINYIN_EXTA_OFFSET)));
    if (ok)
        ok = (*syllables = static_cast<char*>(
                  readBlock(fd, static_cast<size_t>(*count) * HANZIPINYIN_SYLLABLE_SIZE,
                            HANZIPINYIN_STRINGS_OFFSET)));
    close(fd);
    if (!ok) {
        // Pointers of steps that were not reached are still null, and free accepts null.
        free(*mainTable);
        free(*extATable);
        free(*syllables);
        *mainTable = nullptr;
        *extATable = nullptr;
        *syllables = nullptr;
        return 0;
    }
    plog_debug(0, "Hanzipinyin_C:ReadFileTime:TimeInMicroSeconds=%ld:",
               static_cast<long>(getTimeInMicroSeconds() - started));
    return 1;
}
