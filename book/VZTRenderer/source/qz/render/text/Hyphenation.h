// Hyphenation: the dictionary that serves a language, the process-wide cache of loaded pattern
// dictionaries, a book's own dictionary, and the preparation and hyphenation of one word of a
// paragraph. Patterns follow Liang's method through libhyphen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qz/render/resources/Proxy.h"
#include "qz/render/text/FlatWordMap.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/UnicodeEntry.h"

struct _HyphenDict;

namespace qzds {
class IStringTable;
}
namespace qzsdk {
class PropertyValue;
}

namespace qz {

// A libhyphen dictionary, freed through the library.
using HyphenDictPtr = std::shared_ptr<_HyphenDict>;
HyphenDictPtr adoptHyphenDict(_HyphenDict* dict);

// One mark per character of a word: an odd digit means a line may break after it with a hyphen.
struct HyphenationMask {
    std::vector<char> marks;
    uint32_t count() const { return static_cast<uint32_t>(marks.size()); }
    bool breakAfter(uint32_t i) const { return i < marks.size() && (marks[i] & 1) != 0; }
};

// A dictionary resource as the renderer's resources give it: its bytes and its mime.
struct HyphenationResource {
    std::vector<uint8_t> bytes;
    std::string mime;  // "res/bin" for a compiled pack, else a text pattern file
};
using HyphenationResourceOpener =
    std::function<std::optional<HyphenationResource>(const char* name)>;

// Opens "<name>.bin" (a pack) or "<name>.dic" (a text file) in a folder; names other than
// lower-case letters, digits and '_' open nothing.
HyphenationResourceOpener hyphenationResourceFolder(std::string folder);

// The built-in descriptor of a language code and country (four bytes, may be null).
HyphenationDictionaryInfo builtInHyphenationDictionary(uint8_t languageCode, const char* country);

// The marks a pattern dictionary gave the words already hyphenated with it, by the word
// (lower-cased UTF-8) and the characters its minimums keep whole at each end: a book repeats
// its words, and the patterns give a word the same marks every time. Shared by the handles on
// one dictionary, across threads: each thread finds and adds its words in one of kShards parts
// (its own while no more threads use the cache), so that threads laying out pages at once pass
// no lock between their cores word after word. A part forgets every word once it holds
// kMaxWords.
class HyphenationWordCache {
  public:
    static constexpr size_t kMaxWords = 4096;
    static constexpr size_t kShards = 8;

    // The marks of the word, when it was hyphenated with these minimums before (on this
    // thread's part).
    bool find(const std::string& word, int left, int right, std::vector<char>& marks);
    void add(const std::string& word, int left, int right, const std::vector<char>& marks);
    // The words of all the parts.
    size_t size();

  private:
    // The key of the word with these minimums, in a buffer of the calling thread.
    static const std::string& keyOf(const std::string& word, int left, int right);

    // Each on its own cache lines.
    struct alignas(64) Shard {
        std::mutex mutex;
        FlatWordMap<std::string> words;  // marks by key
    };
    Shard& threadShard();

    Shard shards_[kShards];
};

// A handle on a loaded dictionary: the descriptor, the shared pattern dictionary, the
// book's own dictionary and the words the patterns already hyphenated (may be null). One word
// at a time under its mutex.
class Hyphenator {
  public:
    Hyphenator(const HyphenationDictionaryInfo& info, HyphenDictPtr patterns, HyphenDictPtr book,
               std::shared_ptr<HyphenationWordCache> words = nullptr)
        : info_(info),
          patterns_(std::move(patterns)),
          book_(std::move(book)),
          words_(std::move(words)) {}

    const HyphenationDictionaryInfo& getInfo() const { return info_; }
    const HyphenDictPtr& getPatterns() const { return patterns_; }
    const HyphenDictPtr& getBookDictionary() const { return book_; }
    const std::shared_ptr<HyphenationWordCache>& getWordCache() const { return words_; }
    std::mutex& mutex() { return mutex_; }

  private:
    std::mutex mutex_;
    HyphenationDictionaryInfo info_;
    HyphenDictPtr patterns_;
    HyphenDictPtr book_;
    std::shared_ptr<HyphenationWordCache> words_;
};

class HyphenationSystem final : public Proxy {
  public:
    // Creates (once) and deletes the process-wide instance.
    static void create();
    static void destroy();
    static HyphenationSystem* instance();

    // Where dictionaries are read from; nothing is read while none is set.
    void setResourceOpener(HyphenationResourceOpener opener);

    // The descriptor of a language code and the country of its tag (tag may be null).
    HyphenationDictionaryInfo lookupDictionary(uint8_t languageCode, const char* tag);
    // A new handle on the descriptor's dictionary, loaded once, with the book's dictionary.
    std::unique_ptr<Hyphenator> getHyphenator(const HyphenationDictionaryInfo& info,
                                              HyphenDictPtr bookDictionary = nullptr);

    // Answers to memory pressure: 0 with no dictionary loaded, 1000 with one, 1 with more.
    float getLastUse() override;
    // 1000 bytes per loaded dictionary; true when any is loaded.
    bool getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) override;
    // With more than two dictionaries loaded, keeps only the current one.
    void release() override;
    size_t loadedCount();

  private:
    std::shared_ptr<Hyphenator> load(const HyphenationDictionaryInfo& info);

    std::mutex mutex_;
    HyphenationResourceOpener opener_;
    std::map<std::string, std::shared_ptr<Hyphenator>> loaded_;
    std::optional<std::string> currentName_;
    std::shared_ptr<Hyphenator> current_;
    std::map<std::pair<uint8_t, uint32_t>, HyphenationDictionaryInfo> languages_;
    // The descriptors of the language tags seen, so that a tag is parsed once rather than
    // once per run; cleared when books bring too many.
    std::map<std::pair<uint8_t, std::string>, HyphenationDictionaryInfo> tags_;
};

// Reads a text pattern file: other character sets are converted to UTF-8, reading ends at a
// NUL byte, and lines longer than libhyphen's line buffer are refused. Null without patterns.
HyphenDictPtr loadHyphenationPatterns(const uint8_t* data, size_t size);

// Drops leading and trailing non-letters (with their marks) from [first, last]; returns how
// many of them were word characters (digits and symbols).
int trimWordEdges(const UnicodeEntryArray& entries, int32_t& first, int32_t& last);

// The break points of the word [first, end): soft hyphens alone when it has any, else the
// dictionaries when automatic. first moves to the start of the part that was considered.
std::unique_ptr<HyphenationMask> hyphenateWord(Hyphenator* hyphenator,
                                               const UnicodeEntryArray& entries, int32_t& first,
                                               int32_t end, bool automatic,
                                               const HyphenationDictionaryInfo& info);

// A book's own dictionary from its list of hyphenated words ("ab-cd"); empty when the list
// is empty, no string table is given or no value makes a pattern. A value that is not a
// string, or whose pattern grows beyond kMaxBookPattern, ends the list; a pattern too long for
// the loader's line is left out.
HyphenDictPtr makeBookDictionary(const std::vector<qzsdk::PropertyValue>& values,
                                 const qzds::IStringTable* strings);
// The pattern of one book value, or nothing for a value other than letters and '-'.
std::optional<std::string> bookPattern(const std::u32string& value);

// Longest pattern line libhyphen's loader reads whole.
inline constexpr size_t kMaxPatternLine = 98;
// Longest pattern a book's list may make before its reading stops.
inline constexpr size_t kMaxBookPattern = 200;

}  // namespace qz
