// Hyphenation: the built-in descriptor table, the process-wide dictionary cache, text pattern
// files and the book's own dictionary through libhyphen's loader, and the hyphenation of one
// word of a paragraph.
#include "qz/render/text/Hyphenation.h"

#include <hyphen.h>
#include <iconv.h>
#include <strings.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/HyphenationPack.h"
#include "qz/tables/Language.h"
#include "qzds/StringTable.h"
#include "qzsdk/PropertyValue.h"

namespace qz {

namespace {

// The limit counts UTF-8 bytes and is exclusive: 199 bytes pass, while 100 two-byte letters make
// 200 and get no mask. Soft hyphens count too, at two bytes each.
constexpr size_t kMaxWordBytes = 200;
// Language tags whose descriptors are remembered at most.
constexpr size_t kMaxRememberedTags = 64;
constexpr uint32_t kHyphenationSoftHyphen = 0x00AD;

// One row of compile-time data; builtInTable() turns the tag into a language code through
// Language::getCode.
struct BuiltInRow {
    const char* tag;
    const char* name;
    uint8_t leftMin, rightMin, flag, restricting;
};

// The order of the rows does not matter for lookup, because builtInTable() sorts them by code. Two
// languages may name the same dictionary, as hi and mr do with hyph_deva.
constexpr BuiltInRow kBuiltInRows[] = {
    {"nl", "hyph_nl", 2, 2, 1, 0},   {"en", "hyph_en", 2, 3, 1, 0},
    {"fr", "hyph_fr", 2, 3, 1, 0},   {"de", "hyph_de", 2, 3, 1, 0},
    {"gu", "hyph_gujr", 2, 3, 1, 1}, {"hi", "hyph_deva", 2, 3, 1, 1},
    {"it", "hyph_it", 2, 3, 1, 0},   {"ml", "hyph_mlym", 2, 2, 0, 0},
    {"mr", "hyph_deva", 2, 3, 1, 1}, {"pt", "hyph_pt", 2, 3, 1, 0},
    {"ru", "hyph_ru", 2, 3, 1, 0},   {"es", "hyph_es", 2, 3, 1, 0},
    {"ta", "hyph_taml", 2, 2, 0, 0}};

// The built-in rows as descriptors, sorted by their languages' codes.
const std::vector<HyphenationDictionaryInfo>& builtInTable() {
    // Built on the first call; C++ makes the initialisation of a local static run once even when
    // several threads arrive together.
    static const std::vector<HyphenationDictionaryInfo> table = [] {
        std::vector<HyphenationDictionaryInfo> rows;
        for (const BuiltInRow& r : kBuiltInRows) {
            HyphenationDictionaryInfo info;
            info.languageCode = Language::getCode(r.tag);
            info.dictionaryName = r.name;
            info.leftMin = r.leftMin;
            info.rightMin = r.rightMin;
            info.flag = r.flag;
            info.restricting = r.restricting;
            rows.push_back(info);
        }
        // The binary search in builtInHyphenationDictionary needs this order. The sort is stable,
        // so rows of one code stay in the order they are listed and the first remains the default.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.languageCode < b.languageCode;
        });
        return rows;
    }();
    return table;
}

// Packs up to four bytes with the first character lowest: "US" gives 0x55 | 0x53 << 8 = 0x5355.
// Null and the empty string both give 0, which callers read as no country. The cast to uint8_t
// keeps a byte above 0x7F from spreading its sign bit over the key.
uint32_t countryKey(const char* country) {
    uint32_t key = 0;
    if (country == nullptr) return key;
    for (int i = 0; i < 4 && country[i] != '\0'; ++i) {
        key |= static_cast<uint32_t>(static_cast<uint8_t>(country[i])) << (8 * i);
    }
    return key;
}

// The country of a BCP 47 tag (at most 3 characters), empty on error.
std::array<char, 4> countryOfTag(const char* tag) {
    std::array<char, 4> country{};
    if (tag == nullptr) return country;
    char locale[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(tag, locale, sizeof locale, nullptr, &status);
    if (U_FAILURE(status)) return country;
    char buffer[ULOC_COUNTRY_CAPACITY] = {};
    const int32_t n = uloc_getCountry(locale, buffer, sizeof buffer, &status);
    // Three characters at most leave the fourth byte of the array zero, so the result is a
    // terminated string. A three-digit region such as "419" still fits.
    if (U_FAILURE(status) || n > 3) return country;
    std::memcpy(country.data(), buffer, static_cast<size_t>(n));
    return country;
}

// Writes the one to four bytes of a code point. U+00AD, for example, becomes 0xC0 | 2 and 0x80 |
// 0x2D, that is C2 AD.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void utf8Into(const std::vector<uint32_t>& chars, std::string& out) {
    out.clear();
    for (uint32_t c : chars) appendUtf8(out, c);
}

bool isApostropheOrSpace(uint32_t c) {
    return c == 0x0027 || c == 0x0020 || (c >= 0x2018 && c <= 0x201B);
}

// hyphenateWord replaces these characters with '-'. For '=' this matters to the result:
// maskFromOutput reads '=' in the library's hyphenated word as a break, so one from the text would
// be mistaken for a mark.
bool isHyphenLike(uint32_t c) {
    return c == 0x2010 || (c >= 0x2012 && c <= 0x2015) || c == 0x003D || c == 0x0040;
}

// Converts text in the named character set to UTF-8; nothing when iconv cannot.
std::optional<std::string> toUtf8(const std::string& charset, const std::string& text) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Room for four output bytes per input byte and a little more. If it does not suffice, iconv
    // reports an error and the function returns nothing rather than a cut text.
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* o = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return std::nullopt;
    // outLeft is the room iconv did not use, so this trims the buffer to the bytes written.
    out.resize(out.size() - outLeft);
    return out;
}

// The library's mask copied out: one byte per character, or derived from the hyphenated word.
std::vector<char> maskFromOutput(const char* hyphens, size_t hyphensSize, const char* hyphword,
                                 size_t count) {
    const size_t covered = strnlen(hyphens, hyphensSize);
    std::vector<char> marks(count, '0');
    // The library may give fewer marks than there are characters. With enough of them they are
    // taken as they are, which keeps the digits; otherwise the breaks are read from the hyphenated
    // word, and without that the short list is padded with '0'.
    if (covered >= count) {
        std::copy(hyphens, hyphens + count, marks.begin());
        return marks;
    }
    if (hyphword != nullptr && hyphword[0] != '\0') {
        size_t i = 0;
        bool any = false;
        for (const char* p = hyphword; *p != '\0'; ++p) {
            const auto b = static_cast<unsigned char>(*p);
            // i counts the characters passed so far, so i - 1 is the one before the '='. "ta=ble"
            // with five characters gives "01000". The any flag keeps a leading '=' from making i -
            // 1 wrap below zero.
            if (b == '=') {
                if (any && i - 1 < count) marks[i - 1] = '1';
            } else if ((b & 0xC0) != 0x80) {
                ++i;
                any = true;
            }
        }
        return marks;
    }
    std::copy(hyphens, hyphens + covered, marks.begin());
    return marks;
}

// The marks are ASCII digits and '0' is 0x30, so the lowest bit of the character is the parity of
// the digit.
bool hasOdd(const std::vector<char>& marks) {
    return std::any_of(marks.begin(), marks.end(), [](char m) { return (m & 1) != 0; });
}

// Runs libhyphen on a UTF-8 word; with minimums through the variant that takes them.
std::vector<char> runLibrary(_HyphenDict* dict, const std::string& word, size_t count,
                             bool withMinimums, int leftMin, int rightMin) {
    const int size = static_cast<int>(word.size());
    // libhyphen asks for at least five bytes more than the word here. The zero fill also lets
    // maskFromOutput measure with strnlen how many marks were written.
    std::vector<char> hyphens(word.size() + 5, '\0');
    std::vector<char> hyphword(word.size() * 2 + 2 * MAX_CHARS, '\0');
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    if (withMinimums) {
        hnj_hyphen_hyphenate3(dict, word.c_str(), size, hyphens.data(), hyphword.data(), &rep, &pos,
                              &cut, leftMin, rightMin, 0, 0);
    } else {
        hnj_hyphen_hyphenate2(dict, word.c_str(), size, hyphens.data(), hyphword.data(), &rep, &pos,
                              &cut);
    }
    // The library allocates these arrays itself, when a break changes the spelling, and leaves
    // them to the caller. rep has one slot per byte of the word; empty slots are null, which free
    // accepts. The replacements are dropped, as a mask holds break positions alone.
    if (rep != nullptr) {
        for (int k = 0; k < size; ++k) std::free(rep[k]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    // Makes sure that the scan for '=' in maskFromOutput meets a terminator inside the buffer.
    hyphword.back() = '\0';
    return maskFromOutput(hyphens.data(), hyphens.size(), hyphword.data(), count);
}

// Characters in the first (or last) n grapheme clusters of [start, stop).
int clusterCharacters(const UnicodeEntryArray& entries, int32_t start, int32_t stop, uint32_t n,
                      bool fromEnd) {
    if (n == 0) return 0;
    uint32_t clusters = 0;
    if (!fromEnd) {
        for (int32_t i = start; i < stop; ++i) {
            if (i == start || entries[i].has(kClusterStart)) {
                // The count is known when cluster n + 1 begins, since the marks that belong to
                // cluster n come before it.
                if (clusters == n) return i - start;
                ++clusters;
            }
        }
        return stop - start;
    }
    for (int32_t i = stop - 1; i >= start; --i) {
        if (i == start || entries[i].has(kClusterStart)) {
            if (++clusters == n) return stop - i;
        }
    }
    return stop - start;
}

}  // namespace

// Takes ownership of the pointer. Null is answered separately because a shared_ptr made from a
// null pointer with a custom deleter would still call the deleter.
HyphenDictPtr adoptHyphenDict(_HyphenDict* dict) {
    if (dict == nullptr) return nullptr;
    return HyphenDictPtr(dict, [](_HyphenDict* d) { hnj_hyphen_free(d); });
}

HyphenationResourceOpener hyphenationResourceFolder(std::string folder) {
    return [folder = std::move(folder)](const char* name) -> std::optional<HyphenationResource> {
        if (name == nullptr || *name == '\0') return std::nullopt;
        // Without '/' or '.' in the name, the path built below stays in the folder itself.
        for (const char* p = name; *p != '\0'; ++p) {
            if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '_')) {
                return std::nullopt;
            }
        }
        // The pack is tried first. Once a file opens it is the answer, so a pack that cannot be
        // read later does not fall back to the text file. The mime set here decides which reader
        // load() uses.
        for (const char* kind : {"bin", "dic"}) {
            std::ifstream in(folder + "/" + name + "." + kind, std::ios::binary);
            if (!in) continue;
            HyphenationResource r;
            r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            r.mime = std::strcmp(kind, "bin") == 0 ? "res/bin" : "";
            return r;
        }
        return std::nullopt;
    };
}

HyphenationDictionaryInfo builtInHyphenationDictionary(uint8_t languageCode, const char* country) {
    const auto& table = builtInTable();
    auto row = std::lower_bound(table.begin(), table.end(), languageCode,
                                [](const auto& r, uint8_t code) { return r.languageCode < code; });
    // An unlisted code gets a value-initialised descriptor rather than an error.
    if (row == table.end() || row->languageCode != languageCode) return {};
    // The code's default row comes first; rows with a country follow it.
    const uint32_t wanted = countryKey(country);
    // A country that matches no row falls through to the code's first row.
    if (wanted != 0) {
        for (auto r = row; r != table.end() && r->languageCode == languageCode; ++r) {
            if (countryKey(r->country) == wanted) return *r;
        }
    }
    return *row;
}

// The system.

namespace {
// Held shared, so that a cache manager may keep it as a proxy.
std::shared_ptr<HyphenationSystem> gSystem;
// Guards the pointer gSystem, not the object behind it, which has its own mutex_.
std::mutex gSystemMutex;
}  // namespace

void HyphenationSystem::create() {
    std::lock_guard<std::mutex> lock(gSystemMutex);
    if (gSystem == nullptr) gSystem = std::make_shared<HyphenationSystem>();
}

void HyphenationSystem::destroy() {
    std::lock_guard<std::mutex> lock(gSystemMutex);
    gSystem.reset();
}

// Returns null before create() and after destroy(). The lock covers reading the pointer alone, so
// callers must not go on using the result across a destroy().
HyphenationSystem* HyphenationSystem::instance() {
    std::lock_guard<std::mutex> lock(gSystemMutex);
    return gSystem.get();
}

// Names already in loaded_ keep what they were loaded with, including an empty result from a time
// without an opener, so the opener should be set before the first getHyphenator().
void HyphenationSystem::setResourceOpener(HyphenationResourceOpener opener) {
    std::lock_guard<std::mutex> lock(mutex_);
    opener_ = std::move(opener);
}

HyphenationDictionaryInfo HyphenationSystem::lookupDictionary(uint8_t languageCode,
                                                              const char* tag) {
    std::pair<uint8_t, std::string> tagKey(languageCode, tag != nullptr ? tag : "");
    if (tag != nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (auto found = tags_.find(tagKey); found != tags_.end()) return found->second;
    }
    // The tag is parsed without the lock. Two threads may do this for the same tag at once;
    // emplace keeps the first entry, and both arrive at the same descriptor.
    const std::array<char, 4> country = countryOfTag(tag);
    // Tags that differ only in other parts share an entry here: en-US and en-Latn-US both use the
    // code of en with the key of "US".
    const auto key = std::make_pair(languageCode, countryKey(country.data()));
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = languages_.find(key);
    if (found == languages_.end()) {
        const HyphenationDictionaryInfo info =
            builtInHyphenationDictionary(languageCode, tag != nullptr ? country.data() : nullptr);
        found = languages_.emplace(key, info).first;
    }
    if (tag != nullptr) {
        // found points into languages_, so clearing tags_ leaves it valid.
        if (tags_.size() >= kMaxRememberedTags) tags_.clear();
        tags_.emplace(std::move(tagKey), found->second);
    }
    return found->second;
}

// Called with mutex_ held, so the opener must not call back into this system: the mutex is not
// recursive. A missing or unreadable dictionary still gives a Hyphenator, with null patterns and
// no word cache, and so the failure is remembered instead of being retried for each handle.
std::shared_ptr<Hyphenator> HyphenationSystem::load(const HyphenationDictionaryInfo& info) {
    HyphenDictPtr patterns;
    if (info.dictionaryName != nullptr && opener_) {
        if (std::optional<HyphenationResource> r = opener_(info.dictionaryName)) {
            patterns = r->mime == "res/bin"
                           ? readHyphenationPack(r->bytes.data(), r->bytes.size())
                           : loadHyphenationPatterns(r->bytes.data(), r->bytes.size());
        }
    }
    auto words = patterns ? std::make_shared<HyphenationWordCache>() : nullptr;
    return std::make_shared<Hyphenator>(info, std::move(patterns), nullptr, std::move(words));
}

std::unique_ptr<Hyphenator> HyphenationSystem::getHyphenator(const HyphenationDictionaryInfo& info,
                                                             HyphenDictPtr bookDictionary) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string name = info.dictionaryName != nullptr ? info.dictionaryName : "";
    // currentName_ is optional because the empty name is a legitimate key, that of descriptors
    // without a dictionary, and must differ from nothing chosen yet. Consecutive requests for one
    // name skip the map.
    if (!currentName_ || *currentName_ != name) {
        currentName_ = name;
        auto found = loaded_.find(name);
        if (found == loaded_.end()) found = loaded_.emplace(name, load(info)).first;
        current_ = found->second;
    }
    if (!current_) return nullptr;
    // Each caller gets its own handle and mutex, while patterns and word cache are shared. Loading
    // goes by name alone, so hi and mr share hyph_deva, and getInfo() gives the descriptor that
    // loaded it first; hyphenateWord takes its minimums from its own info argument.
    return std::make_unique<Hyphenator>(current_->getInfo(), current_->getPatterns(),
                                        std::move(bookDictionary), current_->getWordCache());
}

// Counts entries of loaded_, so a name whose dictionary could not be read counts as well.
float HyphenationSystem::getLastUse() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loaded_.empty()) return 0.0f;
    return loaded_.size() == 1 ? 1000.0f : 1.0f;
}

bool HyphenationSystem::getMemoryUsage(int32_t* primaryBytes, int32_t* secondaryBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (primaryBytes != nullptr) *primaryBytes = static_cast<int32_t>(loaded_.size() * 1000);
    if (secondaryBytes != nullptr) *secondaryBytes = 0;
    return !loaded_.empty();
}

void HyphenationSystem::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loaded_.size() <= 2) return;
    // Handles already given out share ownership of their patterns and words, so that memory goes
    // when the last of them does.
    loaded_.clear();
    // Puts the current dictionary back under its name; otherwise returning to it after another
    // language would load a second copy.
    if (current_ && currentName_) loaded_.emplace(*currentName_, current_);
}

size_t HyphenationSystem::loadedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return loaded_.size();
}

// Words already hyphenated.

const std::string& HyphenationWordCache::keyOf(const std::string& word, int left, int right) {
    thread_local std::string key;
    key.clear();
    key += static_cast<char>(std::clamp(left, 0, 255));
    key += static_cast<char>(std::clamp(right, 0, 255));
    key += word;
    return key;
}

HyphenationWordCache::Shard& HyphenationWordCache::threadShard() {
    // Threads take the parts in turn as they first hyphenate a word.
    static std::atomic<size_t> nextShard{0};
    // The number belongs to the thread, not to one cache, so a thread uses the same part in every
    // cache. The ninth thread gets 8 % 8 = 0 and shares with the first, which is why each part
    // still has a mutex. Relaxed order is enough because nothing but the counter itself is
    // exchanged.
    thread_local const size_t shard = nextShard.fetch_add(1, std::memory_order_relaxed) % kShards;
    return shards_[shard];
}

bool HyphenationWordCache::find(const std::string& word, int left, int right,
                                std::vector<char>& marks) {
    const std::string& key = keyOf(word, left, right);
    Shard& shard = threadShard();
    std::lock_guard<std::mutex> lock(shard.mutex);
    const std::string* found = shard.words.find(key);
    if (found == nullptr) return false;
    // Copied while the lock is held, since another thread on this part could clear or change the
    // map right after. On a miss marks is left untouched.
    marks.assign(found->begin(), found->end());
    return true;
}

void HyphenationWordCache::add(const std::string& word, int left, int right,
                               const std::vector<char>& marks) {
    const std::string& key = keyOf(word, left, right);
    Shard& shard = threadShard();
    std::lock_guard<std::mutex> lock(shard.mutex);
    // The word that finds 4096 entries empties the part and becomes its first. Over eight parts a
    // cache holds at most 32768 words.
    if (shard.words.size() >= kMaxWords) shard.words.clear();
    shard.words.insertOrAssign(key, std::string(marks.begin(), marks.end()));
}

// The parts are locked one after another, so with other threads adding words the sum is not a
// snapshot of one moment.
size_t HyphenationWordCache::size() {
    size_t words = 0;
    for (Shard& shard : shards_) {
        std::lock_guard<std::mutex> lock(shard.mutex);
        words += shard.words.size();
    }
    return words;
}

// Text pattern files.

HyphenDictPtr loadHyphenationPatterns(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0) return nullptr;
    std::string text(reinterpret_cast<const char*>(data),
                     strnlen(reinterpret_cast<const char*>(data), size));
    // find gives npos when there is no newline; min turns that into the end of the text, which is
    // then all character set name and no body.
    const size_t firstEnd = std::min(text.find('\n'), text.size());
    std::string charset = text.substr(0, firstEnd);
    while (!charset.empty() && (charset.back() == '\r' || charset.back() == ' '))
        charset.pop_back();
    std::string body = firstEnd < text.size() ? text.substr(firstEnd + 1) : std::string();
    if (strcasecmp(charset.c_str(), "UTF-8") != 0) {
        // Body and name change together. If the conversion fails both stay as they were, so the
        // header passed to libhyphen still names the encoding of the lines after it.
        if (std::optional<std::string> converted = toUtf8(charset, body)) {
            body = std::move(*converted);
            charset = "UTF-8";
        }
    }
    std::string prepared = charset + "\n";
    size_t dropped = 0;
    for (size_t at = 0; at < body.size();) {
        const size_t stop = std::min(body.find('\n', at), body.size());
        // Measured after conversion, because that is the length libhyphen reads: 60 Cyrillic
        // letters are 60 bytes in KOI8-R but 120 in UTF-8, and such a line is refused.
        if (stop - at > kMaxPatternLine) {
            ++dropped;
        } else {
            prepared.append(body, at, stop - at);
            prepared += '\n';
        }
        at = stop + 1;
    }
    if (dropped != 0) {
        std::fprintf(stderr,
                     "QZ-ERROR:   hyphenation pattern longer than %zu bytes refused (%zu)\n",
                     kMaxPatternLine, dropped);
    }
    // The stream reads straight from prepared, which must therefore stay unchanged until fclose.
    // It holds at least a newline, so the size is not zero.
    FILE* f = fmemopen(prepared.data(), prepared.size(), "r");
    if (f == nullptr) return nullptr;
    HyphenDictPtr dict = adoptHyphenDict(hnj_hyphen_load_file(f));
    std::fclose(f);
    if (!dict) return nullptr;
    // A dictionary can be a chain of levels, and the patterns of the file may sit in a later one,
    // so the last level is the one examined.
    const _HyphenDict* last = dict.get();
    while (last->nextlevel != nullptr) last = last->nextlevel;
    // A single state is the bare root of the matching automaton, which means no pattern was read.
    // Null then tells load() to make no word cache.
    if (last->num_states <= 1) return nullptr;
    return dict;
}

// Words.

int trimWordEdges(const UnicodeEntryArray& entries, int32_t& first, int32_t& last) {
    const int32_t n = static_cast<int32_t>(entries.size());
    if (first < 0 || last >= n) return 0;
    auto kind = [&](int32_t i) { return charKind(entries[i].codePoint); };
    int count = 0;
    while (first <= last && kind(first).kind == 2) {
        if (kind(first).wordCharacter) ++count;
        ++first;
        while (first <= last && kind(first).kind == 1) ++first;
    }
    // The back pass stops at one remaining entry, so it cannot empty the range.
    while (last - first + 1 >= 2) {
        int32_t j = last;
        while (j >= first && kind(j).kind == 1) --j;
        // Walking back over entries of kind 1 finds the one they follow. Unless that is of kind 2
        // they belong to something that is kept, and the trimming ends.
        if (j < first || kind(j).kind != 2) break;
        if (kind(j).wordCharacter) ++count;
        last = j - 1;
    }
    return count;
}

std::unique_ptr<HyphenationMask> hyphenateWord(Hyphenator* hyphenator,
                                               const UnicodeEntryArray& entries, int32_t& first,
                                               int32_t end, bool automatic,
                                               const HyphenationDictionaryInfo& info) {
    const int32_t n = static_cast<int32_t>(entries.size());
    if (first < 0 || end > n || first >= end) return nullptr;
    auto skipLeading = [&](int32_t i) {
        while (i < end && charKind(entries[i].codePoint).kind == 2) {
            ++i;
            while (i < end && charKind(entries[i].codePoint).kind == 1) ++i;
        }
        return i;
    };
    int32_t start = first;
    // Every word of a paragraph passes here: the calling thread's buffers keep their room.
    thread_local std::vector<uint32_t> word;
    thread_local std::string utf8;
    // The buffers outlive the call, so the previous word must be cleared. From here each entry
    // from start on adds exactly one element to word, which makes an index in the marks an offset
    // from start.
    word.clear();
    bool soft = false;
    for (int32_t i = first; i < end; ++i) {
        const uint32_t c = entries[i].codePoint;
        if (c == kHyphenationSoftHyphen) {
            soft = true;
            word.push_back(c);
        } else if (isApostropheOrSpace(c) && !soft) {
            // At an apostrophe or space the longer side is kept. In "l'homme" 1 is less than the 6
            // entries from the apostrophe on, so the word restarts at "h"; in "rock'n" 4 >= 2 ends
            // it as "rock". After a soft hyphen this choice is no longer made and the character
            // stays in the word.
            if (static_cast<int64_t>(word.size()) >= end - i) break;
            word.clear();
            start = skipLeading(i + 1);
            // The loop's own increment then lands on start.
            i = start - 1;
        } else if (isHyphenLike(c)) {
            word.push_back('-');
        } else if (isApostropheOrSpace(c)) {
            word.push_back(c);
        } else {
            // u_tolower maps one code point to one, unlike full string lower-casing, which can
            // change the length and would shift the marks.
            word.push_back(static_cast<uint32_t>(u_tolower(static_cast<UChar32>(c))));
        }
    }
    // Set before any of the returns below, so first may have moved even when the result is null.
    first = start;
    utf8Into(word, utf8);
    if (word.empty() || utf8.size() >= kMaxWordBytes) return nullptr;
    auto mask = std::make_unique<HyphenationMask>();
    // Comes before the check of automatic, so soft hyphens work without a dictionary or with
    // hyphenation off. The mark stands on the soft hyphen itself: "co", U+00AD, "op" gives
    // "00100".
    if (soft) {
        for (uint32_t c : word) mask->marks.push_back(c == kHyphenationSoftHyphen ? '1' : '0');
        return mask;
    }
    if (!automatic || hyphenator == nullptr) return nullptr;
    // This mutex belongs to the handle. Other handles on the same dictionary are not held up by
    // it, so the shared word cache does its own locking.
    std::lock_guard<std::mutex> lock(hyphenator->mutex());
    if (const HyphenDictPtr& book = hyphenator->getBookDictionary()) {
        std::vector<char> marks = runLibrary(book.get(), utf8, word.size(), true, 1, 1);
        // Any other mark means that the book lists this word, and then the book alone decides. A
        // value without '-' yields even marks, so the word gets no break and the language patterns
        // are not asked.
        if (std::any_of(marks.begin(), marks.end(), [](char m) { return m != '0' && m != '8'; })) {
            if (!hasOdd(marks)) return nullptr;
            mask->marks = std::move(marks);
            return mask;
        }
    }
    const HyphenDictPtr& patterns = hyphenator->getPatterns();
    if (!patterns) return nullptr;
    const int32_t stop = start + static_cast<int32_t>(word.size());
    // The minimums are counted on the entries because clusters are not visible in the UTF-8 word.
    // The results are part of the cache key, as they change the marks.
    const int left = clusterCharacters(entries, start, stop, info.leftMin, false);
    const int right = clusterCharacters(entries, start, stop, info.rightMin, true);
    HyphenationWordCache* words = hyphenator->getWordCache().get();
    if (words == nullptr || !words->find(utf8, left, right, mask->marks)) {
        mask->marks = runLibrary(patterns.get(), utf8, word.size(), true, left, right);
        // Words without a break are stored as well, so they do not run through the library again
        // either.
        if (words != nullptr) words->add(utf8, left, right, mask->marks);
    }
    if (!hasOdd(mask->marks)) return nullptr;
    return mask;
}

// The book's own dictionary.

std::optional<std::string> bookPattern(const std::u32string& value) {
    if (value.empty()) return std::nullopt;
    // The dots tie the pattern to both ends of the word, so a listed word does not affect longer
    // words that contain it. "cat" becomes ".2c2a2t.".
    std::string pattern = ".";
    bool afterHyphen = false;
    for (char32_t c : value) {
        if (c == U'-') {
            pattern += '3';
            afterHyphen = true;
            continue;
        }
        // One character that is neither a letter nor '-' voids the whole value.
        if (!u_isalpha(static_cast<UChar32>(c))) return std::nullopt;
        if (!afterHyphen) pattern += '2';
        appendUtf8(pattern, c);
    }
    pattern += '.';
    return pattern;
}

HyphenDictPtr makeBookDictionary(const std::vector<qzsdk::PropertyValue>& values,
                                 const qzds::IStringTable* strings) {
    if (values.empty() || strings == nullptr) return nullptr;
    std::string text = "UTF-8\n";
    bool any = false;
    for (const qzsdk::PropertyValue& v : values) {
        qzds::ImmutableString s;
        if (v.asString(strings, s) != 0 || s.cstring() == nullptr) break;
        const char* utf8 = s.cstring();
        std::u32string value;
        // Every byte of the value lands in its pattern, so an overlong value ends the list.
        int32_t length = static_cast<int32_t>(strnlen(utf8, kMaxBookPattern + 1));
        if (length > static_cast<int32_t>(kMaxBookPattern)) break;
        for (int32_t i = 0; i < length;) {
            UChar32 c;
            U8_NEXT(utf8, i, length, c);
            // Ill-formed UTF-8 becomes U+FFFD, which is not a letter, so bookPattern rejects the
            // value and the list goes on.
            value += c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
        }
        std::optional<std::string> pattern = bookPattern(value);
        // A value of n ASCII letters without '-' makes 2n + 2 bytes: 48 letters give 98 and are
        // used, 49 to 99 are left out, and 100 give 202 and end the list.
        if (pattern && pattern->size() > kMaxBookPattern) break;
        // A line longer than the pattern loader's buffer would be read as two patterns.
        if (pattern && pattern->size() <= kMaxPatternLine) {
            text += *pattern;
            text += '\n';
            any = true;
        }
    }
    if (!any) return nullptr;
    return loadHyphenationPatterns(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace qz
