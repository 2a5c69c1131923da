// Lookups per second in a 100,000-word test dictionary: the whole lookup (of a word looked up
// before, and of an entry the open dictionary has not looked up yet), its head-word
// search alone (through the book's search manager and as the open dictionary keeps it), a plain
// SQLite SELECT on the same index table of the same file inside one open read transaction, and
// the SELECT (with the entry's fragment row) on words the connection has not read before.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DictionaryFixture.h"
#include "HeadWordSearch.h"
#include "LookupDictionary.h"
#include "LookupUtils.h"
#include "QZDictionaryLookup.h"
#include "qzsdk/ISymbolTable.h"
#include "search/SearchResult.h"
#include "storage/BookFactory.h"

namespace {

constexpr int kWords = 100000;

std::string benchWord(int i) {
    std::string word = "w";
    for (int k = 0; k < 5; ++k, i /= 26) word.push_back(static_cast<char>('a' + i % 26));
    return word;
}

// The dictionary is written once per machine and kept in the temporary folder.
const std::string& benchFolder() {
    static const std::string folder = [] {
        const auto path = boost::filesystem::temp_directory_path() / "dict-bench-100k";
        if (!boost::filesystem::exists(path / "book.vzb")) {
            std::vector<dicttest::FixtureEntry> entries;
            entries.reserve(kWords);
            for (int i = 0; i < kWords; ++i) {
                const std::string word = benchWord(i);
                entries.push_back({"e" + word, "\"" + word + "\"", word + ": an entry.", ""});
            }
            if (dicttest::writeDictionary(path.string(), entries, dicttest::defaultRules()) != 0) {
                boost::filesystem::remove_all(path);
                return std::string();
            }
        }
        return path.string();
    }();
    return folder;
}

std::vector<std::string> benchQueries() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, kWords - 1);
    std::vector<std::string> words;
    for (int i = 0; i < 1024; ++i) words.push_back(benchWord(pick(random)));
    return words;
}

struct BenchBook {
    BenchBook() {
        qzsdk::BookFactory::initialize();
        if (benchFolder().empty() || dicttest::openDictionary(benchFolder(), book) != 0) return;
        QZDictionary::QZDictionaryLookup::getLookup(book, "", "bench", dictionary);
        term = book->getSymbolTable()->registerSymbol("qz.dictionary.term", -1);
    }
    std::shared_ptr<qzsdk::IDigitalBook> book;
    std::shared_ptr<QZDictionary::ILookupDictionary> dictionary;
    qzsdk::PropertyName term = 0;
};

BenchBook& benchBook() {
    static BenchBook book;
    return book;
}

// One timed lookup of a word looked up before, kept out of line so a profiler can count the
// timed lookups alone (callgrind --collect-atstart=no --toggle-collect='*lookupAgain*').
[[gnu::noinline]] int lookupAgain(QZDictionary::ILookupDictionary& dictionary,
                                  const std::string& word, QZDictionary::LookupResults& results) {
    return dictionary.lookup(word, results);
}

void BM_Lookup(benchmark::State& state) {
    BenchBook& b = benchBook();
    if (!b.dictionary) return state.SkipWithError("the test dictionary did not open");
    const auto words = benchQueries();
    std::size_t i = 0;
    QZDictionary::LookupResults results;
    // Every word is looked up once before the timing: the section's position map and the
    // element buckets the words fall into are read once per opened dictionary, not per lookup.
    for (const std::string& word : words) {
        if (b.dictionary->lookup(word, results) != 0) {
            return state.SkipWithError("a word was not found");
        }
    }
    for (auto _ : state) {
        if (lookupAgain(*b.dictionary, words[i++ % words.size()], results) != 0) {
            return state.SkipWithError("a word was not found");
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lookup);

// Every dictionary word once, in a shuffled order: no timed lookup is of an entry this process
// looked up before, so each reads its entry's structure from the book.
std::vector<std::string> unseenQueries() {
    std::vector<std::string> words;
    words.reserve(kWords);
    for (int i = 0; i < kWords; ++i) words.push_back(benchWord(i));
    std::shuffle(words.begin(), words.end(), std::mt19937(11));
    return words;
}

// The first lookup of an entry by an open dictionary, in a book of its own opened before the
// timing (not the one the other sides warm). What an opened dictionary reads once (the section's
// position map, the head-word index) is read before the timing by looking up the first
// kWarmWords words of the list; the timed lookups are of the others. The element buckets are
// read when a lookup first needs one: the warm-up reads 66 of the test dictionary's 67, the last
// is read once per opened book by a timed lookup (a profile over few lookups should leave it
// out). Should the run outlast the word list, a fresh book and dictionary are opened and warmed
// the same way with the timing paused.
constexpr std::size_t kWarmWords = 1024;

std::unique_ptr<BenchBook> warmedBook(const std::vector<std::string>& words) {
    auto b = std::make_unique<BenchBook>();
    if (!b->dictionary) return nullptr;
    QZDictionary::LookupResults results;
    for (std::size_t i = 0; i < kWarmWords; ++i) {
        if (b->dictionary->lookup(words[i], results) != 0) return nullptr;
    }
    return b;
}

// One timed first lookup, kept out of line so a profiler can count the timed lookups alone
// (callgrind --collect-atstart=no --toggle-collect='*lookupUnseen*').
[[gnu::noinline]] int lookupUnseen(QZDictionary::ILookupDictionary& dictionary,
                                   const std::string& word, QZDictionary::LookupResults& results) {
    // A compiler barrier, no instruction: it keeps this body apart from lookupAgain's, which
    // the optimiser would otherwise fold into one symbol that the profiler could not tell apart.
    benchmark::ClobberMemory();
    return dictionary.lookup(word, results);
}

void BM_FirstLookup(benchmark::State& state) {
    const auto words = unseenQueries();
    auto b = warmedBook(words);
    if (!b) return state.SkipWithError("the test dictionary did not open");
    std::size_t i = kWarmWords;
    QZDictionary::LookupResults results;
    for (auto _ : state) {
        if (i == words.size()) {
            state.PauseTiming();
            b.reset();
            b = warmedBook(words);
            i = kWarmWords;
            state.ResumeTiming();
            if (!b) return state.SkipWithError("the test dictionary did not reopen");
        }
        if (lookupUnseen(*b->dictionary, words[i++], results) != 0) {
            return state.SkipWithError("a word was not found");
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FirstLookup);

// A freshly opened book and dictionary and its first lookup: everything an opened dictionary
// reads once (the section's position map, the element bucket of the entry, the head-word index)
// is in the timing. Kept out of line so a profiler can count it alone
// (callgrind --collect-atstart=no --toggle-collect='*openAndLookUp*').
[[gnu::noinline]] int openAndLookUp(const std::string& word) {
    BenchBook b;
    if (!b.dictionary) return -1;
    QZDictionary::LookupResults results;
    return b.dictionary->lookup(word, results);
}

void BM_OpenAndFirstLookup(benchmark::State& state) {
    const auto words = unseenQueries();
    std::size_t i = 0;
    for (auto _ : state) {
        if (openAndLookUp(words[i++ % words.size()]) != 0) {
            return state.SkipWithError("a word was not found");
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenAndFirstLookup)->Unit(benchmark::kMillisecond);

void BM_HeadWordSearch(benchmark::State& state) {
    BenchBook& b = benchBook();
    if (!b.book) return state.SkipWithError("the test dictionary did not open");
    const auto words = benchQueries();
    // Each word once before the timing, as the other sides do.
    for (const std::string& word : words) {
        std::shared_ptr<qzsdk::ISearchResult> result;
        QZDictionary::LookupUtils::lookupHeadWord(b.book, word, b.term, result, 0,
                                                  QZDictionary::LookupUtils::kNoLimit);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        std::shared_ptr<qzsdk::ISearchResult> result;
        QZDictionary::LookupUtils::lookupHeadWord(b.book, words[i++ % words.size()], b.term, result,
                                                  0, QZDictionary::LookupUtils::kNoLimit);
        if (!result || !result->hasNext()) return state.SkipWithError("a word was not found");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeadWordSearch);

// One timed kept search, kept out of line so a profiler can count the timed searches alone
// (callgrind --collect-atstart=no --toggle-collect='*searchKept*').
[[gnu::noinline]] bool searchKept(const QZDictionary::HeadWordSearch& search,
                                  const std::string& word,
                                  QZDictionary::HeadWordSearch::IdList& ids) {
    return search.find(word, ids);
}

// The head-word search an open read-only dictionary keeps: its index resolved once, each
// search straight to the store's kept query.
void BM_HeadWordSearchKept(benchmark::State& state) {
    BenchBook& b = benchBook();
    if (!b.book) return state.SkipWithError("the test dictionary did not open");
    const auto search = QZDictionary::HeadWordSearch::make(b.book, b.term);
    if (!search) return state.SkipWithError("the head-word index did not resolve");
    const auto words = benchQueries();
    QZDictionary::HeadWordSearch::IdList ids;
    // Each word once before the timing, as the other sides do.
    for (const std::string& word : words) search->find(word, ids);
    std::size_t i = 0;
    for (auto _ : state) {
        ids.clear();
        if (!searchKept(*search, words[i++ % words.size()], ids) || ids.empty()) {
            return state.SkipWithError("a word was not found");
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeadWordSearchKept);

// The rows of one SELECT of a word.
int selectRows(sqlite3_stmt* select, const std::string& word) {
    sqlite3_bind_text(select, 1, word.data(), static_cast<int>(word.size()), SQLITE_STATIC);
    int found = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(select, 0));
        ++found;
    }
    sqlite3_reset(select);
    return found;
}

// One timed SELECT, kept out of line so a profiler can count the timed queries alone
// (callgrind --collect-atstart=no --toggle-collect='*selectOnce*'): the number of rows.
[[gnu::noinline]] int selectOnce(sqlite3_stmt* select, const std::string& word) {
    return selectRows(select, word);
}

// A read-only connection to the test dictionary with the page cache an open read-only
// dictionary's connection keeps (16 MB, no memory map), so both sides read the same way, and
// the head-word SELECT (and, with `fragment`, the fragment query a first lookup makes) prepared.
struct PlainConnection {
    PlainConnection() {
        if (benchFolder().empty()) return;
        const std::string file = benchFolder() + "/book.vzb";
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return;
        sqlite3_exec(db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT id FROM index_dictionary_head_words WHERE "
                           "\"qz.dictionary.term\" = ?1",
                           -1, &select, nullptr);
        sqlite3_prepare_v2(db,
                           "select f.payload_type, f.payload_value from fragments f where f.id = ?",
                           -1, &fragment, nullptr);
    }
    ~PlainConnection() {
        sqlite3_finalize(fragment);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    PlainConnection(const PlainConnection&) = delete;
    PlainConnection& operator=(const PlainConnection&) = delete;
    bool ready() const { return select != nullptr && fragment != nullptr; }

    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* fragment = nullptr;
};

// The SELECT inside one read transaction held over every query (SQLite at its best, the
// comparison), or, with `held` false, each query taking and leaving its own read lock: the
// floor of any one search that cannot keep a transaction between calls. Once the dictionary
// above is open in this process, the lock it keeps spares that side the file-lock system
// calls (SQLite shares one process's locks on a file), not the checks for a changed file.
void BM_PlainSelect(benchmark::State& state, bool held) {
    PlainConnection plain;
    if (!plain.ready()) return state.SkipWithError("the test dictionary did not open");
    const auto words = benchQueries();
    // The transaction is taken before timing.
    if (held) sqlite3_exec(plain.db, "BEGIN", nullptr, nullptr, nullptr);
    // Each word once before the timing, as the other sides do.
    for (const std::string& word : words) selectRows(plain.select, word);
    std::size_t i = 0;
    for (auto _ : state) {
        if (selectOnce(plain.select, words[i++ % words.size()]) == 0) {
            state.SkipWithError("a word was not found");
            break;
        }
    }
    if (held) sqlite3_exec(plain.db, "COMMIT", nullptr, nullptr, nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_PlainSelect, InReadTransaction, true);
BENCHMARK_CAPTURE(BM_PlainSelect, LockPerQuery, false);

// What SQLite alone costs a first lookup: the head-word SELECT and, for each id it finds, the
// entry's fragment row by that id, as the dictionary's kept queries make them.
int entryRows(PlainConnection& plain, const std::string& word) {
    sqlite3_bind_text(plain.select, 1, word.data(), static_cast<int>(word.size()), SQLITE_STATIC);
    int found = 0;
    while (sqlite3_step(plain.select) == SQLITE_ROW) {
        const auto* id = sqlite3_column_text(plain.select, 0);
        sqlite3_bind_text(plain.fragment, 1, reinterpret_cast<const char*>(id),
                          sqlite3_column_bytes(plain.select, 0), SQLITE_STATIC);
        if (sqlite3_step(plain.fragment) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(plain.fragment, 0));
            benchmark::DoNotOptimize(sqlite3_column_blob(plain.fragment, 1));
            ++found;
        }
        sqlite3_reset(plain.fragment);
    }
    sqlite3_reset(plain.select);
    return found;
}

// The same timed, out of line (callgrind --toggle-collect='*entryQueriesOnce*').
[[gnu::noinline]] int entryQueriesOnce(PlainConnection& plain, const std::string& word) {
    benchmark::ClobberMemory();  // keeps this body apart from selectOnce's, as in lookupUnseen
    return entryRows(plain, word);
}

// SQLite on entries this connection has not read before, in the first lookup's order and with
// its warm-up (the first kWarmWords words of the list read before the timing, a new connection
// warmed the same way with the timing paused should the run outlast the list), in one read
// transaction: the SELECT alone, or the SELECT and the fragment rows (`entries`). What the
// first lookup reads that the repeated SELECT finds in the processor's caches, this reads too.
void BM_PlainSelectUnseen(benchmark::State& state, bool entries) {
    const auto words = unseenQueries();
    const auto query = [&](PlainConnection& plain, const std::string& word) {
        return entries ? entryQueriesOnce(plain, word) : selectOnce(plain.select, word);
    };
    const auto warmed = [&] {
        auto plain = std::make_unique<PlainConnection>();
        if (!plain->ready()) return std::unique_ptr<PlainConnection>();
        sqlite3_exec(plain->db, "BEGIN", nullptr, nullptr, nullptr);
        for (std::size_t i = 0; i < kWarmWords; ++i) {
            if (entries) {
                entryRows(*plain, words[i]);
            } else {
                selectRows(plain->select, words[i]);
            }
        }
        return plain;
    };
    auto plain = warmed();
    if (!plain) return state.SkipWithError("the test dictionary did not open");
    std::size_t i = kWarmWords;
    for (auto _ : state) {
        if (i == words.size()) {
            state.PauseTiming();
            plain = warmed();
            i = kWarmWords;
            state.ResumeTiming();
            if (!plain) return state.SkipWithError("the test dictionary did not reopen");
        }
        if (query(*plain, words[i++]) == 0) return state.SkipWithError("a word was not found");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_PlainSelectUnseen, HeadWord, false);
BENCHMARK_CAPTURE(BM_PlainSelectUnseen, HeadWordAndEntry, true);

// One side's cost of a batch of calls: nanoseconds a call by the thread's CPU clock and by
// the wall clock.
struct CallCost {
    double cpu = 0;
    double wall = 0;
};

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Runs `call` on each of `count` words from `first`; the cost a call, or nothing when a call
// found nothing.
template <typename Call>
std::optional<CallCost> timeBatch(std::size_t first, std::size_t count, Call&& call) {
    const double cpuBefore = threadCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (std::size_t i = first; i < first + count; ++i) {
        if (!call(i)) return std::nullopt;
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = threadCpuSeconds() - cpuBefore;
    return CallCost{cpu * 1e9 / static_cast<double>(count),
                    wall * 1e9 / static_cast<double>(count)};
}

// The sides of BM_InTurn, each timed over the same batch of words in every iteration.
enum InTurnSide : std::size_t {
    kSelectRepeated,  // the SELECT over the 1,024 words read before the timing
    kSelectUnseen,    // the SELECT on the batch's words, not read before by its connection
    kEntryUnseen,     // the SELECT and each found entry's fragment row, on the batch's words
    kFirstLookup,     // the dictionary's first lookup of the batch's words
    kManagerSearch,   // the head word through the search manager, over the 1,024 words
    kInTurnSides
};

constexpr const char* kInTurnNames[kInTurnSides] = {"select", "select_unseen", "sqlite_entry",
                                                    "first_lookup", "manager_search"};

// Every side in turn, a batch of kInTurnBatch calls each per iteration, in an order that
// rotates: the machine's drift and the other work on the core reach all sides alike. The
// unseen sides (a connection or book each, warmed as BM_FirstLookup and BM_PlainSelectUnseen
// warm theirs) take the same words in the same iteration, words none of them read before;
// the repeated sides cycle over the 1,024 words every one of them read before the timing. The
// counters are medians over the iterations: nanoseconds a call (CPU time, and `wall_` by the
// wall clock) and each iteration's ratio of the first lookup and of the manager's search to
// the SELECTs, by CPU time.
constexpr std::size_t kInTurnBatch = 512;

void BM_InTurn(benchmark::State& state) {
    BenchBook& shared = benchBook();
    const auto unseen = unseenQueries();
    const auto repeated = benchQueries();
    auto first = warmedBook(unseen);
    PlainConnection select;
    PlainConnection entry;
    if (!shared.book || !first || !select.ready() || !entry.ready()) {
        return state.SkipWithError("the test dictionary did not open");
    }
    sqlite3_exec(select.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(entry.db, "BEGIN", nullptr, nullptr, nullptr);
    for (std::size_t i = 0; i < kWarmWords; ++i) {
        selectRows(select.select, unseen[i]);
        entryRows(entry, unseen[i]);
    }
    // The repeated sides read their words once before the timing, as their own benchmarks do.
    for (const std::string& word : repeated) {
        selectRows(select.select, word);
        std::shared_ptr<qzsdk::ISearchResult> found;
        QZDictionary::LookupUtils::lookupHeadWord(shared.book, word, shared.term, found, 0,
                                                  QZDictionary::LookupUtils::kNoLimit);
    }
    QZDictionary::LookupResults results;
    const auto side = [&](std::size_t which, std::size_t from) -> std::optional<CallCost> {
        switch (which) {
            case kSelectRepeated:
                return timeBatch(from, kInTurnBatch, [&](std::size_t i) {
                    return selectOnce(select.select, repeated[i % repeated.size()]) != 0;
                });
            case kSelectUnseen:
                return timeBatch(from, kInTurnBatch, [&](std::size_t i) {
                    return selectOnce(select.select, unseen[i]) != 0;
                });
            case kEntryUnseen:
                return timeBatch(from, kInTurnBatch, [&](std::size_t i) {
                    return entryQueriesOnce(entry, unseen[i]) != 0;
                });
            case kFirstLookup:
                return timeBatch(from, kInTurnBatch, [&](std::size_t i) {
                    return lookupUnseen(*first->dictionary, unseen[i], results) == 0;
                });
            default:
                return timeBatch(from, kInTurnBatch, [&](std::size_t i) {
                    std::shared_ptr<qzsdk::ISearchResult> found;
                    QZDictionary::LookupUtils::lookupHeadWord(
                        shared.book, repeated[i % repeated.size()], shared.term, found, 0,
                        QZDictionary::LookupUtils::kNoLimit);
                    return found && found->hasNext();
                });
        }
    };
    std::vector<double> cpu[kInTurnSides];
    std::vector<double> wall[kInTurnSides];
    std::vector<double> firstBySelect, firstByUnseen, firstByEntry, managerBySelect;
    std::size_t next = kWarmWords;
    std::size_t turn = 0;
    for (auto _ : state) {
        if (next + kInTurnBatch > unseen.size()) return state.SkipWithError("out of unseen words");
        CallCost costs[kInTurnSides];
        for (std::size_t k = 0; k < kInTurnSides; ++k) {
            const std::size_t which = (turn + k) % kInTurnSides;
            // The repeated sides go round their words from where the unseen ones are.
            const auto cost = side(which, next);
            if (!cost) return state.SkipWithError("a word was not found");
            costs[which] = *cost;
        }
        next += kInTurnBatch;
        ++turn;
        for (std::size_t s = 0; s < kInTurnSides; ++s) {
            cpu[s].push_back(costs[s].cpu);
            wall[s].push_back(costs[s].wall);
        }
        firstBySelect.push_back(costs[kFirstLookup].cpu / costs[kSelectRepeated].cpu);
        firstByUnseen.push_back(costs[kFirstLookup].cpu / costs[kSelectUnseen].cpu);
        firstByEntry.push_back(costs[kFirstLookup].cpu / costs[kEntryUnseen].cpu);
        managerBySelect.push_back(costs[kManagerSearch].cpu / costs[kSelectRepeated].cpu);
    }
    sqlite3_exec(select.db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(entry.db, "COMMIT", nullptr, nullptr, nullptr);
    for (std::size_t s = 0; s < kInTurnSides; ++s) {
        state.counters[std::string(kInTurnNames[s]) + "_ns"] = medianOf(cpu[s]);
        state.counters[std::string("wall_") + kInTurnNames[s] + "_ns"] = medianOf(wall[s]);
    }
    state.counters["first/select"] = medianOf(firstBySelect);
    state.counters["first/select_unseen"] = medianOf(firstByUnseen);
    state.counters["first/sqlite_entry"] = medianOf(firstByEntry);
    state.counters["manager/select"] = medianOf(managerBySelect);
}
BENCHMARK(BM_InTurn)->Iterations(150)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
