// The lookup dictionary, the book utilities and the head-word index over the test
// dictionary book.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <boost/filesystem.hpp>
#include <map>
#include <thread>
#include <vector>

#include "DictionaryFixture.h"
#include "HeadWordSearch.h"
#include "LookupDictionary.h"
#include "LookupUtils.h"
#include "QZDictionaryLookup.h"
#include "model/DigitalBook.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/VZTIdBase.h"
#include "qzsdk/ISymbolTable.h"
#include "search/SearchResult.h"
#include "storage/BookFactory.h"
#include "storage/DBStorageConfig.h"
#include "storage/IDBStorage.h"

namespace {

using QZDictionary::LookupUtils;

// The test dictionary, written once for the whole suite.
class DictionaryBookTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        qzsdk::BookFactory::initialize();
        folder_ = new std::string((boost::filesystem::temp_directory_path() /
                                   boost::filesystem::unique_path("dictbook-%%%%-%%%%"))
                                      .string());
        writeResult_ = dicttest::writeDictionary(*folder_, dicttest::defaultEntries(),
                                                 dicttest::defaultRules());
    }
    static void TearDownTestSuite() {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(*folder_, ignored);
        delete folder_;
        qzsdk::BookFactory::terminate();
    }
    void SetUp() override {
        ASSERT_EQ(writeResult_, 0);
        ASSERT_EQ(dicttest::openDictionary(*folder_, book_), 0);
        ASSERT_EQ(QZDictionary::QZDictionaryLookup::getLookup(book_, "", "name", dictionary_), 0);
    }

    std::string found(const std::string& word) {
        QZDictionary::LookupResults results;
        if (dictionary_->lookup(word, results) != 0) return "(none)";
        std::string text;
        for (const auto& r : results) {
            if (!text.empty()) text += ',';
            text += r->getHeadword();
        }
        return text;
    }
    LookupUtils::Id id(const char* text) {
        return std::make_shared<qzsdk::VZTIdBase>(book_->getSymbolTable()->registerSymbol(text, -1),
                                                  book_.get());
    }

    static std::string* folder_;
    static int writeResult_;
    std::shared_ptr<qzsdk::IDigitalBook> book_;
    std::shared_ptr<QZDictionary::ILookupDictionary> dictionary_;
};

std::string* DictionaryBookTest::folder_ = nullptr;
int DictionaryBookTest::writeResult_ = -1;

TEST_F(DictionaryBookTest, WordsAreFoundByHeadWordRuleAndStem) {
    struct Case {
        const char* word;
        const char* headwords;
    } const cases[] = {
        {"apple", "apple"},
        {"APPLE", "apple"},
        {"flies", "fly"},
        {"walked", "walk"},
        {"jumped", "(none)"},
        {"runed", "run"},
        {"unran", "ran"},
        {"unrun", "(none)"},
        {"classes", "class"},
        {"co-op", "coop"},
        {"nothing", "(none)"},
        {"", "(none)"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(found(c.word), c.headwords) << c.word;
    QZDictionary::LookupResults echoes;
    ASSERT_EQ(dictionary_->lookup("echo", echoes), 0);
    EXPECT_EQ(echoes.size(), 40u);
    std::string in;
    std::string out;
    dictionary_->getInLanguage(in);
    dictionary_->getOutLanguage(out);
    EXPECT_EQ(in + ">" + out, "en>en");
}

// Each rule is tried on every candidate before the next rule; a head word needs no rule.
TEST_F(DictionaryBookTest, RulesAreTriedInStoredOrderOverAllCandidates) {
    auto headwords = [this](std::vector<std::string> candidates) {
        QZDictionary::LookupResults results;
        if (dictionary_->lookupHeadWordAndInflectedWord(candidates, results) != 0)
            return std::string("(none)");
        return std::string(results.front()->getHeadword());
    };
    EXPECT_EQ(headwords({"walked", "flies"}),
              "fly");  // rule 1 on the second beats rule 2 on the first
    EXPECT_EQ(headwords({"walked", "boxes"}), "walk");
    EXPECT_EQ(headwords({"walked", "apple"}), "apple");  // the head-word phase comes first
    EXPECT_EQ(headwords({}), "(none)");
}

// A lookup dictionary whose steps are all replaced. Each step writes what it was given to
// the log and hands it to the dictionary's own step, unless the test gave it an answer of its
// own; the two phases then write over their own copy of the candidates.
class StepsDictionary : public QZDictionary::LookupDictionary {
  public:
    explicit StepsDictionary(std::shared_ptr<qzsdk::IDigitalBook> book)
        : LookupDictionary(std::move(book), "steps") {}
    int open() { return initialize(""); }

    void normalize(const std::string& word, std::vector<std::string>& candidates) override {
        log += "normalize(" + word + ") ";
        if (auto own = candidatesOf.find(word); own != candidatesOf.end()) {
            candidates.insert(candidates.end(), own->second.begin(), own->second.end());
            return;
        }
        LookupDictionary::normalize(word, candidates);
    }
    void stem(const std::string& word, std::vector<std::string>& stems) override {
        log += "stem(" + word + ") ";
        if (auto own = stemsOf.find(word); own != stemsOf.end()) {
            stems = own->second;
            return;
        }
        LookupDictionary::stem(word, stems);
    }
    int lookupHeadWordAndInflectedWord(std::vector<std::string> candidates,
                                       QZDictionary::LookupResults& results) override {
        log += "phases(";
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            log += (i == 0 ? "" : ",") + candidates[i];
        }
        log += ") ";
        int result = 2;
        if (candidates.size() == 1 && candidates.front() == answered) {
            results.push_back(
                std::make_shared<QZDictionary::LookupResult>(answered, "own", nullptr, 7, 9));
            result = 0;
        } else {
            result = LookupDictionary::lookupHeadWordAndInflectedWord(candidates, results);
        }
        candidates.assign(1, "scribbled");
        return result;
    }

    std::string log;
    std::map<std::string, std::vector<std::string>> candidatesOf;
    std::map<std::string, std::vector<std::string>> stemsOf;
    std::string answered;
};

// Every step of a lookup goes through its virtual slot: a derived dictionary sees each call
// the lookup makes (one phase for a head word or an inflected word, two and a stem for a
// missing word), with the candidates as they stand at that step, and its own answers are the
// lookup's answers.
TEST_F(DictionaryBookTest, ADerivedDictionaryReplacesEachStepOfALookup) {
    auto steps = std::make_shared<StepsDictionary>(book_);
    ASSERT_EQ(steps->open(), 0);
    steps->candidatesOf = {{"pomme", {"apple"}}, {"void", {}}};
    steps->stemsOf = {{"xyzzy", {"nothing", "box"}}};
    steps->answered = "unicorn";
    struct Case {
        const char* word;
        const char* log;
        const char* found;
    } const cases[] = {
        {"apple", "normalize(apple) phases(apple) ", "apple"},
        {"walked", "normalize(walked) phases(walked) ", "walk"},
        {"Nothing", "normalize(Nothing) phases(nothing) stem(nothing) phases() ", "(none)"},
        {"classes", "normalize(classes) phases(classes) stem(classes) phases(class,classe) ",
         "class"},
        // Its own candidates, its own stems, its own answer, and no candidate at all.
        {"pomme", "normalize(pomme) phases(apple) ", "apple"},
        {"xyzzy", "normalize(xyzzy) phases(xyzzy) stem(xyzzy) phases(nothing,box) ", "box"},
        {"unicorn", "normalize(unicorn) phases(unicorn) ", "unicorn"},
        {"void", "normalize(void) phases() ", "(none)"},
    };
    for (const Case& c : cases) {
        steps->log.clear();
        QZDictionary::LookupResults results;
        std::string found = steps->lookup(c.word, results) == 0 ? "" : "(none)";
        for (const auto& r : results)
            found += (found.empty() ? "" : ",") + std::string(r->getHeadword());
        EXPECT_EQ(steps->log, c.log) << c.word;
        EXPECT_EQ(found, c.found) << c.word;
    }
    QZDictionary::LookupResults own;
    ASSERT_EQ(steps->lookup("unicorn", own), 0);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own.front()->getStartPosition(), 7u);
    EXPECT_EQ(own.front()->getEndPosition(), 9u);
}

TEST_F(DictionaryBookTest, RulesAreLoadedInStoredOrder) {
    auto* dictionary = dynamic_cast<QZDictionary::LookupDictionary*>(dictionary_.get());
    ASSERT_NE(dictionary, nullptr);
    const auto& rules = dictionary->getRules();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].getRule(), "0-ies;0+y");
    EXPECT_EQ(rules[1].getId(), 2);
    EXPECT_EQ(rules[2].getCount(), 5);
}

TEST_F(DictionaryBookTest, EntriesSpanTheirArticles) {
    uint32_t start = 0;
    uint32_t end = 0;
    ASSERT_TRUE(LookupUtils::getPositionRange(book_, id("e_apple"), start, end));
    EXPECT_EQ(end - start + 1, std::string("apple: a round fruit.").size());
    uint32_t next = 0;
    ASSERT_TRUE(LookupUtils::getStartPosition(book_, id("e_box"), next));
    EXPECT_EQ(next, end + 1);
    std::string text;
    ASSERT_EQ(LookupUtils::getTextBetweenPositions(book_, start, end, text), 0);
    EXPECT_NE(text.find("round"), std::string::npos) << text;
    EXPECT_FALSE(LookupUtils::getPositionRange(book_, id("no_such_entry"), start, end));
    EXPECT_FALSE(LookupUtils::getPositionRange(book_, nullptr, start, end));
}

// An entry's end read from its fragment alone is the one its built structure gives; what is
// no stored entry is declined.
TEST_F(DictionaryBookTest, TextEntriesEndWhereTheirBuiltStructuresEnd) {
    for (const auto& entry : dicttest::defaultEntries()) {
        uint32_t whole = 0;
        uint32_t quick = 0;
        ASSERT_TRUE(LookupUtils::getLastPosition(book_, id(entry.id.c_str()), whole)) << entry.id;
        ASSERT_TRUE(LookupUtils::getLastPositionOfTextEntry(book_, id(entry.id.c_str()), quick))
            << entry.id;
        EXPECT_EQ(quick, whole) << entry.id;
    }
    uint32_t pid = 0;
    EXPECT_FALSE(LookupUtils::getLastPositionOfTextEntry(book_, id("no_such_entry"), pid));
    EXPECT_FALSE(LookupUtils::getLastPositionOfTextEntry(book_, nullptr, pid));
}

// Read in place through a kept query, rebound for each entry in turn (twice over, so a reused
// reader shows no trace of the entry before), an entry ends where its built structure does;
// what the store does not hold is left to the other paths.
TEST_F(DictionaryBookTest, TextEntriesReadInPlaceEndWhereTheirBuiltStructuresEnd) {
    using End = LookupUtils::TextEntryEnd;
    std::shared_ptr<qzsdk::IDBStorage> database;
    ASSERT_EQ(book_->getDatabaseStorage(database), 0);
    ASSERT_TRUE(database);
    const auto reader = database->openPayloadReader();
    ASSERT_TRUE(reader);
    for (int round = 0; round < 2; ++round) {
        for (const auto& entry : dicttest::defaultEntries()) {
            uint32_t whole = 0;
            uint32_t quick = 0;
            ASSERT_TRUE(LookupUtils::getLastPosition(book_, id(entry.id.c_str()), whole));
            EXPECT_EQ(LookupUtils::getLastPositionOfTextEntry(book_, *reader, id(entry.id.c_str()),
                                                              quick),
                      End::kFound)
                << entry.id;
            EXPECT_EQ(quick, whole) << entry.id;
        }
    }
    uint32_t pid = 0;
    EXPECT_EQ(LookupUtils::getLastPositionOfTextEntry(book_, *reader, id("no_such_entry"), pid),
              End::kUnknown);
    EXPECT_EQ(LookupUtils::getLastPositionOfTextEntry(book_, *reader, nullptr, pid), End::kUnknown);
    EXPECT_EQ(reader->read(nullptr, nullptr, nullptr), 3);
}

// An entry's pids are kept once looked up: a word looked up again (by head word or by rule,
// one entry or many) gets the same entries and pids, and they are the ones the book gives.
TEST_F(DictionaryBookTest, LookingUpAgainGivesTheSamePids) {
    auto ranges = [this](const char* word) {
        QZDictionary::LookupResults results;
        std::string text;
        if (dictionary_->lookup(word, results) != 0) return text;
        for (const auto& r : results) {
            auto* result = static_cast<QZDictionary::LookupResult*>(r.get());
            uint32_t start = 0;
            uint32_t end = 0;
            if (!LookupUtils::getPositionRange(book_, id(result->getIdText().c_str()), start, end))
                return std::string("no range for ") + result->getIdText();
            if (start != r->getStartPosition() || end != r->getEndPosition())
                return std::string("wrong range for ") + result->getIdText();
            text +=
                result->getIdText() + ":" + std::to_string(start) + "-" + std::to_string(end) + " ";
        }
        return text;
    };
    for (const char* word : {"apple", "flies", "classes", "echo", "walked"}) {
        const std::string first = ranges(word);
        EXPECT_FALSE(first.empty()) << word;
        EXPECT_EQ(first.find("range"), std::string::npos) << first;
        EXPECT_EQ(ranges(word), first) << word;
    }
    EXPECT_EQ(found("nothing"), "(none)");
    EXPECT_EQ(found("nothing"), "(none)");
}

// A book of a kind derived from the SDK's own, counting how often a lookup asks it for its
// search manager and its position info.
class CallsCountingBook : public qzsdk::DigitalBook {
  public:
    int getSearchManager(std::shared_ptr<qzsdk::ISearchManager>& out) override {
        ++searchManagers;
        return DigitalBook::getSearchManager(out);
    }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>& out) override {
        ++positionInfos;
        return DigitalBook::getBookPositionInfo(out);
    }
    int searchManagers = 0;
    int positionInfos = 0;
};

// Such a book may answer its calls its own way, so no kept search, memo or in-place read
// stands in for them: every search of every lookup asks it for its search manager, every
// entry's pids ask it for its position info, a word looked up again too, and the lookups find
// what they find over the SDK's own book.
TEST_F(DictionaryBookTest, ABookOfADerivedKindIsAskedThroughItsCallsAtEveryLookup) {
    auto book = std::make_shared<CallsCountingBook>();
    ASSERT_EQ(book->loadFromPath((boost::filesystem::path(*folder_) / "book.vzb").c_str()), 0);
    std::shared_ptr<QZDictionary::ILookupDictionary> dictionary;
    ASSERT_EQ(QZDictionary::LookupDictionary::getInstance(book, "", "name", dictionary), 0);
    const auto ranges = [](QZDictionary::ILookupDictionary& from, const char* word) {
        QZDictionary::LookupResults results;
        std::string text = from.lookup(word, results) == 0 ? "" : "(none)";
        for (const auto& r : results) {
            text += std::string(r->getHeadword()) + ":" + std::to_string(r->getStartPosition()) +
                    "-" + std::to_string(r->getEndPosition()) + " ";
        }
        return text;
    };
    struct Case {
        const char* word;
        int searches;  // the head word; for "walked", its own and its base form by the rule
    } const cases[] = {{"apple", 1}, {"apple", 1}, {"walked", 2}, {"walked", 2}, {"echo", 1}};
    for (const Case& c : cases) {
        const int managers = book->searchManagers;
        const int infos = book->positionInfos;
        const std::string found = ranges(*dictionary, c.word);
        EXPECT_EQ(book->searchManagers - managers, c.searches) << c.word;
        EXPECT_GT(book->positionInfos, infos) << c.word;
        EXPECT_EQ(found, ranges(*dictionary_, c.word)) << c.word;
        EXPECT_NE(found.find(':'), std::string::npos) << c.word;
    }
}

// The locking mode the book's store now reads under.
qzsdk::eLockingMode lockingMode(const std::shared_ptr<qzsdk::IDigitalBook>& book) {
    std::shared_ptr<qzsdk::IDBStorage> database;
    qzsdk::DBStorageConfig config;
    qzsdk::eLockingMode mode = qzsdk::kLockingNormal;
    if (book->getDatabaseStorage(database) == 0 && database && database->getConfig(config) == 0) {
        config.getLockingMode(mode);
    }
    return mode;
}

// Only the SDK's own book has its store keep its read lock: a lookup dictionary over a book of
// a derived kind leaves that book's store reading as it did.
TEST_F(DictionaryBookTest, OnlyTheSdksOwnBookKeepsItsReadLock) {
    EXPECT_EQ(lockingMode(book_), qzsdk::kLockingExclusive);
    auto book = std::make_shared<CallsCountingBook>();
    ASSERT_EQ(book->loadFromPath((boost::filesystem::path(*folder_) / "book.vzb").c_str()), 0);
    const qzsdk::eLockingMode before = lockingMode(book);
    ASSERT_EQ(before, qzsdk::kLockingNormal);
    std::shared_ptr<QZDictionary::ILookupDictionary> dictionary;
    ASSERT_EQ(QZDictionary::LookupDictionary::getInstance(book, "", "name", dictionary), 0);
    EXPECT_EQ(lockingMode(book), before);
    QZDictionary::LookupResults results;
    EXPECT_EQ(dictionary->lookup("apple", results), 0);
    EXPECT_FALSE(results.empty());
}

// The kept head-word search finds what the book's search manager finds, in the same order.
TEST_F(DictionaryBookTest, KeptHeadWordSearchFindsWhatTheBookFinds) {
    const auto term = book_->getSymbolTable()->registerSymbol("qz.dictionary.term", -1);
    const auto kept = QZDictionary::HeadWordSearch::make(book_, term);
    ASSERT_TRUE(kept);
    for (const char* word : {"apple", "fly", "echo", "coop", "run", "ran", "nothing", "APPLE",
                             "\xF0\x9F\x98\x80", "a%", "_pple", "apple'--"}) {
        std::string viaBook;
        std::shared_ptr<qzsdk::ISearchResult> result;
        ASSERT_TRUE(
            LookupUtils::lookupHeadWord(book_, word, term, result, 0, LookupUtils::kNoLimit));
        while (result->hasNext()) {
            std::shared_ptr<qzsdk::ICoreObjectID> entry;
            result->next(entry);
            std::string text;
            std::dynamic_pointer_cast<qzsdk::IVZTId>(entry)->toString(text);
            viaBook += text + " ";
        }
        QZDictionary::HeadWordSearch::IdList ids;
        // The hook hears of every id found, as it is found.
        std::vector<qzsdk::SymbolID> heard;
        const auto hear = [](void* context, qzsdk::SymbolID symbol) {
            static_cast<std::vector<qzsdk::SymbolID>*>(context)->push_back(symbol);
        };
        ASSERT_TRUE(kept->find(word, ids, nullptr, hear, &heard)) << word;
        std::string viaKept;
        std::vector<qzsdk::SymbolID> symbols;
        for (const auto& id : ids) {
            std::string text;
            id->toString(text);
            viaKept += text + " ";
            qzsdk::SymbolID symbol = 0;
            id->getSymbol(symbol);
            symbols.push_back(symbol);
        }
        EXPECT_EQ(viaKept, viaBook) << word;
        EXPECT_EQ(heard, symbols) << word;
    }
    QZDictionary::HeadWordSearch::IdList none;
    EXPECT_FALSE(kept->find("", none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(QZDictionary::HeadWordSearch::make(nullptr, term));
}

TEST_F(DictionaryBookTest, DeclarationAndFirstHeadWord) {
    EXPECT_TRUE(LookupUtils::isDictionary(book_));
    EXPECT_FALSE(LookupUtils::isDictionary(nullptr));
    LookupUtils::Id first;
    ASSERT_EQ(LookupUtils::getStartContainer(
                  book_, book_->getSymbolTable()->registerSymbol("qz.dictionary.term", -1), first),
              0);
    EXPECT_EQ(first->toString(), "e_apple");
    std::shared_ptr<qzsdk::ISearchResult> result;
    const qzsdk::PropertyName term =
        book_->getSymbolTable()->registerSymbol("qz.dictionary.term", -1);
    ASSERT_TRUE(
        LookupUtils::lookupHeadWord(book_, "zebra", term, result, 0, LookupUtils::kNoLimit));
    EXPECT_EQ(result->size(), 1);
}

TEST_F(DictionaryBookTest, IndexPages) {
    using QZDictionary::QZDictionaryLookup;
    auto titles = [](const QZDictionary::IndexItems& items) {
        std::string text;
        for (const auto& i : items) {
            if (!text.empty()) text += ',';
            text += i->getTitle();
        }
        return text;
    };
    QZDictionary::IndexItems items;
    ASSERT_EQ(QZDictionaryLookup::getIndexWordList(book_, "box", 3, items), 0);
    EXPECT_EQ(titles(items), "box,class,Co-op");
    items.clear();
    ASSERT_EQ(QZDictionaryLookup::getIndexWordList(book_, "?!", 2, items), 0);
    EXPECT_EQ(titles(items), "apple,box");
    items.clear();
    ASSERT_EQ(QZDictionaryLookup::getIndexWordList(book_, "zebrq", 9, items), 0);
    EXPECT_EQ(titles(items), "zebra");
    uint32_t walk = 0;
    ASSERT_TRUE(LookupUtils::getStartPosition(book_, id("e_walk"), walk));
    items.clear();
    ASSERT_EQ(QZDictionaryLookup::getIndexWordList(book_, static_cast<int>(walk), 3,
                                                   QZDictionary::backward, items),
              0);
    EXPECT_EQ(titles(items), "fly,jump,run");
    uint32_t first = 0;
    ASSERT_TRUE(LookupUtils::getStartPosition(book_, id("e_echo0"), first));
    items.clear();
    ASSERT_EQ(QZDictionaryLookup::getIndexWordList(book_, static_cast<int>(first), 3,
                                                   QZDictionary::backward, items),
              0);
    EXPECT_TRUE(items.empty());  // nothing comes before the first entry
    items.clear();
    ASSERT_EQ(QZDictionaryLookup::getIndexWordList(book_, static_cast<int>(walk), 0,
                                                   QZDictionary::forward, items),
              0);
    EXPECT_TRUE(items.empty());
    std::shared_ptr<QZDictionary::IIndexItem> item;
    EXPECT_EQ(QZDictionaryLookup::getIndexWordAt(book_, static_cast<int>(walk), 3,
                                                 QZDictionary::backward, item),
              0);
    EXPECT_EQ(item->getTitle(), "fly");
    EXPECT_EQ(QZDictionaryLookup::getIndexWordAt(book_, static_cast<int>(walk), 3,
                                                 QZDictionary::forward, item),
              2);
    EXPECT_EQ(QZDictionaryLookup::getIndexWordAt(book_, static_cast<int>(walk), 0,
                                                 QZDictionary::forward, item),
              2);
    std::vector<std::string> names;
    EXPECT_EQ(QZDictionaryLookup::getIndices(book_, names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"in_in"});
}

// Each thread's lookup installs and drops its own story-line cache.
TEST_F(DictionaryBookTest, LookupsOnTwoThreads) {
    auto run = [this](std::string& failures) {
        for (int i = 0; i < 20; ++i) {
            if (found("flies") != "fly") failures += "flies ";
            if (found("classes") != "class") failures += "classes ";
        }
    };
    std::string first;
    std::string second;
    std::thread a(run, std::ref(first));
    std::thread b(run, std::ref(second));
    a.join();
    b.join();
    EXPECT_EQ(first + second, "");
    EXPECT_FALSE(LookupUtils::getStoryLineCache());
}

// An open dictionary keeps its read lock between lookups: other readers go on, a writer of
// the same file is refused until the dictionary closes.
TEST_F(DictionaryBookTest, AnOpenDictionaryRefusesWritersOfItsFile) {
    EXPECT_EQ(found("flies"), "fly");
    const std::string file = (boost::filesystem::path(*folder_) / "book.vzb").string();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "select count(*) from fragments", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "pragma user_version = 7", nullptr, nullptr, nullptr),
              SQLITE_BUSY);
    EXPECT_EQ(found("classes"), "class");
    dictionary_.reset();
    book_.reset();
    EXPECT_EQ(sqlite3_exec(other, "pragma user_version = 0", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
}

// Books that are not dictionaries, and a dictionary of a language without a normaliser.
TEST(OtherBooksTest, DeclarationAndLanguageDecideWhatIsFound) {
    qzsdk::BookFactory::initialize();
    const auto folder = boost::filesystem::temp_directory_path() /
                        boost::filesystem::unique_path("dictother-%%%%-%%%%");
    const std::vector<dicttest::FixtureEntry> entries = {
        {"e_apple", "\"apple\"", "apple: a round fruit.", ""},
        {"e_class", "\"class\"", "class: a group.", ""},
    };
    {
        ASSERT_EQ(dicttest::writeDictionary((folder / "plain").string(), entries, "", ""), 0);
        std::shared_ptr<qzsdk::IDigitalBook> book;
        ASSERT_EQ(dicttest::openDictionary((folder / "plain").string(), book), 0);
        EXPECT_FALSE(LookupUtils::isDictionary(book));
        std::shared_ptr<QZDictionary::ILookupDictionary> dictionary;
        EXPECT_EQ(QZDictionary::QZDictionaryLookup::getLookup(book, "", "", dictionary), 2);
        EXPECT_FALSE(dictionary);
    }
    {
        ASSERT_EQ(dicttest::writeDictionary((folder / "xx").string(), entries, "", "xx"), 0);
        std::shared_ptr<qzsdk::IDigitalBook> book;
        ASSERT_EQ(dicttest::openDictionary((folder / "xx").string(), book), 0);
        std::shared_ptr<QZDictionary::ILookupDictionary> dictionary;
        ASSERT_EQ(QZDictionary::QZDictionaryLookup::getLookup(book, "", "", dictionary), 0);
        QZDictionary::LookupResults results;
        EXPECT_EQ(dictionary->lookup("apple", results), 0);
        EXPECT_EQ(dictionary->lookup("APPLE", results), 2);    // the word is used unchanged
        EXPECT_EQ(dictionary->lookup("classes", results), 2);  // and has no stems
        EXPECT_TRUE(results.empty());
        // No rule table: the dictionary still opens, with no rules.
        EXPECT_TRUE(dynamic_cast<QZDictionary::LookupDictionary&>(*dictionary).getRules().empty());
    }
    boost::system::error_code ignored;
    boost::filesystem::remove_all(folder, ignored);
    qzsdk::BookFactory::terminate();
}

// Entries kept inside the story line: the child search, the story-line cache, and the
// range of an entry, which ends right before the next one starts.
TEST(StoryLineEntriesTest, FoundInTheirStoryLine) {
    qzsdk::BookFactory::initialize();
    const auto folder = boost::filesystem::temp_directory_path() /
                        boost::filesystem::unique_path("dictinline-%%%%-%%%%");
    const std::vector<dicttest::FixtureEntry> entries = {
        {"e_apple", "\"apple\"", "apple: a round fruit.", ""},
        {"501", "\"bee\"", "bee: it makes honey.", ""},
        {"502", "\"cow\"", "cow: it gives milk.", ""},
    };
    ASSERT_EQ(dicttest::writeDictionary(folder.string(), entries, ""), 0);
    std::shared_ptr<qzsdk::IDigitalBook> book;
    ASSERT_EQ(dicttest::openDictionary(folder.string(), book), 0);
    auto id = [&book](qzsdk::SymbolID symbol) {
        return std::make_shared<qzsdk::VZTIdBase>(symbol, book.get());
    };
    // The export gives the inline structures ids of the book's own.
    std::shared_ptr<qzsdk::IBookContent> content;
    ASSERT_EQ(book->getBookContent(content), 0);
    std::shared_ptr<qzsdk::IStoryLine> story;
    ASSERT_TRUE(LookupUtils::getStoryline(book->getSymbolTable()->registerSymbol("c1", -1), content,
                                          story));
    const auto children = story->getStructure()->getChildList();
    ASSERT_EQ(children.size(), 3u);
    const qzsdk::SymbolID bee = children[1]->getElementID();
    const qzsdk::SymbolID cow = children[2]->getElementID();
    // A child of the story line is found with the id of the child after it.
    std::shared_ptr<qzsdk::IVZTObject> object;
    LookupUtils::Id next;
    ASSERT_TRUE(LookupUtils::findMatchingContainer(story->getStructure(), id(bee), object, next));
    ASSERT_TRUE(next);
    qzsdk::SymbolID nextSymbol = 0;
    next->getSymbol(nextSymbol);
    EXPECT_EQ(nextSymbol, cow);
    ASSERT_TRUE(LookupUtils::findMatchingContainer(story->getStructure(), id(cow), object, next));
    EXPECT_FALSE(next);
    EXPECT_FALSE(LookupUtils::findMatchingContainer(story->getStructure(), id(9999), object, next));
    // With a cache installed the story line is read once.
    LookupUtils::initStoryLineCache();
    std::shared_ptr<qzsdk::IStoryLine> first;
    std::shared_ptr<qzsdk::IStoryLine> second;
    const qzsdk::SymbolID section = book->getSymbolTable()->registerSymbol("c1", -1);
    ASSERT_TRUE(LookupUtils::getStoryline(section, content, first));
    ASSERT_TRUE(LookupUtils::getStoryline(section, content, second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(LookupUtils::getStoryLineCache()->size(), 1u);
    EXPECT_FALSE(LookupUtils::getStoryline(9999, content, first));
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t following = 0;
    ASSERT_TRUE(LookupUtils::getPositionRange(book, id(bee), start, end));
    ASSERT_TRUE(LookupUtils::getStartPosition(book, id(cow), following));
    EXPECT_EQ(end, following - 1);
    EXPECT_EQ(end - start + 1, std::string("bee: it makes honey.").size());
    ASSERT_TRUE(LookupUtils::getPositionRange(book, id(cow), start, end));
    EXPECT_EQ(end - start + 1, std::string("cow: it gives milk.").size());  // the last child
    // The database book keeps the story line's entries as fragments too: read alone, the last
    // one ends where its range does.
    uint32_t quick = 0;
    EXPECT_TRUE(LookupUtils::getLastPositionOfTextEntry(book, id(cow), quick));
    EXPECT_EQ(quick, end);
    LookupUtils::resetStoryLineCache();
    // The next lookup's cache starts empty: nothing read before outlives a lookup.
    LookupUtils::initStoryLineCache();
    EXPECT_EQ(LookupUtils::getStoryLineCache()->size(), 0u);
    EXPECT_FALSE(LookupUtils::getStoryLineCache()->contains(section));
    LookupUtils::resetStoryLineCache();
    first.reset();
    second.reset();
    object.reset();
    story.reset();
    content.reset();
    book.reset();
    boost::system::error_code ignored;
    boost::filesystem::remove_all(folder, ignored);
    qzsdk::BookFactory::terminate();
}

TEST(LookupUtilsTest, TextUtilities) {
    std::string text = "don't-stop! caf\xC3\xA9";
    LookupUtils::stripAllPunctuations(text);
    EXPECT_EQ(text, "dontstop caf\xC3\xA9");
    struct Case {
        const char* text;
        const char* shorter;
    } const cases[] = {
        {"", ""},
        {"\xC3\xA9", ""},
        {"ab", "a"},
        {"a\xF0\x9F\x98\x80", "a"},  // a surrogate pair goes whole
        {"\xF0\x9F\x98\x80", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LookupUtils::removeLastCharacter(c.text), c.shorter);
}

TEST(LookupUtilsTest, StoryLineCacheIsPerThread) {
    LookupUtils::initStoryLineCache();
    auto mine = LookupUtils::getStoryLineCache();
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->capacity(), 10u);
    std::thread other([] {
        EXPECT_FALSE(LookupUtils::getStoryLineCache());
        LookupUtils::initStoryLineCache();
        LookupUtils::resetStoryLineCache();
    });
    other.join();
    EXPECT_EQ(LookupUtils::getStoryLineCache(), mine);
    LookupUtils::resetStoryLineCache();
    EXPECT_FALSE(LookupUtils::getStoryLineCache());
}

}  // namespace
