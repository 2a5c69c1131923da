// The mmseg stand-in: dictionary mapping and writing, and the maximum-matching cutter.
#include "rmmseg.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "testroot.h"

namespace rmmseg {

namespace {

// Keeps one word dictionary mapped in s_dict and cuts UTF-8 text against it. get_mmap checks a
// whole file before it replaces the current mapping, and write_mmap produces the sorted layout
// that has_word's binary search depends on. next_token takes ASCII runs without a lookup; for
// other text it asks has_word about ever shorter candidates, with maxChars limiting the longest.
struct Mapped {
    const unsigned char* base = nullptr;
    size_t size = 0;
    uint32_t count = 0;
    int maxChars = 1;  // characters of the longest word
};

// Until a file is mapped, the zero count makes every lookup miss, so non-ASCII text is cut into
// single characters.
Mapped s_dict;

// Copied with memcpy because word data has no alignment guarantee in general and a direct cast
// would assume one.
uint32_t readU32(const unsigned char* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// The word at index i, or false when the file does not hold it whole.
bool wordAt(const Mapped& m, uint32_t i, const char** bytes, int* length) {
    // The entry itself is not range checked: i must be below a count that get_mmap has accepted.
    uint32_t offset = readU32(m.base + 8 + 4 * static_cast<size_t>(i));
    // The first test must come first, as it keeps the unsigned subtraction from wrapping.
    if (offset >= m.size || m.base[offset] > m.size - offset - 1) return false;
    *length = m.base[offset];
    *bytes = reinterpret_cast<const char*>(m.base + offset + 1);
    return true;
}

int compare(const char* a, int la, const char* b, int lb) {
    int c = memcmp(a, b, static_cast<size_t>(std::min(la, lb)));
    // On a common prefix the shorter word sorts first, the same order std::sort gives the strings
    // in write_mmap.
    return c ? c : la - lb;
}

int charLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    // A stray continuation byte counts as one, so the cutter still moves forward.
    return 1;
}

bool asciiWordChar(unsigned char c) {
    // Setting bit 0x20 folds upper case to lower: 'A' (0x41) becomes 'a' (0x61).
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

}  // namespace

namespace dict {

bool get_mmap(const char* path) {
    int fd = path ? open(qzDevicePath(path).c_str(), O_RDONLY) : -1;
    if (fd < 0) return false;
    struct stat info;
    void* map = MAP_FAILED;
    if (fstat(fd, &info) == 0 && info.st_size >= 8)
        map = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return false;
    Mapped m{static_cast<const unsigned char*>(map), static_cast<size_t>(info.st_size), 0};
    m.count = readU32(m.base + 4);
    // Dividing the size rather than multiplying the count avoids overflow; a 16-byte file can hold
    // at most two offsets.
    if (memcmp(m.base, "MMSG", 4) != 0 || (m.size - 8) / 4 < m.count) {
        munmap(map, m.size);
        return false;
    }
    for (uint32_t i = 0; i < m.count; ++i) {
        const char* word;
        int length;
        if (!wordAt(m, i, &word, &length)) {
            munmap(map, m.size);
            return false;
        }
        int chars = 0;
        // Counts the bytes that are not UTF-8 continuations, so a word of two three-byte
        // characters gives 2, not 6.
        for (int b = 0; b < length; ++b)
            chars += (static_cast<unsigned char>(word[b]) & 0xC0) != 0x80;
        m.maxChars = std::max(m.maxChars, chars);
    }
    if (s_dict.base) munmap(const_cast<unsigned char*>(s_dict.base), s_dict.size);
    s_dict = m;
    return true;
}

bool write_mmap(const char* path, std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    // The length is stored in one byte, hence the limit of 255.
    words.erase(std::remove_if(words.begin(), words.end(),
                               [](const std::string& w) { return w.empty() || w.size() > 255; }),
                words.end());
    std::string out = "MMSG";
    auto put = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    put(static_cast<uint32_t>(words.size()));
    // Word data starts after the header and offsets: "ab" and "c" get offsets 16 and 19.
    uint32_t offset = static_cast<uint32_t>(8 + 4 * words.size());
    for (const std::string& w : words) {
        put(offset);
        offset += static_cast<uint32_t>(1 + w.size());
    }
    for (const std::string& w : words) {
        out += static_cast<char>(w.size());
        out += w;
    }
    std::ofstream file(qzDevicePath(path), std::ios::binary);
    file << out;
    return static_cast<bool>(file);
}

bool has_word(const char* bytes, int length) {
    uint32_t lo = 0, hi = s_dict.count;
    while (lo < hi) {
        uint32_t mid = lo + (hi - lo) / 2;
        const char* word;
        int wordLength;
        if (!wordAt(s_dict, mid, &word, &wordLength)) return false;
        int c = compare(word, wordLength, bytes, length);
        if (c == 0) return true;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return false;
}

}  // namespace dict

// The text is not copied, so it must outlive the cutter and its tokens.
Algorithm::Algorithm(const char* text, int length) : text_(text), length_(text ? length : 0) {}

Token Algorithm::next_token() {
    if (at_ >= length_) return Token(nullptr, 0);
    int start = at_;
    auto c = static_cast<unsigned char>(text_[at_]);
    if (asciiWordChar(c)) {
        while (at_ < length_ && asciiWordChar(static_cast<unsigned char>(text_[at_]))) ++at_;
        return Token(text_ + start, at_ - start);
    }
    // Ends of the first eight characters; the longest dictionary word wins.
    int ends[8] = {};
    int n = 0;
    int most = std::min(8, s_dict.maxChars);
    for (int p = at_; p < length_ && n < most;) {
        p += charLength(static_cast<unsigned char>(text_[p]));
        // A character cut off by the end of the text is clamped to it.
        if (p > length_) p = length_;
        ends[n++] = p;
    }
    int take = ends[0];
    // With ends 3, 6 and 9 it tries 9, then 6; index 0 needs no lookup, being the fallback.
    for (int i = n - 1; i > 0; --i) {
        if (dict::has_word(text_ + start, ends[i] - start)) {
            take = ends[i];
            break;
        }
    }
    at_ = take;
    return Token(text_ + start, take - start);
}

}  // namespace rmmseg
