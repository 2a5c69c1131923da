// One opened dictionary book: its languages, property names and inflection rules, and the
// lookup of a word by head word, by inflection rule and by stems.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "HeadWordSearch.h"
#include "INormalizer.h"
#include "LookupUtils.h"
#include "RangeMemo.h"
#include "Rule.h"
#include "qzsdk/IDigitalBook.h"

namespace qzsdk {
class FragmentPayloadReader;
class IDBStorage;
class ISearchManager;
class ISearchResult;
class IVZTId;
class IVZTObject;
}  // namespace qzsdk

namespace QZDictionary {

class ILookupResult {
  public:
    virtual const char* getHeadword() = 0;
    virtual const uint32_t& getStartPosition() = 0;
    virtual const uint32_t& getEndPosition() = 0;
    virtual ~ILookupResult() = default;
};

// One hit: the candidate text under which the entry was found and the entry's pids.
class LookupResult : public ILookupResult {
  public:
    LookupResult(std::string headword, std::string idText, std::shared_ptr<qzsdk::IVZTId> id,
                 uint32_t startPid, uint32_t endPid)
        : headword_(std::move(headword)),
          idText_(std::move(idText)),
          id_(std::move(id)),
          startPid_(startPid),
          endPid_(endPid) {}
    const char* getHeadword() override { return headword_.c_str(); }
    const uint32_t& getStartPosition() override { return startPid_; }
    const uint32_t& getEndPosition() override { return endPid_; }
    const std::string& getIdText() const { return idText_; }

  private:
    const std::string headword_;
    const std::string idText_;
    const std::shared_ptr<qzsdk::IVZTId> id_;
    const uint32_t startPid_;
    const uint32_t endPid_;
};

using LookupResults = std::vector<std::shared_ptr<ILookupResult>>;

class ILookupDictionary {
  public:
    // 0 when at least one result was found, 2 otherwise.
    virtual int lookup(const std::string& word, LookupResults& results) = 0;
    virtual void normalize(const std::string& word, std::vector<std::string>& candidates) = 0;
    virtual void stem(const std::string& word, std::vector<std::string>& stems) = 0;
    virtual int lookupHeadWordAndInflectedWord(std::vector<std::string> candidates,
                                               LookupResults& results) = 0;
    virtual void getInLanguage(std::string& text) = 0;
    virtual void getOutLanguage(std::string& text) = 0;
    virtual ~ILookupDictionary() = default;
};

class LookupDictionary : public ILookupDictionary {
  public:
    // 0 with the initialised dictionary in `out`, or 2.
    static int getInstance(const std::shared_ptr<qzsdk::IDigitalBook>& book, const char* initText,
                           const std::string& nameText, std::shared_ptr<ILookupDictionary>& out);

    int lookup(const std::string& word, LookupResults& results) override;
    void normalize(const std::string& word, std::vector<std::string>& candidates) override;
    void stem(const std::string& word, std::vector<std::string>& stems) override;
    int lookupHeadWordAndInflectedWord(std::vector<std::string> candidates,
                                       LookupResults& results) override;
    void getInLanguage(std::string& text) override { text = inLanguage_; }
    void getOutLanguage(std::string& text) override { text = outLanguage_; }

    // Prints the stored rules to standard output.
    void printInflectionRulesInfo() const;
    const std::vector<Rule>& getRules() const { return rules_; }

    LookupDictionary(std::shared_ptr<qzsdk::IDigitalBook> book, std::string name);
    ~LookupDictionary() override;

  protected:
    int initialize(const char* initText);
    int populateInandOutLanguage();
    qzsdk::PropertyName registerAndGetProperty(const std::string& name);
    int getLanguageEnum(int& language) const;
    int loadInflectionRules(const char* initText);
    static bool getSearchObjects(const std::shared_ptr<qzsdk::ISearchResult>& result,
                                 std::vector<std::shared_ptr<qzsdk::IVZTId>>& ids);
    static void getRulesFromPropertyValue(const qzsdk::PropertyValue& value, std::vector<int>& ids);
    void getValidRulesForWord(const std::shared_ptr<qzsdk::IVZTObject>& entry,
                              const std::string& text, std::vector<int>& ids);
    bool registerIfValidRule(int ruleId, const std::shared_ptr<qzsdk::IVZTId>& id,
                             const std::string& text);
    // `idTexts`, when it holds one text per id, are the ids' texts.
    int validateAndGetLookupResults(const std::string& text,
                                    const std::vector<std::shared_ptr<qzsdk::IVZTId>>& ids,
                                    const std::vector<std::string>& idTexts, bool checkRule,
                                    LookupResults& results, int ruleId = -1);
    // The two phases of lookupHeadWordAndInflectedWord over candidates read in place.
    int lookupCandidates(const std::vector<std::string>& candidates, LookupResults& results);
    int lookupInflectedWord(const std::string& word, std::size_t ruleIndex, LookupResults& results);
    // False when the search fails; otherwise the entries found under the text (maybe none).
    // With the kept search, each id's text goes to `idTexts`.
    bool findHeadWord(const std::string& text, std::vector<std::shared_ptr<qzsdk::IVZTId>>& ids,
                      std::vector<std::string>& idTexts);
    // The kept search's hook: brings the found entry's memo slot into the cache.
    static void prefetchRange(void* context, qzsdk::SymbolID symbol);
    // The entry's first and last pid, from the memo when the entry was looked up before.
    // `idText` is the id's text, or null.
    bool entryRange(const std::shared_ptr<qzsdk::IVZTId>& id, const std::string* idText,
                    uint32_t& start, uint32_t& end);
    // Both pids of an entry whose last position its fragment gave (read in place).
    bool rangeOfTextEntry(const std::shared_ptr<qzsdk::IVZTId>& id, qzsdk::SymbolID symbol,
                          const qzsdk::Position& last, uint32_t& start, uint32_t& end);
    // The last pid of an entry whose fragment the kept query did not answer (`kept` says how):
    // most entries hold their text themselves, and their end is read without building them.
    bool entryEnd(const std::shared_ptr<qzsdk::IVZTId>& id, LookupUtils::TextEntryEnd kept,
                  uint32_t& end);

  private:
    std::shared_ptr<qzsdk::IDigitalBook> book_;
    std::shared_ptr<qzsdk::ISearchManager> searchManager_;
    std::string name_;
    std::string inLanguage_;
    std::string outLanguage_;
    std::vector<Rule> rules_;
    // The normaliser of the source language, or null when it has none.
    std::shared_ptr<INormalizer> normalizer_;
    qzsdk::PropertyName termProperty_ = 0;
    qzsdk::PropertyName wordProperty_ = 0;
    qzsdk::PropertyName rulesProperty_ = 0;
    // Entries of a dictionary opened read-only never change while it is open: the pids of
    // each entry already looked up are kept (at most kRangeMemoSize, then started afresh),
    // so a word looked up again does not read its entry's structure again. Only over the
    // book SDK's own book: a book of a derived kind is asked through its calls every time.
    static constexpr std::size_t kRangeMemoSize = 8192;
    bool entriesFixed_ = false;
    // The head-word search kept while the dictionary is open read-only, or null.
    std::unique_ptr<HeadWordSearch> headWords_;
    // The entries' fragment query kept while the dictionary is open read-only (null when its
    // store keeps none), and the store it belongs to, which outlives it.
    std::shared_ptr<qzsdk::IDBStorage> entryStore_;
    std::unique_ptr<qzsdk::FragmentPayloadReader> entryReader_;
    std::mutex rangeMutex_;
    RangeMemo ranges_{kRangeMemoSize};
};

}  // namespace QZDictionary
