// A database storage's write that answers 0 is kept, also when its commit meets another
// connection of the book: a reader holding the book longer than the storage waits fails the
// write whole and frees the book; two writers of one book keep every fragment they were told
// was put.
#include <gtest/gtest.h>

#include <errno.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DatabaseFixtures.h"
#include "TestWait.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"
#include "storage/LocalFileStorage.h"

namespace {

using namespace qzsdk;
using dbtest::fragment;
using dbtest::read;

constexpr char kBookName[] = "book";
constexpr int kBusy = 8;

// The book's commits sync: memory-backed folders where the machine has them.
boost::filesystem::path commitScratchBase() {
    boost::system::error_code error;
    return boost::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : "";
}

// The storage as callers open it: through the factory, default settings, read-write, created.
int openBook(boost::filesystem::path const& folder, std::shared_ptr<IDBStorage>& store) {
    store.reset();
    return StorageFactory::getInstance(store, folder.string(), kBookName, kLocalDBStorage,
                                       DBStorageConfig(), kOpenReadWrite | kOpenCreate);
}

boost::filesystem::path bookFile(boost::filesystem::path const& folder) {
    return folder / kBookName / "book.vzb";
}

std::vector<std::string> listedIds(IDBStorage& store) {
    std::vector<std::string> ids;
    if (int rc = store.getFragmentIds(ids); rc != 0) return {"<" + std::to_string(rc) + ">"};
    std::set<std::string> sorted(ids.begin(), ids.end());
    return {sorted.begin(), sorted.end()};
}

// A plain SQLite connection to the book, as another program would have: no busy time-out.
class OtherConnection {
  public:
    explicit OtherConnection(boost::filesystem::path const& file) {
        if (sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~OtherConnection() { sqlite3_close(db_); }
    OtherConnection(OtherConnection const&) = delete;
    OtherConnection& operator=(OtherConnection const&) = delete;

    // The SQLite code of the text.
    int run(char const* sql) {
        return db_ ? sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) : SQLITE_CANTOPEN;
    }
    // A read transaction: the book's shared lock stays held until endRead.
    int beginRead() {
        int rc = run("BEGIN");
        return rc == SQLITE_OK ? run("SELECT count(*) FROM fragments") : rc;
    }
    int endRead() { return run("COMMIT"); }

  private:
    sqlite3* db_ = nullptr;
};

std::string integrityOf(boost::filesystem::path const& file) {
    return dbtest::cli(file, "pragma integrity_check");
}

// Whether the thread `tid` of this process sleeps between two tries of a statement that found
// the book held (the busy wait sleeps with nanosleep or clock_nanosleep).
bool waitsOutABusyBook(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return in >> number && (number == SYS_nanosleep || number == SYS_clock_nanosleep);
}

// How long the other connection holds its read around the second put.
enum class ReaderHold { kNone, kPastTheWait, kShortly };

struct ReaderCase {
    char const* name;
    ReaderHold reader;
};

// First put, another connection begins a read, second put, the other ends its read, third
// put; the other then reads and writes; the storage closed and opened afresh holds every
// fragment whose put answered 0, with its bytes, and none whose put did not.
TEST(DatabaseStorageCommitTest, APutAnswered0IsKeptAndTheOtherConnectionIsFreeAfterIt) {
    ReaderCase const cases[] = {
        {"a reader holding past the storage's wait", ReaderHold::kPastTheWait},
        {"a reader ending its read while the put waits", ReaderHold::kShortly},
        {"no reader", ReaderHold::kNone}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        dbtest::ScratchDir dir(commitScratchBase());
        std::shared_ptr<IDBStorage> store;
        ASSERT_EQ(openBook(dir.path(), store), 0);
        OtherConnection other(bookFile(dir.path()));

        EXPECT_EQ(store->putFragment(fragment("first", "bytes of first")), 0);
        if (c.reader != ReaderHold::kNone) {
            ASSERT_EQ(other.beginRead(), SQLITE_OK);
        }
        std::atomic<pid_t> putter{0};
        std::thread ender;
        if (c.reader == ReaderHold::kShortly) {
            // A read short beside the storage's wait: it ends once the put waits for it.
            ender = std::thread([&] {
                testwait::until([&] { return putter.load() != 0 && waitsOutABusyBook(putter); });
                EXPECT_EQ(other.endRead(), SQLITE_OK);
            });
        }
        putter = static_cast<pid_t>(syscall(SYS_gettid));
        int const second = store->putFragment(fragment("second", "bytes of second"));
        if (ender.joinable()) ender.join();
        if (c.reader == ReaderHold::kPastTheWait) {
            // Not kept, so not 0.
            EXPECT_EQ(second, kBusy);
            EXPECT_EQ(other.endRead(), SQLITE_OK);
        } else {
            EXPECT_EQ(second, 0);
        }
        EXPECT_EQ(store->putFragment(fragment("third", "bytes of third")), 0);
        EXPECT_EQ(read(*store, "third"), "bytes of third");

        // The storage's operation ended: the other connection reads and writes again.
        EXPECT_EQ(other.run("SELECT count(*) FROM fragments"), SQLITE_OK);
        EXPECT_EQ(other.run("INSERT INTO fragments(id, payload_type, payload_value) "
                            "VALUES('other', 'blob', 'bytes of other')"),
                  SQLITE_OK);

        store.reset();
        ASSERT_EQ(openBook(dir.path(), store), 0);
        std::vector<std::string> expected{"first", "other", "third"};
        if (second == 0) expected.insert(expected.begin() + 2, "second");
        EXPECT_EQ(listedIds(*store), expected);
        for (auto const& id : expected) EXPECT_EQ(read(*store, id), "bytes of " + id) << id;
        store.reset();
        EXPECT_EQ(integrityOf(bookFile(dir.path())), "ok\n");
    }
}

// ---- two writers ----

// What one writer was told: the ids whose put answered 0, and the first answer it did not
// expect ("" when none).
struct WriterLog {
    std::vector<std::string> kept;
    std::string unexpected;
};

constexpr int kPutsPerWriter = 100;

std::string bytesOf(std::string const& id) {
    return "the bytes of " + id + std::string(200, static_cast<char>('a' + id.size() % 26));
}

// An answer of 8 (the book busy) is tried again, up to the hang guard.
template <class Call>
int untilNotBusy(Call&& call) {
    auto const end = std::chrono::steady_clock::now() + testwait::kHangGuard;
    int rc = call();
    while (rc == kBusy && std::chrono::steady_clock::now() < end) rc = call();
    return rc;
}

// Puts 100 fragments of its own, reading each back; opens the storage once, or afresh for
// every fragment.
WriterLog writeOwnFragments(boost::filesystem::path const& folder, char const* prefix,
                            bool reopenEachRound) {
    WriterLog log;
    auto note = [&](std::string const& what) {
        if (log.unexpected.empty()) log.unexpected = what;
    };
    std::shared_ptr<IDBStorage> store;
    for (int i = 0; i < kPutsPerWriter; ++i) {
        if (!store) {
            // The factory answers the SDK's busy code, 30.
            int opened = 0;
            untilNotBusy([&] {
                opened = openBook(folder, store);
                return opened == 30 ? kBusy : 0;
            });
            if (opened != 0) {
                note("the open answered " + std::to_string(opened));
                return log;
            }
        }
        std::string id = std::string(prefix) + std::to_string(i);
        std::string bytes = bytesOf(id);
        int put = untilNotBusy([&] { return store->putFragment(fragment(id, bytes)); });
        if (put == 0) {
            log.kept.push_back(id);
            std::string back;
            untilNotBusy([&] {
                back = read(*store, id);
                return back == "<8>" ? kBusy : 0;
            });
            if (back != bytes) note(id + " read back " + back);
        } else {
            note(id + "'s put answered " + std::to_string(put));
        }
        if (reopenEachRound) store.reset();
    }
    return log;
}

// A writer in a process of its own, released once the write end of the pipe `go` is closed;
// its log comes back through a pipe as lines: the kept ids, then "!" and the unexpected answer.
class FragmentWriterProcess {
  public:
    FragmentWriterProcess(boost::filesystem::path const& folder, char const* prefix, bool reopen,
                          int const (&go)[2]) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ < 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        if (pid_ == 0) {
            close(out[0]);
            close(go[1]);
            char byte;
            while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            WriterLog log = writeOwnFragments(folder, prefix, reopen);
            std::string text;
            for (auto const& id : log.kept) text += id + "\n";
            text += "!" + log.unexpected;
            for (std::size_t at = 0; at < text.size();) {
                ssize_t n = write(out[1], text.data() + at, text.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            _exit(0);
        }
        close(out[1]);
        out_ = out[0];
    }
    ~FragmentWriterProcess() {
        if (out_ >= 0) close(out_);
    }
    FragmentWriterProcess(FragmentWriterProcess const&) = delete;
    FragmentWriterProcess& operator=(FragmentWriterProcess const&) = delete;

    // Waits until the writer ended; its log.
    WriterLog finish() {
        WriterLog log;
        if (pid_ <= 0 || out_ < 0) {
            log.unexpected = "no writer process";
            return log;
        }
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out_, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        std::size_t mark = text.rfind('!');
        if (!WIFEXITED(status) || mark == std::string::npos) {
            log.unexpected = "the writer process did not end by itself";
            return log;
        }
        log.unexpected = text.substr(mark + 1);
        for (std::size_t at = 0; at < mark;) {
            std::size_t end = text.find('\n', at);
            log.kept.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return log;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

enum class FragmentWriters { kProcesses, kThreads, kInTurn };

struct WritersCase {
    char const* name;
    FragmentWriters writers;
    bool reopenEachRound;
};

WritersCase const kWritersCases[] = {
    {"two processes keeping the storage open", FragmentWriters::kProcesses, false},
    {"two processes opening it for each fragment", FragmentWriters::kProcesses, true},
    {"two storages of one process on two threads", FragmentWriters::kThreads, false},
    {"the two writers one after the other", FragmentWriters::kInTurn, false},
};

std::vector<WriterLog> runWriters(WritersCase const& c, boost::filesystem::path const& folder) {
    char const* const prefixes[] = {"a", "b"};
    if (c.writers == FragmentWriters::kThreads) {
        std::vector<WriterLog> logs(2);
        std::vector<std::thread> threads;
        for (int w = 0; w < 2; ++w) {
            threads.emplace_back(
                [&, w] { logs[w] = writeOwnFragments(folder, prefixes[w], c.reopenEachRound); });
        }
        for (auto& thread : threads) thread.join();
        return logs;
    }
    std::vector<WriterLog> logs;
    if (c.writers == FragmentWriters::kInTurn) {
        for (char const* prefix : prefixes) {
            logs.push_back(writeOwnFragments(folder, prefix, c.reopenEachRound));
        }
        return logs;
    }
    int go[2];
    if (pipe(go) != 0) return logs;
    FragmentWriterProcess first(folder, prefixes[0], c.reopenEachRound, go);
    FragmentWriterProcess second(folder, prefixes[1], c.reopenEachRound, go);
    close(go[1]);  // releases both
    logs.push_back(first.finish());
    logs.push_back(second.finish());
    close(go[0]);
    return logs;
}

// Two writers of one book, each putting 100 fragments of its own, reading each back and trying
// a busy answer again: every fragment whose put answered 0 is in the book opened afresh.
TEST(DatabaseStorageCommitTest, TwoWritersOfOneBookKeepEveryFragmentTheyWereToldWasPut) {
    for (auto const& c : kWritersCases) {
        SCOPED_TRACE(c.name);
        dbtest::ScratchDir dir(commitScratchBase());
        {
            std::shared_ptr<IDBStorage> made;
            ASSERT_EQ(openBook(dir.path(), made), 0);
        }
        std::vector<WriterLog> logs = runWriters(c, dir.path());
        ASSERT_EQ(logs.size(), 2u);
        std::shared_ptr<IDBStorage> store;
        ASSERT_EQ(openBook(dir.path(), store), 0);
        int confirmed = 0;
        std::vector<std::string> lost;
        for (auto const& log : logs) {
            EXPECT_EQ(log.unexpected, "");
            for (auto const& id : log.kept) {
                ++confirmed;
                if (read(*store, id) != bytesOf(id)) lost.push_back(id);
            }
        }
        EXPECT_EQ(confirmed, 2 * kPutsPerWriter);
        EXPECT_TRUE(lost.empty()) << lost.size() << " of " << confirmed
                                  << " confirmed fragments lost, the first " << lost.front();
        store.reset();
        EXPECT_EQ(integrityOf(bookFile(dir.path())), "ok\n");
    }
}

}  // namespace
