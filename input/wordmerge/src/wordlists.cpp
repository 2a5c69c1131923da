// The resegmenter's word lists: the mapped word list and the dependent-word text files.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "plog.h"
#include "resegmenter.h"
#include "testroot.h"
#include "wordlists.h"

namespace {

// Fills the resegmenter's static lists: the word list is mapped, while the two dependent-word
// files are read line by line into one shared set. readAndLoadDictionary maps a text file for the
// time of the reading and copies each line out of it. loadWordLists tries all the files and
// records whether at least one of them could be loaded.
constexpr size_t kMaxDependentWord = 79;
constexpr size_t kLargeFile = 100000;
constexpr size_t kLargeReserve = 207000;

// Calls take(word) for every line of the mapped text; longer lines keep their first 79 bytes
// and a last line without a line feed ends at the end of the file.
template <typename Take>
void forEachLine(const char* text, size_t size, Take take) {
    size_t at = 0;
    while (at < size) {
        const void* found = memchr(text + at, '\n', size - at);
        size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
        size_t length = end - at;
        take(std::string(text + at, length < kMaxDependentWord ? length : kMaxDependentWord));
        // Steps over the line feed. After a last line without one this lands past size and ends
        // the loop, and a final line feed adds no empty word: "ab\n\ncd\n" gives "ab", "" and
        // "cd".
        at = end + 1;
    }
}

}  // namespace

// Adds to the set without clearing it, so several files can share one. Answers 1 when the file was
// read and 0 when it could not be opened or mapped.
int Resegmenter::readAndLoadDictionary(const char* name, std::unordered_set<std::string>& set) {
    int fd = name ? open(qzDevicePath(name).c_str(), O_RDONLY) : -1;
    if (fd < 0) {
        plog_error("Resegmenter:Resegmenter:readLoadDictionary::open() failed for %s",
                   name ? name : "(null)");
        return 0;
    }
    struct stat info;
    // mmap refuses a length of 0, so an empty file is answered here, as loaded.
    if (fstat(fd, &info) != 0 || info.st_size == 0) {
        bool empty = info.st_size == 0;
        close(fd);
        return empty ? 1 : 0;
    }
    auto size = static_cast<size_t>(info.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        return 0;
    }
    const char* text = static_cast<const char*>(map);
    // A large file is collected in a vector first, so that the number of lines is known and the
    // set can be sized once instead of growing repeatedly.
    if (size >= kLargeFile) {
        std::vector<std::string> words;
        words.reserve(kLargeReserve);
        forEachLine(text, size, [&](std::string word) { words.push_back(std::move(word)); });
        set.reserve(set.size() + words.size());
        for (std::string& word : words) set.insert(std::move(word));
    } else {
        forEachLine(text, size, [&](std::string word) { set.insert(std::move(word)); });
    }
    // The set holds copies of the lines, so nothing points into the mapping any more.
    munmap(map, size);
    close(fd);
    return 1;
}

namespace wordmerge {

void loadWordLists() {
    int loaded = Resegmenter::WordList.loadMmapFile("/usr/lib/resegmenter/words_list.mem");
    // The |= evaluates its right side in any case, so a list that loaded does not keep the next
    // from being read.
    loaded |= Resegmenter::readAndLoadDictionary("/usr/lib/resegmenter/joshi_list.txt",
                                                 Resegmenter::DependentWordList);
    loaded |= Resegmenter::readAndLoadDictionary("/usr/lib/resegmenter/jodoshi_list.txt",
                                                 Resegmenter::DependentWordList);
    // True means that at least one list loaded, not that the word list is mapped.
    Resegmenter::dictionariesAreLoaded = loaded != 0;
}

}  // namespace wordmerge
