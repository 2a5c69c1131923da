// The lookup dictionary: initialisation from the book and the two-phase lookup.
#include "LookupDictionary.h"

#include <cstdio>
#include <typeinfo>

#include "DisInflection.h"
#include "LookupUtils.h"
#include "NormalizerFactory.h"
#include "RulesCreator.h"
#include "model/AuxiliaryData.h"
#include "model/DocumentData.h"
#include "model/IBookPositionInfo.h"
#include "model/Structure.h"
#include "model/VZTIdBase.h"
#include "qzio/InputStreams.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "search/SearchManager.h"
#include "storage/IDBStorage.h"

namespace QZDictionary {

namespace {

using IdList = std::vector<std::shared_ptr<qzsdk::IVZTId>>;

// The property list of an entry that is a structure, or null.
std::shared_ptr<qzsdk::__PropertyList> dictionaryEntryProperties(
    const std::shared_ptr<qzsdk::IVZTObject>& entry) {
    // A null entry, or one that is not a structure, fails the cast and yields null, which
    // getValidRulesForWord reads as no rules.
    auto structure = std::dynamic_pointer_cast<qzsdk::IStructure>(entry);
    return structure ? structure->getPropertyList() : nullptr;
}

}  // namespace

// Only stores its arguments. initialize must succeed before the first lookup, and getInstance sees
// to that order.
LookupDictionary::LookupDictionary(std::shared_ptr<qzsdk::IDigitalBook> book, std::string name)
    : book_(std::move(book)), name_(std::move(name)) {}

LookupDictionary::~LookupDictionary() = default;

int LookupDictionary::getInstance(const std::shared_ptr<qzsdk::IDigitalBook>& book,
                                  const char* initText, const std::string& nameText,
                                  std::shared_ptr<ILookupDictionary>& out) {
    if (!book) return 2;
    auto dictionary = std::make_shared<LookupDictionary>(book, nameText);
    if (dictionary->initialize(initText) != 0) return 2;
    // Assigned only once initialize has succeeded, so the caller's pointer is untouched on
    // failure.
    out = dictionary;
    return 0;
}

int LookupDictionary::initialize(const char* initText) {
    // Comes first because the choice of normaliser below reads inLanguage_.
    if (populateInandOutLanguage() != 0) return 2;
    // Normalisers hold no state: one serves every lookup.
    int language = 0;
    // A language without a normaliser does not stop the dictionary from opening: normalize then
    // passes words through unchanged and stem offers no candidates.
    if (getLanguageEnum(language) == 0) {
        normalizer_ = NormalizerFactory::getNormalizer(static_cast<eLanguage>(language));
    }
    if (book_->getSearchManager(searchManager_) != 0 || !searchManager_) return 2;
    // Checked here because registerAndGetProperty uses the table without a test of its own.
    if (book_->getSymbolTable() == nullptr) return 2;
    // The kept and in-place reads stand in for the book's own calls, and its store keeps its
    // read lock: only for the SDK's book, asked first so that a derived book's store keeps its
    // locking.
    entriesFixed_ = LookupUtils::isBookSdkBook(book_) && LookupUtils::keepReadLock(book_);
    // The three properties are registered before the kept search is made, since that search is
    // bound to termProperty_.
    termProperty_ = registerAndGetProperty(LookupUtils::s_DICTIONARY_TERM_PROPERTY);
    wordProperty_ = registerAndGetProperty(LookupUtils::s_DICTIONARY_WORD_PROPERTY);
    rulesProperty_ = registerAndGetProperty(LookupUtils::s_DICTIONARY_RULES_PROPERTY);
    if (entriesFixed_) {
        // May stay null, for example when the term property has no index; findHeadWord then goes
        // through the ordinary search.
        headWords_ = HeadWordSearch::make(book_, termProperty_);
        // Both the store and its reader are optional: lookup asks the book for a store when none
        // is kept, and entryRange works without a reader.
        if (book_->getDatabaseStorage(entryStore_) == 0 && entryStore_) {
            entryReader_ = entryStore_->openPayloadReader();
        }
    }
    // A dictionary without rules still opens.
    loadInflectionRules(initText);
    return 0;
}

int LookupDictionary::populateInandOutLanguage() {
    std::string in;
    std::string out;
    if (LookupUtils::populateInandOutLanguage(book_, in, out) != 0) return 2;
    // The members change only after both languages have been read.
    inLanguage_ = in;
    outLanguage_ = out;
    return 0;
}

qzsdk::PropertyName LookupDictionary::registerAndGetProperty(const std::string& name) {
    return book_->getSymbolTable()->registerSymbol(name.c_str(), -1);
}

int LookupDictionary::getLanguageEnum(int& language) const {
    // The output is written only on success, so the caller must check the return value before
    // using it.
    const eLanguage value = NormalizerFactory::getLanguageEnum(inLanguage_);
    if (value == NoNormalizer) return 2;
    language = value;
    return 0;
}

int LookupDictionary::loadInflectionRules(const char*) {
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IDocumentData> document;
    if (book_->getBookContent(content) != 0 || !content ||
        content->getDocumentData(document) != 0 || !document) {
        return 2;
    }
    // The rules are reached in steps: the document names the auxiliary data registered under
    // qz.dictionary, the content loads it by that id, and one property of it holds the rules as a
    // blob. An id of 0 stops the chain before anything is loaded.
    const qzsdk::SymbolID id =
        document->getAuxiliaryDataId(registerAndGetProperty("qz.dictionary"));
    std::shared_ptr<qzsdk::IAuxiliaryData> data;
    qzsdk::PropertyValue value;
    if (id == 0 || content->getAuxiliaryData(data, id, 0) != 0 || !data ||
        data->getValue(LookupUtils::s_INFLECTION_RULE_PROPERTY.c_str(), value) != 0 ||
        value.getKind() != qzsdk::PropertyValue::kBlob) {
        return 2;
    }
    int length = 0;
    const std::uint8_t* bytes = value.asBlob(&length);
    if (bytes == nullptr || length < 0) return 2;
    // The value stays alive for the parse, so the stream reads its bytes in place.
    auto stream =
        std::make_shared<qzio::__SimpleIStream_Buffer>(bytes, static_cast<unsigned>(length), false);
    return RulesCreator::createRules(stream, rules_) == 0 ? 0 : 2;
}

void LookupDictionary::normalize(const std::string& word, std::vector<std::string>& candidates) {
    // Adds exactly one candidate, the word itself when there is no normaliser. lookup later stems
    // this first candidate, not the word as it was passed in.
    candidates.push_back(normalizer_ ? normalizer_->normalize(word.c_str()) : word);
}

void LookupDictionary::stem(const std::string& word, std::vector<std::string>& stems) {
    // Emptied here because a normaliser's stem appends and expects an empty list.
    stems.clear();
    if (normalizer_) normalizer_->stem(word.c_str(), stems);
}

// Works in two passes: the normalised word, then its stems if the first pass did not succeed. Each
// pass tries exact head words before inflection rules. Returns 0 on success and 2 for every other
// outcome, so a miss and a failed read look the same to the caller.
int LookupDictionary::lookup(const std::string& word, LookupResults& results) {
    // Every search and entry of one lookup is read from one snapshot of the book's file.
    // A read-only dictionary's store is the one it keeps.
    std::shared_ptr<qzsdk::IDBStorage> database = entryStore_;
    // If the book gives no store, the lookup still goes on, with a null one handed to the read
    // scope.
    if (!database && book_->getDatabaseStorage(database) != 0) database.reset();
    const qzsdk::DBReadScope reading(std::move(database));
    // Paired with resetStoryLineCache at the end. Nothing returns between the two, and an early
    // return added there would have to reset the cache as well.
    LookupUtils::initStoryLineCache();
    results.clear();
    std::vector<std::string> candidates;
    normalize(word, candidates);
    // A derived dictionary may replace either phase, and sees the candidates as its own
    // copy; this class's own phases read them in place, where nothing can tell the difference.
    const bool ownPhases = typeid(*this) == typeid(LookupDictionary);
    int result = ownPhases ? lookupCandidates(candidates, results)
                           : lookupHeadWordAndInflectedWord(candidates, results);
    // A replaced normaliser may give no candidate: then there is nothing to stem.
    if (result != 0 && !candidates.empty()) {
        // Stems replace the first candidates and do not join them, so the normalised form is not
        // searched again unless the stemmer offers it.
        std::vector<std::string> stems;
        stem(candidates[0], stems);
        result = ownPhases ? lookupCandidates(stems, results)
                           : lookupHeadWordAndInflectedWord(std::move(stems), results);
    }
    LookupUtils::resetStoryLineCache();
    return result == 0 ? 0 : 2;
}

int LookupDictionary::lookupHeadWordAndInflectedWord(std::vector<std::string> candidates,
                                                     LookupResults& results) {
    return lookupCandidates(candidates, results);
}

int LookupDictionary::lookupCandidates(const std::vector<std::string>& candidates,
                                       LookupResults& results) {
    // An exact match of any candidate comes before every rule. The first candidate with ids
    // settles the pass, even if reading its entries then fails, and later candidates are not
    // tried.
    for (const std::string& candidate : candidates) {
        IdList ids;
        std::vector<std::string> idTexts;
        // A failed search ends the pass, unlike an empty one, which moves on to the next
        // candidate.
        if (!findHeadWord(candidate, ids, idTexts)) return 2;
        if (!ids.empty()) {
            return validateAndGetLookupResults(candidate, ids, idTexts, false, results);
        }
    }
    if (candidates.empty()) return 2;
    // Rules form the outer loop, so an earlier rule on any candidate beats a later rule on the
    // first. With two rules and candidates a and b, the order is a and b under rule 0, then a and
    // b under rule 1.
    for (std::size_t rule = 0; rule < rules_.size(); ++rule) {
        for (const std::string& candidate : candidates) {
            if (lookupInflectedWord(candidate, rule, results) == 0) return 0;
        }
    }
    return 2;
}

int LookupDictionary::lookupInflectedWord(const std::string& word, std::size_t ruleIndex,
                                          LookupResults& results) {
    const Rule& rule = rules_[ruleIndex];
    std::string base;
    // Gives 1 when the rule does not fit the word or its base form is not a head word, and 2 when
    // the search fails; lookupCandidates goes on to the next attempt in either case.
    if (!DisInflection::disInflect(word, rule.getRule(), base)) return 1;
    IdList ids;
    std::vector<std::string> idTexts;
    if (!findHeadWord(base, ids, idTexts)) return 2;
    if (ids.empty()) return 1;
    // Finding the base form is not enough: the true argument makes each entry prove that it allows
    // this rule's id.
    return validateAndGetLookupResults(base, ids, idTexts, true, results, rule.getId());
}

void LookupDictionary::prefetchRange(void* context, qzsdk::SymbolID symbol) {
    auto& dictionary = *static_cast<LookupDictionary*>(context);
    // Runs as a callback from within findHeadWord. The mutex is not recursive, so findHeadWord
    // must never be called while rangeMutex_ is held.
    const std::lock_guard<std::mutex> lock(dictionary.rangeMutex_);
    dictionary.ranges_.prefetch(symbol);
}

bool LookupDictionary::findHeadWord(const std::string& text, IdList& ids,
                                    std::vector<std::string>& idTexts) {
    // Each found entry's memo slot is fetched while the search ends, before entryRange asks it.
    if (headWords_ && !text.empty()) {
        return headWords_->find(text, ids, &idTexts, prefetchRange, this);
    }
    std::shared_ptr<qzsdk::ISearchResult> found;
    // This path leaves idTexts empty; validateAndGetLookupResults sees the difference in size and
    // takes each text from its id.
    if (!LookupUtils::lookupHeadWord(book_, text, termProperty_, found, 0, LookupUtils::kNoLimit)) {
        return false;
    }
    // An id that is not a book id finds nothing, as before.
    if (found->hasNext() && !getSearchObjects(found, ids)) ids.clear();
    return true;
}

bool LookupDictionary::getSearchObjects(const std::shared_ptr<qzsdk::ISearchResult>& result,
                                        IdList& ids) {
    while (result->hasNext()) {
        std::shared_ptr<qzsdk::ICoreObjectID> entry;
        result->next(entry);
        auto id = std::dynamic_pointer_cast<qzsdk::IVZTId>(entry);
        // May stop with some ids already added; findHeadWord clears them.
        if (!id) return false;
        ids.push_back(id);
    }
    return true;
}

int LookupDictionary::validateAndGetLookupResults(const std::string& text, const IdList& ids,
                                                  const std::vector<std::string>& idTexts,
                                                  bool checkRule, LookupResults& results,
                                                  int ruleId) {
    // Gives 0 when at least one result was added, 1 when the rule check turned every entry away,
    // and 2 as soon as an entry's range cannot be read. Results added before such a failure stay
    // in the list.
    bool appended = false;
    const bool texts = idTexts.size() == ids.size();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto& id = ids[i];
        // An entry that does not allow the rule is skipped, and the remaining ids are still tried.
        if (checkRule && !registerIfValidRule(ruleId, id, text)) continue;
        uint32_t start = 0xFFFFFFFFu;
        uint32_t end = 0xFFFFFFFFu;
        const bool found = entryRange(id, texts ? &idTexts[i] : nullptr, start, end);
        // Stands before the failure return below, so the entry leaves the object cache whether or
        // not its range was found.
        if (checkRule) {
            // The entry went into the object cache when its rule was checked.
            std::shared_ptr<qzsdk::IVZTObject> entry;
            if (LookupUtils::getObjectById(book_, id, entry)) entry->removeFromObjectCache();
        }
        if (!found) return 2;
        std::string idText;
        if (texts) {
            idText = idTexts[i];
        } else {
            id->toString(idText);
        }
        results.push_back(std::make_shared<LookupResult>(text, idText, id, start, end));
        appended = true;
    }
    return appended ? 0 : 1;
}

bool LookupDictionary::entryRange(const std::shared_ptr<qzsdk::IVZTId>& id,
                                  const std::string* idText, uint32_t& start, uint32_t& end) {
    qzsdk::SymbolID symbol = 0;
    // Remembered ranges are keyed by symbol and trusted only while entries cannot change. Without
    // that guarantee, or without an id and its symbol, the range is worked out anew each time.
    if (!entriesFixed_ || !id || id->getSymbol(symbol) != 0) {
        return LookupUtils::getPositionRange(book_, id, start, end);
    }
    {
        // The lock covers the memo alone, not the slower reads below. Two threads may therefore
        // work out the same range at once, and both then store it.
        const std::lock_guard<std::mutex> lock(rangeMutex_);
        if (ranges_.find(symbol, start, end)) return true;
    }
    // Most entries hold their text themselves: their end is read without building them.
    using End = LookupUtils::TextEntryEnd;
    qzsdk::Position last;
    const End kept = entryReader_ ? LookupUtils::getLastPositionOfTextEntry(book_, *entryReader_,
                                                                            id, idText, last)
                                  : End::kUnknown;
    // A text entry whose last position was read has both ends resolved together. Otherwise the
    // start is looked up first, and entryEnd is asked only if that succeeded.
    const bool found = kept == End::kFound ? rangeOfTextEntry(id, symbol, last, start, end)
                                           : LookupUtils::getStartPosition(book_, id, start) &&
                                                 entryEnd(id, kept, end);
    // Failures are not remembered, so the next lookup of the entry tries again.
    if (!found) return false;
    const std::lock_guard<std::mutex> lock(rangeMutex_);
    ranges_.keep(symbol, start, end);
    return true;
}

bool LookupDictionary::rangeOfTextEntry(const std::shared_ptr<qzsdk::IVZTId>& id,
                                        qzsdk::SymbolID symbol, const qzsdk::Position& last,
                                        uint32_t& start, uint32_t& end) {
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    if (book_->getBookPositionInfo(info) != 0 || !info) return false;
    // The entry's first and last positions, both of its own element: asked for together.
    const qzsdk::Position positions[2] = {qzsdk::Position(symbol, qzsdk::ElementOffset()), last};
    unsigned pids[2] = {0, 0};
    int codes[2] = {0, 0};
    info->getPIDsForPositions(positions, 2, pids, codes);
    // Each position has its own code. Without a start there is no range, but a failed end can
    // still be found the longer way below.
    if (codes[0] != 0) return false;
    start = pids[0];
    if (codes[1] == 0) {
        end = pids[1];
        return true;
    }
    return LookupUtils::getLastPosition(book_, id, end);
}

bool LookupDictionary::entryEnd(const std::shared_ptr<qzsdk::IVZTId>& id,
                                LookupUtils::TextEntryEnd kept, uint32_t& end) {
    // Only kUnknown leaves open whether this is a text entry, so only then is the question put
    // again. Any other answer goes straight to the general method.
    if (kept == LookupUtils::TextEntryEnd::kUnknown &&
        LookupUtils::getLastPositionOfTextEntry(book_, id, end)) {
        return true;
    }
    return LookupUtils::getLastPosition(book_, id, end);
}

bool LookupDictionary::registerIfValidRule(int ruleId, const std::shared_ptr<qzsdk::IVZTId>& id,
                                           const std::string& text) {
    std::shared_ptr<qzsdk::IVZTObject> entry;
    if (!LookupUtils::getObjectById(book_, id, entry)) return false;
    std::vector<int> allowed;
    getValidRulesForWord(entry, text, allowed);
    for (int allowedId : allowed) {
        if (allowedId == ruleId) {
            // Kept in the object cache so that the range lookup that follows need not build the
            // entry again. validateAndGetLookupResults takes it out afterwards, so the two calls
            // must stay paired.
            entry->addToObjectCache();
            return true;
        }
    }
    return false;
}

void LookupDictionary::getValidRulesForWord(const std::shared_ptr<qzsdk::IVZTObject>& entry,
                                            const std::string& text, std::vector<int>& ids) {
    auto properties = dictionaryEntryProperties(entry);
    // An entry without a rules property allows no rule, so it can be found directly but not
    // through an inflected form.
    if (!properties || !properties->hasProperty(rulesProperty_, false)) return;
    const qzsdk::PropertyValue term = properties->getProperty(termProperty_);
    const qzsdk::PropertyValue rules = properties->getProperty(rulesProperty_);
    // An entry with a single term has one flat list of rule ids, which applies without comparing
    // the text.
    if (term.isString()) {
        getRulesFromPropertyValue(rules, ids);
        return;
    }
    const std::vector<qzsdk::PropertyValue>* termList = nullptr;
    const std::vector<qzsdk::PropertyValue>* ruleList = nullptr;
    // With several terms, each element of the rules list pairs one word with its own rule ids. If
    // one element gives lie the id 3 and another gives lay the id 5, the text lay allows only 5.
    if (!term.asList(&termList) || !rules.asList(&ruleList) || ruleList == nullptr) return;
    const qzds::IStringTable* strings = book_->getStringTable();
    for (const qzsdk::PropertyValue& element : *ruleList) {
        auto wordRules = element.asPropertyList();
        // An element lacking either property is passed over, and the search goes on with the next.
        if (element.getKind() != qzsdk::PropertyValue::kPropertyList || !wordRules ||
            !wordRules->hasProperty(rulesProperty_, false) ||
            !wordRules->hasProperty(wordProperty_, false)) {
            continue;
        }
        const qzsdk::PropertyValue word = wordRules->getProperty(wordProperty_);
        int length = 0;
        const char* bytes = word.isString() ? word.asRawString(strings, length) : nullptr;
        // The comparison is byte for byte over the stated length, so case and accents must agree
        // with the stored word.
        if (bytes == nullptr || std::string(bytes, static_cast<std::size_t>(length)) != text) {
            continue;
        }
        getRulesFromPropertyValue(wordRules->getProperty(rulesProperty_), ids);
        // Only the first element for the word counts; a later duplicate is not read.
        return;
    }
}

void LookupDictionary::getRulesFromPropertyValue(const qzsdk::PropertyValue& value,
                                                 std::vector<int>& ids) {
    const std::vector<qzsdk::PropertyValue>* list = nullptr;
    // A value that is not a list adds nothing, which leaves the entry with no allowed rule.
    if (!value.asList(&list) || list == nullptr) return;
    for (const qzsdk::PropertyValue& element : *list) {
        // Floats count as their value truncated toward zero.
        ids.push_back(element.isFloat() ? static_cast<int>(element.asFloat()) : element.asInt());
    }
}

void LookupDictionary::printInflectionRulesInfo() const {
    std::printf("\nThere are %zu Inflection Rules in the Dictionary:\n", rules_.size());
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        // Numbered from 1 for the reader, while the rule index used in lookups starts at 0.
        std::printf("%zu. rule: \"%s\"  id: %d  count: %d\n", i + 1, rules_[i].getRule().c_str(),
                    rules_[i].getId(), rules_[i].getCount());
    }
    std::printf("\n");
}

}  // namespace QZDictionary
