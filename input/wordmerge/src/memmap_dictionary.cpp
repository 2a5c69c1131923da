// The word-list hash table: building with chains, writing the memory-mappable file, mapping it
// and looking words up in the mapped form.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plog.h"
#include "resegmenter.h"
#include "testroot.h"

namespace {

// Builds a chained hash table of words in memory, writes it as one flat file and answers lookups
// from that file mapped read-only. The file holds the bin count and the table's offset, then the
// entries chain by chain, then one entry offset per bin, 0 for an empty bin. With map_ null, bins_
// holds Node chains the object owns; with map_ set, it points into the mapping. Lookups need the
// mapped form, so a table that was built must go through writeMmapFile and loadMmapFile first.
constexpr uint32_t kHeaderSize = 8;
constexpr uint32_t kEntryHeader = 5;  // next offset and length byte
constexpr int kMaxWordLength = 255;

// Copies the bytes because words of any length precede an offset, so it need not lie on a multiple
// of 4. The value is in the machine's own byte order, as it was written.
uint32_t readU32(const unsigned char* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// A short write counts as a failure and is not continued. The explicit offset lets writeMmapFile
// fill in the header last.
bool writeAt(int fd, const void* data, size_t size, off_t offset) {
    return pwrite(fd, data, size, offset) == static_cast<ssize_t>(size);
}

}  // namespace

// The bins of a written file follow from this value, so changing it makes the words of existing
// files impossible to find. Length 0 gives 0.
unsigned int hash(char const* bytes, int length) {
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i) {
        sum += static_cast<unsigned char>(bytes[i]);
        sum += sum << 10;
        sum ^= sum >> 6;
    }
    sum += sum << 3;
    sum ^= sum >> 11;
    sum += sum << 15;
    return sum;
}

MemMapDictionary::MemMapDictionary() = default;

// With 0 bins, or when calloc fails, bins_ stays null and add allocates the table later.
MemMapDictionary::MemMapDictionary(uint32_t binsCount, double loadFactor)
    : binsCount_(binsCount), loadFactor_(loadFactor) {
    if (binsCount > 0) bins_ = calloc(binsCount, sizeof(Node*));
}

// Only one of the two calls finds work: freeChains returns while a file is mapped, unmap when none
// is.
MemMapDictionary::~MemMapDictionary() {
    freeChains();
    unmap();
}

uint32_t MemMapDictionary::newSize() const {
    return binsCount_ * 2;
}

// Relinks the existing nodes into twice as many bins without copying a word. bins_ must hold
// chains and not a mapping, which add sees to beforehand. If calloc fails, the old table stays in
// use with longer chains.
void MemMapDictionary::rehash() {
    uint32_t size = newSize();
    if (size == 0) size = 1;
    auto** fresh = static_cast<Node**>(calloc(size, sizeof(Node*)));
    if (!fresh) return;
    auto** old = static_cast<Node**>(bins_);
    for (uint32_t b = 0; old && b < binsCount_; ++b) {
        for (Node* node = old[b]; node;) {
            Node* next = node->next;
            uint32_t bin =
                hash(reinterpret_cast<const char*>(node->word + 1), node->word[0]) % size;
            node->next = fresh[bin];
            fresh[bin] = node;
            node = next;
        }
    }
    free(old);
    bins_ = fresh;
    binsCount_ = size;
}

// The length goes in front, so "ab" takes three bytes: 2, 'a', 'b'. A length of 255 still fits.
// Null also comes back for a negative length, for null bytes with a positive length and when
// malloc fails.
MemMapDictionary::Word* MemMapDictionary::makeWord(const char* bytes, int length) {
    if (length > kMaxWordLength) {
        printf("ERROR!!! Word '%.*s' is rejected because the length %d exceeds the limit: %d\n",
               length, bytes, length, kMaxWordLength);
        return nullptr;
    }
    if (length < 0 || (!bytes && length > 0)) return nullptr;
    auto* word = static_cast<Word*>(malloc(static_cast<size_t>(length) + 1));
    if (!word) return nullptr;
    word[0] = static_cast<unsigned char>(length);
    if (length) memcpy(word + 1, bytes, static_cast<size_t>(length));
    return word;
}

void MemMapDictionary::freeWord(Word* word) {
    free(word);
}

// Null is ignored, so loadTextFile can pass on whatever makeWord returns. The word must come from
// makeWord, since it is released with free.
void MemMapDictionary::add(Word* word) {
    if (!word) return;
    if (!bins_ || map_) {
        // A mapped or unsized table starts a fresh in-memory one.
        unmap();
        if (!bins_) {
            // After writeMmapFile the old bin count is still there and is used again; after unmap
            // it is 0 and the table starts with one bin.
            binsCount_ = binsCount_ ? binsCount_ : 1;
            bins_ = calloc(binsCount_, sizeof(Node*));
            if (!bins_) {
                freeWord(word);
                return;
            }
        }
    }
    // The ratio is taken before the new word is counted. With 4 bins and a load factor of 0.75, 3
    // entries give 0.75 and nothing happens; 4 entries give 1.0 and the table grows to 8 bins. The
    // bin is computed afterwards because it depends on binsCount_.
    double ratio = static_cast<double>(entriesCount_) / binsCount_;
    if (ratio > loadFactor_) {
        printf("Rehash: entriesCount: %d, binsCount: %d, ratio:%f\n", entriesCount_, binsCount_,
               ratio);
        rehash();
    }
    auto** bins = static_cast<Node**>(bins_);
    uint32_t bin = hash(reinterpret_cast<const char*>(word + 1), word[0]) % binsCount_;
    for (Node* node = bins[bin]; node; node = node->next) {
        // The node stays and only its word is exchanged, so entriesCount_ does not change.
        if (node->word[0] == word[0] && memcmp(node->word + 1, word + 1, word[0]) == 0) {
            freeWord(node->word);
            node->word = word;
            return;
        }
    }
    auto* node = new Node{word, bins[bin]};
    bins[bin] = node;
    ++entriesCount_;
}

// Each line is a word byte for byte, a carriage return included. An empty line adds the empty
// word, and a line over 255 bytes is left out without failing the load.
bool MemMapDictionary::loadTextFile(const char* name) {
    std::ifstream in(qzDevicePath(name ? name : ""), std::ios::binary);
    if (!name || !in) {
        printf("Cannot open %s\n", name ? name : "(null)");
        return false;
    }
    std::string line;
    while (std::getline(in, line)) add(makeWord(line.data(), static_cast<int>(line.size())));
    return true;
}

// Needs the in-memory form, as bins_ is read as Node chains. Answers 1 on success; on a failure it
// answers 0, keeps the chains and leaves the partial file behind.
int MemMapDictionary::writeMmapFile(const char* name) {
    int fd = name ? open(qzDevicePath(name).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644) : -1;
    if (fd < 0) {
        printf("MemoryFileOpenFailed. Adding Memory File in: %s\n", name ? name : "(null)");
        return 0;
    }
    auto** chains = static_cast<Node**>(bins_);
    std::vector<uint32_t> table(binsCount_, 0);
    uint32_t offset = kHeaderSize, empty = 0;
    for (uint32_t b = 0; b < binsCount_; ++b) {
        if (!chains || !chains[b]) {
            ++empty;
            continue;
        }
        table[b] = offset;
        for (Node* node = chains[b]; node; node = node->next) {
            uint32_t size = kEntryHeader + node->word[0];
            // A chain's entries lie back to back, so the next one starts where this one ends: "ab"
            // at offset 8 takes 5 + 2 bytes and points to 15. The last entry holds 0, which no
            // entry can have as its offset.
            uint32_t next = node->next ? offset + size : 0;
            if (!writeAt(fd, &next, 4, offset)) {
                printf("MemoryFileWriteFailed. Write Entry next Address: %d\n", next);
                close(fd);
                return 0;
            }
            if (!writeAt(fd, node->word, 1u + node->word[0], offset + 4)) {
                printf("MemoryFileWriteFailed. Write Word of Entry: nbytes=%d, text=%.*s\n",
                       node->word[0], node->word[0], reinterpret_cast<const char*>(node->word + 1));
                close(fd);
                return 0;
            }
            offset += size;
        }
    }
    double ratio = binsCount_ ? static_cast<double>(entriesCount_) / binsCount_ : 0.0;
    printf("Final hash: entriesCount: %d, binsCount: %d, ratio:%f\n", entriesCount_, binsCount_,
           ratio);
    printf("Load factor: %f\n", loadFactor_);
    printf("Data size: %d\n", offset - kHeaderSize);
    printf("Empty bins count: %d\n", empty);
    printf("Bins size: %d\n", 4 * binsCount_);
    if (binsCount_ && !writeAt(fd, table.data(), 4u * binsCount_, offset)) {
        printf("MemoryFileWriteFailed. Write Hash Table Failed");
        close(fd);
        return 0;
    }
    // The header comes last: until then its bytes read as zero, and loadMmapFile refuses a file
    // with 0 bins.
    if (!writeAt(fd, &binsCount_, 4, 0)) {
        printf("MemoryFileWriteFailed. Write hash table size: %d\n", binsCount_);
        close(fd);
        return 0;
    }
    if (!writeAt(fd, &offset, 4, 4)) {
        printf("MemoryFileWriteFailed. Write beginning offset of hash table: %d\n", offset);
        close(fd);
        return 0;
    }
    freeChains();
    close(fd);
    return 1;
}

// Answers 1 when the file is mapped. On 0 the dictionary keeps what it held before, because the
// old contents are dropped only after the new file has passed the checks.
int MemMapDictionary::loadMmapFile(const char* name) {
    int fd = name ? open(qzDevicePath(name).c_str(), O_RDONLY) : -1;
    if (fd < 0) {
        plog_error("Resegmenter:MemMapDictionary::loadMmapFile::error open file '%s'",
                   name ? name : "(null)");
        return 0;
    }
    struct stat info;
    void* map = MAP_FAILED;
    if (fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size <= UINT32_MAX)
        map = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (map == MAP_FAILED) {
        plog_error("Resegmenter:MemMapDictionary::loadMmapFile::mmap failed for '%s'", name);
        return 0;
    }
    auto* bytes = static_cast<const unsigned char*>(map);
    auto size = static_cast<uint32_t>(info.st_size);
    // The counts and the table must lie inside the file before anything is read through them.
    uint32_t bins = size >= kHeaderSize ? readU32(bytes) : 0;
    uint32_t table = size >= kHeaderSize ? readU32(bytes + 4) : 0;
    // Dividing the room avoids the overflow that 4 * bins could have: a 100-byte file with its
    // table at 60 has room for 10 bins, and 11 are refused. The test of table against size comes
    // first so that the subtraction cannot wrap.
    if (bins == 0 || table < kHeaderSize || table > size || (size - table) / 4 < bins) {
        munmap(map, size);
        plog_error("Resegmenter:MemMapDictionary::loadMmapFile::mmap failed for '%s'", name);
        return 0;
    }
    freeChains();
    unmap();
    map_ = bytes;
    mappedSize_ = size;
    binsCount_ = bins;
    bins_ = const_cast<unsigned char*>(bytes + table);
    return 1;
}

// Searches only a mapped file; a table still being built answers false for every word. A chain
// that leads outside the entries ends the search as not found.
bool MemMapDictionary::isWordInDictionary(const char* bytes, int length) const {
    if (!map_ || !bins_ || binsCount_ == 0 || length < 0 || length > kMaxWordLength) return false;
    auto* table = static_cast<const unsigned char*>(bins_);
    uint32_t bin = hash(bytes, length) % binsCount_;
    uint32_t offset = readU32(table + 4 * bin);
    // Entries lie between the header and the table; a chain cannot be longer than they allow.
    uint32_t limit = static_cast<uint32_t>(table - map_);
    for (uint32_t steps = 0; offset != 0 && steps <= limit / kEntryHeader; ++steps) {
        // loadMmapFile guarantees a limit of at least 8, so the subtraction cannot wrap. The
        // entry's five leading bytes must fit before its length is read.
        if (offset < kHeaderSize || offset > limit - kEntryHeader) return false;
        const unsigned char* entry = map_ + offset;
        uint32_t wordLength = entry[4];
        if (offset + kEntryHeader + wordLength > limit) return false;
        if (wordLength == static_cast<uint32_t>(length) &&
            strncmp(reinterpret_cast<const char*>(entry + kEntryHeader), bytes, wordLength) == 0)
            return true;
        offset = readU32(entry);
    }
    return false;
}

// While a file is mapped bins_ points into it and must not be freed. binsCount_ is kept for add to
// use again.
void MemMapDictionary::freeChains() {
    if (map_ || !bins_) return;
    auto** chains = static_cast<Node**>(bins_);
    for (uint32_t b = 0; b < binsCount_; ++b) {
        for (Node* node = chains[b]; node;) {
            Node* next = node->next;
            freeWord(node->word);
            delete node;
            node = next;
        }
    }
    free(chains);
    bins_ = nullptr;
    entriesCount_ = 0;
}

// bins_ pointed into the mapping, so it is cleared along with it.
void MemMapDictionary::unmap() {
    if (!map_) return;
    munmap(const_cast<unsigned char*>(map_), mappedSize_);
    map_ = nullptr;
    mappedSize_ = 0;
    bins_ = nullptr;
    binsCount_ = 0;
}
