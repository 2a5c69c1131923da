// What the lookup and the head-word index need of a dictionary book: its declaration and
// languages, head-word searches, entries by id, their pids, index items, and the cache of
// story lines used while one lookup runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "IndexItem.h"
#include "qzio/LRUCache.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/Position.h"

namespace qzsdk {
class FragmentPayloadReader;
class ICoreObject;
class ISearchResult;
class IStoryLine;
class IStructure;
class IVZTId;
}  // namespace qzsdk

namespace QZDictionary {

struct sectionIDHash {
    std::size_t operator()(qzsdk::SymbolID id) const { return id; }
};
struct sectionIDEquals {
    bool operator()(qzsdk::SymbolID a, qzsdk::SymbolID b) const { return a == b; }
};
using StoryLineCache = qzstl::LRUCache<qzsdk::SymbolID, std::shared_ptr<qzsdk::IStoryLine>,
                                       sectionIDHash, sectionIDEquals>;

class LookupUtils {
  public:
    using Book = std::shared_ptr<qzsdk::IDigitalBook>;
    using Id = std::shared_ptr<qzsdk::IVZTId>;

    static const std::string s_DICTIONARY_NAMESPACE;
    static const std::string s_DICTIONARY_TERM_PROPERTY;
    static const std::string s_DICTIONARY_UNNORMALIZED_TERM_PROPERTY;
    static const std::string s_DICTIONARY_WORD_PROPERTY;
    static const std::string s_DICTIONARY_RULES_PROPERTY;
    static const std::string s_INFLECTION_RULE_PROPERTY;
    static const std::string s_DICTIONARY_FIRST_HEAD_WORD_PROPERTY;
    static const std::string s_DICTIONARY_LOOKUP;
    static const std::string s_PRUVET_TITLE_METADATA;
    static const unsigned s_STORY_LINE_CACHE_SIZE;
    static constexpr int kNoLimit = 2147483647;

    // True when the title metadata declares the book a dictionary with both languages.
    static bool isDictionary(const Book& book);
    // True when the book is the book SDK's own, not of a kind derived from it: what its calls
    // answer is known, so reads kept or made in place may stand in for them. A derived book
    // may replace any of its calls, and is asked each time.
    static bool isBookSdkBook(const Book& book);
    // A dictionary is a file nobody writes while it is read: a read-only database book keeps
    // its shared lock from its first read until it closes, so later reads skip taking the
    // lock and checking the file for changes. A writer of that same file gets SQLITE_BUSY
    // meanwhile; a dictionary replaced by a new file renamed over it is not held up. True
    // when the book's connection now keeps its lock.
    static bool keepReadLock(const Book& book);
    // 0 with the "source" and "target" codes, or 2.
    static int populateInandOutLanguage(const Book& book, std::string& in, std::string& out);
    // Searches the "dictionary" namespace for entries whose property matches the text (match
    // 0 equal, 1 starts with); true with a result, which may be empty.
    static bool lookupHeadWord(const Book& book, const std::string& text,
                               qzsdk::PropertyName property,
                               std::shared_ptr<qzsdk::ISearchResult>& result, int match, int limit);
    // 0 with the id of the entry of the dictionary's first head word, or 2.
    static int getStartContainer(const Book& book, qzsdk::PropertyName termProperty, Id& id);

    static bool getObjectById(const Book& book, const Id& id,
                              std::shared_ptr<qzsdk::IVZTObject>& object);
    static bool getStructure(const Book& book, const Id& id,
                             std::shared_ptr<qzsdk::IStructure>& structure);
    // The entry, and when it was found inside a story line, the id of the structure after it.
    static bool getObjectAndNextSiblingObjectById(const Book& book, const Id& id,
                                                  std::shared_ptr<qzsdk::IVZTObject>& object,
                                                  Id& nextId);
    static bool getStructureAndNextSiblingID(const Book& book, const Id& id,
                                             std::shared_ptr<qzsdk::IStructure>& structure,
                                             Id& nextId);
    static bool findMatchingContainer(const std::shared_ptr<qzsdk::IStructure>& parent,
                                      const Id& id, std::shared_ptr<qzsdk::IVZTObject>& object,
                                      Id& nextId);
    static bool getStoryline(qzsdk::SymbolID sectionId,
                             const std::shared_ptr<qzsdk::IBookContent>& content,
                             std::shared_ptr<qzsdk::IStoryLine>& storyLine);

    static bool getStartPosition(const Book& book, const Id& id, uint32_t& pid);
    static bool getLastPosition(const Book& book, const Id& id, uint32_t& pid);
    static bool getPositionRange(const Book& book, const Id& id, uint32_t& start, uint32_t& end);
    // The last pid of an entry stored as a structure fragment of its own that holds all its
    // text itself, read from the fragment without building the structure; false for any other
    // entry (getLastPosition answers for those). Only for books whose fragments cannot differ
    // from what the object cache holds: books opened read-only.
    static bool getLastPositionOfTextEntry(const Book& book, const Id& id, uint32_t& pid);
    // The same with the fragment read in place by a payload reader the caller keeps.
    // kUnknown when the reader has no stored payload of the entry's own (the path above
    // answers then); kNeedsWhole for an entry that only getLastPosition can answer.
    enum class TextEntryEnd { kFound, kNeedsWhole, kUnknown };
    static TextEntryEnd getLastPositionOfTextEntry(const Book& book,
                                                   qzsdk::FragmentPayloadReader& reader,
                                                   const Id& id, uint32_t& pid);
    // The same up to the entry's last position, its pid not asked for: kFound with the
    // position; kNeedsWhole when the fragment is not one the quick reads can answer.
    // `idText`, when given, is the id's text (it spares asking the symbol table).
    static TextEntryEnd getLastPositionOfTextEntry(const Book& book,
                                                   qzsdk::FragmentPayloadReader& reader,
                                                   const Id& id, const std::string* idText,
                                                   qzsdk::Position& last);
    static bool getLastPositionForStructure(const std::shared_ptr<qzsdk::IStructure>& structure,
                                            qzsdk::Position& position);

    // Appends at most one item for the entry: its head word, or the variant chosen by the
    // search word.
    static bool getHeadWordsAndVariants(const Book& book, qzsdk::PropertyName termProperty,
                                        qzsdk::PropertyName unnormalizedTermProperty,
                                        const std::shared_ptr<qzsdk::IStructure>& structure,
                                        const std::string& inLanguage,
                                        std::vector<std::shared_ptr<IIndexItem>>& items,
                                        const std::string& searchWord);
    // 0 with the document text between the two pids, or 2.
    static int getTextBetweenPositions(const Book& book, uint32_t startPid, uint32_t endPid,
                                       std::string& text);

    // Removes every ASCII punctuation byte.
    static void stripAllPunctuations(std::string& text);
    // The text without its last character (a surrogate pair counts as one).
    static std::string removeLastCharacter(const std::string& text);

    // The story-line cache of the calling thread's lookup: each thread has its own slot, so
    // lookups on several threads never share or drop each other's cache.
    static void initStoryLineCache();
    static void resetStoryLineCache();
    static std::shared_ptr<StoryLineCache> getStoryLineCache();

  private:
    static thread_local std::shared_ptr<StoryLineCache> s_storyLineCache;
};

}  // namespace QZDictionary
