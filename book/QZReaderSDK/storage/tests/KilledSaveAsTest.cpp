// A book's content moved into a folder that holds an older save of it, the move killed at each
// of its changes: the next opens of the two folders and a later save-as into the target find
// the new book whole in one of them, the target holding one save whole, and nothing of the
// killed move left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DatabaseFixtures.h"
#include "TestKillPoints.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalDBStorage.h"
#include "storage/LocalFileStorage.h"

namespace killedsaveas {

using namespace qzsdk;
namespace fs = boost::filesystem;

// A save of the book: its first `files` path payloads ("res/r00", ...) with their files, its
// first `blobs` blobs, with the bytes of that save.
struct Save {
    char const* name;
    int files;
    int blobs;
    char const* fileText;
    char const* blobText;
};

Save const kNewBook{"the new book", 40, 20, "new image ", "new part "};
Save const kOlderSave{"the older save", 30, 15, "older image ", "older part "};

std::string fileId(int i) {
    char id[8];
    std::snprintf(id, sizeof id, "r%02d", i);
    return id;
}
std::string blobId(int i) {
    char id[8];
    std::snprintf(id, sizeof id, "b%02d", i);
    return id;
}
std::string fileBytes(Save const& save, int i) {
    return save.fileText + std::to_string(i) + std::string(300, 'p');
}
std::string blobBytes(Save const& save, int i) {
    return save.blobText + std::to_string(i) + std::string(1500, static_cast<char>('a' + i % 26));
}

std::string textOf(fs::path const& file) {
    std::ifstream in(file.string(), std::ios::binary | std::ios::ate);
    if (!in) return "<no file>";
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

std::set<std::string> entriesOf(fs::path const& folder) {
    std::set<std::string> names;
    boost::system::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

// The hidden names in the folder and in its "res", joined.
std::string hiddenNamesIn(fs::path const& folder) {
    std::string hidden;
    for (fs::path const& at : {folder, folder / "res"}) {
        for (std::string const& name : entriesOf(at))
            if (name.front() == '.') hidden += (at / name).string() + " ";
    }
    return hidden;
}

int openDatabase(fs::path const& folder, unsigned flags, std::shared_ptr<IDBStorage>& store) {
    return LocalDBStorage::open(store, folder / "book.vzb", folder.filename().string(),
                                DBStorageConfig(), flags, "QZCustomVfs");
}

// A database book folder opened as the system opens one by its directory: no database made.
int openFolder(fs::path const& folder, std::shared_ptr<IDBStorage>& store) {
    return StorageFactory::getInstance(store, folder.parent_path().string(),
                                       folder.filename().string().c_str(), kLocalDBStorage,
                                       DBStorageConfig(), kOpenReadWrite);
}

void writeSave(fs::path const& folder, Save const& save) {
    fs::create_directories(folder / "res");
    std::shared_ptr<IDBStorage> store;
    ASSERT_EQ(openDatabase(folder, kOpenReadWrite | kOpenCreate, store), 0);
    for (int i = 0; i < save.files; ++i) {
        std::ofstream(folder / "res" / fileId(i), std::ios::binary) << fileBytes(save, i);
        ASSERT_EQ(
            store->putFragment(dbtest::fragment(fileId(i), "res/" + fileId(i),
                                                {{"element_type", "bcRawMedia"}}, kPathPayload)),
            0);
    }
    for (int i = 0; i < save.blobs; ++i)
        ASSERT_EQ(store->putFragment(dbtest::fragment(blobId(i), blobBytes(save, i))), 0);
}

// Empty when the store serves every fragment of the save and nothing of a longer one, and the
// folder's "res" holds the files of the save with its bytes and, unless `othersToo`, no other
// file; else what differs.
std::string unlike(IDBStorage& store, fs::path const& folder, Save const& save,
                   bool othersToo = false) {
    int fragments = 0;
    int files = 0;
    std::set<std::string> names;
    for (int i = 0; i < kNewBook.files; ++i) {
        bool const in = i < save.files;
        std::string const id = fileId(i);
        fragments += (dbtest::read(store, id) == "res/" + id) == in;
        if (in) {
            names.insert(id);
            files += textOf(folder / "res" / id) == fileBytes(save, i);
        }
    }
    int blobs = 0;
    for (int i = 0; i < kNewBook.blobs; ++i) {
        bool const in = i < save.blobs;
        std::string const read = dbtest::read(store, blobId(i));
        blobs += in ? read == blobBytes(save, i) : read == "<14>";
    }
    bool const sameNames = othersToo || entriesOf(folder / "res") == names;
    if (fragments == kNewBook.files && blobs == kNewBook.blobs && files == save.files && sameNames)
        return "";
    return std::to_string(fragments) + " of " + std::to_string(kNewBook.files) +
           " path fragments, " + std::to_string(blobs) + " of " + std::to_string(kNewBook.blobs) +
           " blobs and " + std::to_string(files) + " of " + std::to_string(save.files) +
           " files of " + save.name + (sameNames ? "" : ", other names in res");
}

// What the open store serves: one of the two saves whole, or what it is.
std::string servedBy(IDBStorage& store, fs::path const& folder) {
    std::string const asNew = unlike(store, folder, kNewBook);
    if (asNew.empty()) return kNewBook.name;
    std::string const asOlder = unlike(store, folder, kOlderSave);
    if (asOlder.empty()) return kOlderSave.name;
    return "a mix: " + asNew + "; " + asOlder;
}

// The folder made again from `from`: its database and log copied, the files under "res", which no
// move writes into, linked.
void copyTree(fs::path const& from, fs::path const& to) {
    fs::remove_all(to);
    fs::create_directories(to / "res");
    for (fs::directory_iterator it(from / "res"), end; it != end; ++it)
        fs::create_hard_link(it->path(), to / "res" / it->path().filename());
    for (fs::directory_iterator it(from), end; it != end; ++it)
        if (fs::is_regular_file(it->path())) fs::copy_file(it->path(), to / it->path().filename());
}

// What went wrong after the kills, by kind, each "killed at change 3 of 9: ...".
struct Findings {
    std::vector<std::string> lost;
    std::vector<std::string> mixed;
    std::vector<std::string> left;
    std::vector<std::string> saveAs;
};

std::string summary(std::vector<std::string> const& found, std::size_t kills) {
    if (found.empty()) return "";
    return std::to_string(found.size()) + " of " + std::to_string(kills) + " kills; the first " +
           found.front() + "; the last " + found.back();
}

// The new book in "source", an older save of it in "target", and a copy of the book for a later
// save-as in "again", each made afresh from the folders written once.
class KilledSaveAs : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(writeSave(made() / "source", kNewBook));
        ASSERT_NO_FATAL_FAILURE(writeSave(made() / "target", kOlderSave));
    }
    fs::path made() const { return root_.path() / "made"; }
    fs::path source() const { return lane() / "source"; }
    fs::path target() const { return lane() / "target"; }
    fs::path again() const { return lane() / "again"; }
    // Where the folders of a run lie: the scratch folder, or a folder of their own for each of
    // the processes that runs some of the kills at once.
    fs::path lane() const { return lane_.empty() ? root_.path() : lane_; }
    void restore() const {
        copyTree(made() / "source", source());
        copyTree(made() / "target", target());
    }
    // In the child: the two folders made afresh and their storages opened for the move.
    int prepare() {
        restore();
        return openBoth();
    }
    int openBoth() {
        int rc = openDatabase(source(), kOpenReadWrite | kOpenCreate, from_);
        return rc != 0 ? rc : openDatabase(target(), kOpenReadWrite | kOpenCreate, to_);
    }
    int move() { return from_->moveContentTo(to_, GetParam()); }
    // The move run whole from the folders made afresh.
    testkill::KilledRun moveWhole() {
        restore();
        return testkill::runKilledAtChange([this] { return openBoth(); }, [this] { return move(); },
                                           0);
    }
    // The move from the folders made afresh, held at change `killAt` while another process that
    // keeps the target open from before the move puts note `n`, then killed, and the other
    // process closed; `put` is the note's answer (-1 when none came). Empty, or why the run was
    // not made as asked.
    std::string moveHeldForANote(int killAt, int n, int& put);

    // After a kill: the source opened, then the target, then a save-as of the book into it.
    void checkAfter(std::string const& where, Findings& findings) {
        std::shared_ptr<IDBStorage> store;
        bool sourceWhole =
            openFolder(source(), store) == 0 && unlike(*store, source(), kNewBook).empty();
        store.reset();
        int const rc = openFolder(target(), store);
        std::string const served =
            rc == 0 ? servedBy(*store, target()) : "no storage (" + std::to_string(rc) + ")";
        if (served != kNewBook.name && served != kOlderSave.name)
            findings.mixed.push_back(where + ": the target opens with " + served);
        if (!sourceWhole && served != kNewBook.name)
            findings.lost.push_back(where + ": neither folder serves the new book; the target " +
                                    served);
        if (std::string const hidden = hiddenNamesIn(target()); !hidden.empty())
            findings.left.push_back(where + ": after the target's open " + hidden);
        std::string const saved = saveAgain(store, kNewBook);
        if (!saved.empty()) findings.saveAs.push_back(where + ": " + saved);
    }

    // A save-as of a copy of the save into the target, opened or not: empty when it answers 0
    // and the target then holds that save whole and nothing hidden.
    std::string saveAgain(std::shared_ptr<IDBStorage> store, Save const& save) {
        copyTree(made() / (&save == &kNewBook ? "source" : "target"), again());
        std::shared_ptr<IDBStorage> book;
        if (int rc = openDatabase(again(), kOpenReadWrite, book); rc != 0)
            return "the book opens with " + std::to_string(rc);
        if (!store) {
            if (int rc = openDatabase(target(), kOpenReadWrite | kOpenCreate, store); rc != 0)
                return "the target opens with " + std::to_string(rc);
        }
        if (int rc = book->moveContentTo(store, 2); rc != 0)
            return "the save-as answers " + std::to_string(rc);
        // A save of fewer files leaves the target's other files as they were.
        std::string const differs = unlike(*store, target(), save, &save != &kNewBook);
        if (!differs.empty()) return "the target then serves " + differs;
        std::string const hidden = hiddenNamesIn(target());
        return hidden.empty() ? "" : "the target then holds " + hidden;
    }

    dbtest::ScratchDir root_;
    fs::path lane_;
    std::shared_ptr<IDBStorage> from_;
    std::shared_ptr<IDBStorage> to_;
};

// The move with no kill carries the whole book over the older save and leaves nothing hidden;
// then the move is killed at each of its changes and at 20 seeded ones, and after each kill the
// source or the target serves the new book whole, the target one save whole, and once the
// target has been opened nothing of the killed move is left there, nor after a later save-as.
TEST_P(KilledSaveAs, EachKillLeavesOneSaveWholeInTheTargetAndNothingHidden) {
    auto prepare = [this] { return this->prepare(); };
    auto move = [this] { return this->move(); };
    testkill::KilledRun const whole = testkill::runKilledAtChange(prepare, move, 0);
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    std::shared_ptr<IDBStorage> store;
    ASSERT_EQ(openFolder(target(), store), 0);
    EXPECT_EQ(servedBy(*store, target()), kNewBook.name);
    store.reset();
    EXPECT_EQ(hiddenNamesIn(target()), "");

    std::vector<int> points = testkill::everyChange(whole.changes);
    for (int killAt : testkill::seededKillPoints(176u + GetParam(), 20, whole.changes))
        points.push_back(killAt);
    Findings findings;
    std::string const problem =
        testkill::checkEachCut(prepare, move, points, whole.changes,
                               [&](std::string const& where) { checkAfter(where, findings); });
    ASSERT_EQ(problem, "");
    EXPECT_EQ(summary(findings.lost, points.size()), "") << "the book lost";
    EXPECT_EQ(summary(findings.mixed, points.size()), "") << "the target mixed or missing";
    EXPECT_EQ(summary(findings.left, points.size()), "") << "hidden files left";
    EXPECT_EQ(summary(findings.saveAs, points.size()), "") << "the later save-as";
}

// The target's storage is held open from before a move into it begins until after that move
// was killed: while it sets the target's files aside, and as it is about to remove its record
// after its commit point (the last change that finds the record there). The next move into the
// held storage, of a copy of the older save, finishes the killed one first: it answers 0, and
// the target then serves that save whole, with nothing hidden.
TEST_P(KilledSaveAs, TheNextMoveIntoTheTargetFinishesAKilledOneFirst) {
    auto prepare = [this] { return this->prepare(); };
    auto move = [this] { return this->move(); };
    auto recordAfter = [&](int killAt) {
        testkill::KilledRun const run = testkill::runKilledAtChange(prepare, move, killAt);
        return run.killed && fs::exists(target() / ".book.vzb-move");
    };
    constexpr int kSettingAside = 8;
    testkill::KilledRun const whole = testkill::runKilledAtChange(prepare, move, 0);
    ASSERT_EQ(whole.exitCode, 0) << whole.problem;
    ASSERT_TRUE(recordAfter(kSettingAside));
    int kept = kSettingAside;
    for (int gone = whole.changes + 1; gone - kept > 1;) {
        int const middle = (kept + gone) / 2;
        (recordAfter(middle) ? kept : gone) = middle;
    }
    for (int killAt : {kSettingAside, kept}) {
        SCOPED_TRACE("killed at change " + std::to_string(killAt) + " of " +
                     std::to_string(whole.changes));
        restore();
        std::shared_ptr<IDBStorage> held;
        ASSERT_EQ(openDatabase(target(), kOpenReadWrite, held), 0);
        testkill::KilledRun const cut =
            testkill::runKilledAtChange([this] { return openBoth(); }, move, killAt);
        ASSERT_TRUE(cut.killed) << cut.problem;
        ASSERT_TRUE(fs::exists(target() / ".book.vzb-move"));
        EXPECT_EQ(saveAgain(held, kOlderSave), "");
    }
}

// The findings of kills shared among `lanes` processes that run at once: lane i runs `lane(i,
// lanes, file)`, writing a line a finding to the file ("<kind> <what>"), and ends with its
// answer (0 when it ran). The findings' texts by their kind, "problem" for a lane that failed.
using LaneFindings = std::map<std::string, std::vector<std::string>>;
LaneFindings runInLanes(fs::path const& root, std::size_t lanes,
                        std::function<int(std::size_t, std::size_t, fs::path const&)> const& lane) {
    std::vector<fs::path> files;
    std::vector<pid_t> children;
    LaneFindings found;
    for (std::size_t i = 0; i < lanes; ++i) {
        files.push_back(root / ("findings" + std::to_string(i)));
        pid_t const child = fork();
        if (child == 0) _exit(lane(i, lanes, files.back()));
        if (child < 0) found["problem"].push_back("lane " + std::to_string(i) + " not started");
        children.push_back(child);
    }
    for (std::size_t i = 0; i < lanes; ++i) {
        int status = 0;
        if (children[i] <= 0) continue;
        if (waitpid(children[i], &status, 0) != children[i] || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            found["problem"].push_back("lane " + std::to_string(i) + " failed");
    }
    for (fs::path const& file : files) {
        std::ifstream in(file.string());
        for (std::string line; std::getline(in, line);) {
            std::size_t const space = line.find(' ');
            found[line.substr(0, space)].push_back(
                space == std::string::npos ? "" : line.substr(space + 1));
        }
    }
    return found;
}

// Another process that keeps the target's storage open, as the system opens it by its folder,
// and puts a note of its own when told to: a fragment "note-<n>" of its own bytes.
class NoteWriter {
  public:
    explicit NoteWriter(fs::path const& folder) {
        int toWriter[2];
        int fromWriter[2];
        if (pipe(toWriter) != 0) return;
        if (pipe(fromWriter) != 0) {
            closeBoth(toWriter);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            ::close(toWriter[1]);
            ::close(fromWriter[0]);
            _exit(serve(folder, toWriter[0], fromWriter[1]));
        }
        ::close(toWriter[0]);
        ::close(fromWriter[1]);
        commands_ = toWriter[1];
        answers_ = fromWriter[0];
        if (pid_ < 0) return;
        opened_ = answer() == 0;
    }
    ~NoteWriter() { close(); }
    NoteWriter(NoteWriter const&) = delete;
    NoteWriter& operator=(NoteWriter const&) = delete;

    bool opened() const { return opened_; }
    static std::string noteId(int n) { return "note-" + std::to_string(n); }
    static std::string noteBytes(int n) {
        return "the note of the other process, " + std::to_string(n);
    }
    // Puts note `n` and waits for its answer (-1 when the writer is gone).
    int put(int n) {
        char const command[2] = {'p', static_cast<char>(n)};
        return ::write(commands_, command, 2) == 2 ? answer() : -1;
    }
    // The storage closed, the process ended.
    void close() {
        if (pid_ <= 0) return;
        char const command = 'c';
        (void)!::write(commands_, &command, 1);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        ::close(commands_);
        ::close(answers_);
    }

  private:
    static void closeBoth(int (&ends)[2]) {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    static int serve(fs::path const& folder, int commands, int answers) {
        std::shared_ptr<IDBStorage> store;
        char said = static_cast<char>(openFolder(folder, store));
        if (::write(answers, &said, 1) != 1 || said != 0) return 1;
        char command[2];
        while (::read(commands, command, 1) == 1 && command[0] == 'p' &&
               ::read(commands, command + 1, 1) == 1) {
            int const n = command[1];
            said = static_cast<char>(store->putFragment(dbtest::fragment(noteId(n), noteBytes(n))));
            if (::write(answers, &said, 1) != 1) return 1;
        }
        store.reset();
        return 0;
    }
    int answer() {
        char said = 0;
        return ::read(answers_, &said, 1) == 1 ? static_cast<unsigned char>(said) : -1;
    }

    pid_t pid_ = -1;
    int commands_ = -1;
    int answers_ = -1;
    bool opened_ = false;
};

std::string KilledSaveAs::moveHeldForANote(int killAt, int n, int& put) {
    restore();
    put = -1;
    NoteWriter other(target());
    if (!other.opened()) return "the other process cannot open the target";
    testkill::KilledRun const cut =
        testkill::runKilledAtChange([this] { return openBoth(); }, [this] { return move(); },
                                    killAt, [&] { put = other.put(n); });
    other.close();
    if (!cut.problem.empty()) return cut.problem;
    return cut.killed ? "" : "the move ended before it";
}

// Another process keeps the target open from before the move; the move is held at one of its
// changes while that process puts a note and is answered, then killed, and the other process
// closes. The target's next open holds the older save with every note it was answered 0 for,
// or the new book whole. Each change of the move's second half, and 20 seeded ones. A note put
// while the move holds the target's database waits out the storage's 4 s: the kills are shared
// among processes that run at once, each with folders of its own.
TEST_P(KilledSaveAs, AWriteAnswered0DuringAKilledSaveAsIsKept) {
    testkill::KilledRun const whole = moveWhole();
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    std::vector<int> points;
    for (int killAt = whole.changes / 2 + 1; killAt <= whole.changes; ++killAt)
        points.push_back(killAt);
    for (int killAt : testkill::seededKillPoints(179u + GetParam(), 20, whole.changes))
        points.push_back(killAt);

    // Each lane's findings, a line each: "0" for a note answered 0, else what went wrong.
    auto runLane = [&](std::size_t lane, std::size_t lanes, fs::path const& findings) {
        lane_ = root_.path() / ("lane" + std::to_string(lane));
        std::ofstream out(findings.string());
        for (std::size_t i = lane; i < points.size(); i += lanes) {
            int const killAt = points[i];
            std::string const where = "killed at change " + std::to_string(killAt) + " of " +
                                      std::to_string(whole.changes);
            int const n = killAt % 100;
            int put = -1;
            if (std::string const problem = moveHeldForANote(killAt, n, put); !problem.empty()) {
                out << "problem " << where << ": " << problem << "\n";
                continue;
            }
            std::shared_ptr<IDBStorage> store;
            int const rc = openFolder(target(), store);
            std::string const served =
                rc == 0 ? servedBy(*store, target()) : "no storage (" + std::to_string(rc) + ")";
            if (put == 0) out << "0\n";
            if (served == kOlderSave.name && put == 0 &&
                dbtest::read(*store, NoteWriter::noteId(n)) != NoteWriter::noteBytes(n)) {
                out << "lost " << where << ": the note answered 0 is not in the older save\n";
            } else if (served != kOlderSave.name && served != kNewBook.name) {
                out << "mixed " << where << ": the target opens with " << served << "\n";
            }
        }
        return out.flush() ? 0 : 1;
    };
    LaneFindings found = runInLanes(root_.path(), 8, runLane);
    EXPECT_GT(found["0"].size(), 0u);
    EXPECT_EQ(summary(found["problem"], points.size()), "") << "kills not made as asked";
    EXPECT_EQ(summary(found["lost"], points.size()), "") << "notes lost";
    EXPECT_EQ(summary(found["mixed"], points.size()), "") << "the target mixed or missing";
}

// The folder made again as a byte copy of `from`, every file and folder below it included (the
// move's record and its kept folder).
void snapshotFolder(fs::path const& from, fs::path const& to) {
    std::filesystem::remove_all(to.string());
    std::filesystem::copy(from.string(), to.string(), std::filesystem::copy_options::recursive);
}

// The target's next open, as the system opens a book's folder, in a process of its own.
int openTargetOnce(fs::path const& target) {
    std::shared_ptr<IDBStorage> store;
    return openFolder(target, store);
}

// The record's mark ("by copy marked <mark> <version>"), 0 when it names none.
std::string recordedMark(std::string const& record) {
    std::string const line = "by copy marked ";
    std::size_t const at = record.find(line);
    if (at == std::string::npos) return "0";
    std::size_t const from = at + line.size();
    return record.substr(from, record.find(' ', from) - from);
}

// The manifest each save carries beside its database.
std::string manifestOf(Save const& save) {
    return std::string("the manifest of ") + save.name;
}

// The moves killed at some of their changes, another process putting a note while each is held,
// and then the target's next open, which finishes the killed move, killed at each of its own
// changes in turn (and once not killed); then the target is opened again. Every open after the
// cut one holds one save whole, its files and its manifest, with the note where the other process
// was answered 0, and nothing hidden. The moves are killed at each change after the copy took
// effect and before the record says so (by copying), and at seeded ones over the whole move.
TEST_P(KilledSaveAs, ASaveAsFinishedByAnOpenThatIsItselfCutStaysWhole) {
    std::ofstream((made() / "source" / "ManifestFile").string()) << manifestOf(kNewBook);
    std::ofstream((made() / "target" / "ManifestFile").string()) << manifestOf(kOlderSave);
    auto move = [this] { return this->move(); };
    testkill::KilledRun const whole = moveWhole();
    ASSERT_EQ(whole.problem, "");
    ASSERT_EQ(whole.exitCode, 0);
    std::vector<int> points;
    if (GetParam() != 0) {
        // Where the target's database took the marked copy and the record does not say so yet.
        auto cutAt = [&](int killAt) {
            restore();
            testkill::runKilledAtChange([this] { return openBoth(); }, move, killAt);
            std::string const record = textOf(target() / ".book.vzb-move");
            bool const committed =
                record == "<no file>" || record.find("\ncommitted\n") != std::string::npos;
            bool const marked = dbtest::cli(target() / "book.vzb", "PRAGMA user_version") ==
                                recordedMark(record) + "\n";
            return std::make_pair(marked, committed);
        };
        auto firstWhere = [&](int low, int high, auto holds) {
            while (low < high) {
                int const middle = (low + high) / 2;
                holds(cutAt(middle)) ? high = middle : low = middle + 1;
            }
            return low;
        };
        int const said = firstWhere(whole.changes / 2, whole.changes,
                                    [](auto const& cut) { return cut.second; });
        int const took =
            firstWhere(whole.changes / 2, said, [](auto const& cut) { return cut.first; });
        for (int killAt = took; killAt < said; ++killAt) points.push_back(killAt);
        ASSERT_FALSE(points.empty()) << "no change between the copy's commit and the record's";
    }
    for (int killAt : testkill::seededKillPoints(182u + GetParam(), 8, whole.changes))
        points.push_back(killAt);

    auto runLane = [&](std::size_t lane, std::size_t lanes, fs::path const& findings) {
        lane_ = root_.path() / ("lane" + std::to_string(lane));
        fs::path const aside = lane_ / "aside";
        std::ofstream out(findings.string());
        auto fromAside = [&] {
            snapshotFolder(aside, target());
            return 0;
        };
        auto finishingOpen = [&] { return openTargetOnce(target()); };
        for (std::size_t i = lane; i < points.size(); i += lanes) {
            std::string const moved = "the move killed at change " + std::to_string(points[i]);
            int const n = points[i] % 100;
            int put = -1;
            if (std::string const problem = moveHeldForANote(points[i], n, put); !problem.empty()) {
                out << "problem " << moved << ": " << problem << "\n";
                continue;
            }
            if (put == 0) out << "0\n";
            snapshotFolder(target(), aside);
            testkill::KilledRun const opened =
                testkill::runKilledAtChange(fromAside, finishingOpen, 0);
            if (opened.exitCode != 0) {
                out << "problem " << moved << ": the target's open answers " << opened.exitCode
                    << " " << opened.problem << "\n";
                continue;
            }
            for (int openAt = 1; openAt <= opened.changes + 1; ++openAt) {
                std::string const where = moved + ", its finishing open killed at change " +
                                          std::to_string(openAt) + " of " +
                                          std::to_string(opened.changes);
                testkill::KilledRun const second =
                    testkill::runKilledAtChange(fromAside, finishingOpen, openAt);
                if (!second.problem.empty()) {
                    out << "problem " << where << ": " << second.problem << "\n";
                    continue;
                }
                out << "opened\n";
                std::shared_ptr<IDBStorage> store;
                int const rc = openFolder(target(), store);
                std::string const served = rc == 0 ? servedBy(*store, target())
                                                   : "no storage (" + std::to_string(rc) + ")";
                Save const* save = served == kNewBook.name     ? &kNewBook
                                   : served == kOlderSave.name ? &kOlderSave
                                                               : nullptr;
                std::string const manifest = textOf(target() / "ManifestFile");
                if (!save) {
                    out << "mixed " << where << ": the target opens with " << served << "\n";
                } else if (manifest != manifestOf(*save)) {
                    out << "mixed " << where << ": " << save->name << " beside \"" << manifest
                        << "\"\n";
                } else if (put == 0 && dbtest::read(*store, NoteWriter::noteId(n)) !=
                                           NoteWriter::noteBytes(n)) {
                    out << "lost " << where << ": the note answered 0 is not in " << save->name
                        << "\n";
                }
                store.reset();
                if (std::string const hidden = hiddenNamesIn(target()); !hidden.empty())
                    out << "left " << where << ": " << hidden << "\n";
            }
        }
        return out.flush() ? 0 : 1;
    };
    LaneFindings found = runInLanes(root_.path(), 8, runLane);
    std::size_t const opens = found["opened"].size();
    RecordProperty("finishing opens", static_cast<int>(opens));
    EXPECT_GT(opens, points.size());
    EXPECT_GT(found["0"].size(), 0u);
    EXPECT_EQ(summary(found["problem"], opens), "") << "kills not made as asked";
    EXPECT_EQ(summary(found["lost"], opens), "") << "notes lost";
    EXPECT_EQ(summary(found["mixed"], opens), "") << "the target mixed or missing";
    EXPECT_EQ(summary(found["left"], opens), "") << "hidden files left";
}

std::string modeName(::testing::TestParamInfo<int> const& info) {
    return "Mode" + std::to_string(info.param);
}

// Each mode a suite of its own, which CTest runs in a process of its own.
INSTANTIATE_TEST_SUITE_P(ByCopy, KilledSaveAs, ::testing::Values(2), modeName);
INSTANTIATE_TEST_SUITE_P(ByRename, KilledSaveAs, ::testing::Values(0), modeName);

// A record of a move left in a folder is outside input: one that is not whole, that names a
// place the move never puts a file at, or whose kept folder is not a folder of its own, is not
// acted on: the open answers 7 (28 through the factory) and leaves the folder, the record and
// every file outside it as they were. A whole one has the file it says the move added removed,
// or the file it set aside put back, and goes.
TEST(KilledSaveAsRecord, ARecordIsActedOnOnlyWhenWholeAndNamingTheMovesOwnPlaces) {
    dbtest::ScratchDir root;
    fs::path const folder = root.path() / "target";
    fs::path const outside = root.path() / "outside";
    struct Case {
        char const* what;
        std::string text;
        // "" when the record is not acted on, else the file it puts back or removes.
        char const* touches;
        bool keptLinkedOut;
    };
    std::string const header = "qz move record 1\n";
    Case const cases[] = {
        {"whole", header + "by copy\nadds res/r35\nend\n", "res/r35", false},
        {"whole, by rename", header + "by rename 1 1\nadds book.vzb-journal\nend\n",
         "book.vzb-journal", false},
        {"whole, setting aside", header + "by copy\nreplaces res/r00\nend\n", "res/r00", false},
        {"whole, marked, the database without the mark",
         header + "by copy marked 5 0\nadds res/r35\nend\n", "res/r35", false},
        {"marked with one number", header + "by copy marked 5\nadds res/r35\nend\n", "", false},
        {"marked with no mark", header + "by copy marked 0 0\nadds res/r35\nend\n", "", false},
        {"cut short", header + "by copy\nadds res/r35\n", "", false},
        {"cut inside a line", header + "by copy\nadds res/r35\nen", "", false},
        {"another header", "qz move record 2\nby copy\nadds res/r35\nend\n", "", false},
        {"up and out", header + "by copy\nadds res/../../outside\nend\n", "", false},
        {"escaped up and out", header + "by copy\nadds res/..%2F..%2Foutside\nend\n", "", false},
        {"a bad escape", header + "by copy\nadds res/r%3\nend\n", "", false},
        {"from the root", header + "by copy\nadds " + outside.string() + "\nend\n", "", false},
        {"the folder itself", header + "by copy\nadds res/..\nend\n", "", false},
        {"the database by copy", header + "by copy\nadds book.vzb\nend\n", "", false},
        {"another file", header + "by copy\nadds notes\nend\n", "", false},
        {"more after the end", header + "by copy\nend\nadds res/r35\n", "", false},
        {"kept folder linked out", header + "by copy\nreplaces res/r00\nend\n", "", true},
    };
    ASSERT_NO_FATAL_FAILURE(writeSave(root.path() / "made", kOlderSave));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        copyTree(root.path() / "made", folder);
        fs::remove_all(root.path() / "elsewhere");
        fs::create_directories(root.path() / "elsewhere" / "res");
        for (fs::path const& file : {folder / "res" / "r35", folder / "notes", outside,
                                     root.path() / "elsewhere" / "res" / "r00"}) {
            std::ofstream(file.string()) << "kept";
        }
        fs::path const kept = folder / ".book.vzb-kept";
        if (c.keptLinkedOut) {
            fs::create_directory_symlink(root.path() / "elsewhere", kept);
        } else {
            fs::create_directories(kept / "res");
            std::ofstream((kept / "res" / "r00").string()) << fileBytes(kOlderSave, 0);
            std::ofstream(folder / "res" / "r00") << "the new book's bytes";
        }
        std::ofstream(folder / ".book.vzb-move", std::ios::binary) << c.text;
        std::string const touched = c.touches;
        std::string const r00 = textOf(folder / "res" / "r00");
        std::shared_ptr<IDBStorage> store;
        EXPECT_EQ(openFolder(folder, store), touched.empty() ? 28 : 0);
        store.reset();
        EXPECT_EQ(openDatabase(folder, kOpenReadWrite, store), touched.empty() ? 7 : 0);
        store.reset();
        EXPECT_EQ(fs::exists(folder / ".book.vzb-move"), touched.empty());
        EXPECT_EQ(fs::exists(kept) || fs::is_symlink(kept), touched.empty());
        EXPECT_EQ(fs::exists(folder / "res" / "r35"), touched != "res/r35");
        EXPECT_EQ(fs::exists(folder / "book.vzb-journal"), touched != "book.vzb-journal");
        EXPECT_EQ(textOf(folder / "res" / "r00"),
                  touched == "res/r00" ? fileBytes(kOlderSave, 0) : r00);
        EXPECT_EQ(textOf(folder / "notes"), "kept");
        EXPECT_EQ(textOf(outside), "kept");
        EXPECT_EQ(textOf(root.path() / "elsewhere" / "res" / "r00"), "kept");
    }
}

// A record of a move by copying that marked its copy, whose database holds the mark: the copy
// took effect, so the files the record says the move added stay, the database keeps its
// content and takes the moved database's own version back, and the record goes. Where the
// record cannot be written to say so first (a folder at its draft's name), the mark stays,
// which nothing reads once the record is gone, and the move is kept all the same.
TEST(KilledSaveAsRecord, ADatabaseHoldingTheRecordsMarkKeepsTheMove) {
    for (bool recordWritable : {true, false}) {
        SCOPED_TRACE(recordWritable ? "the record written" : "the record cannot be written");
        dbtest::ScratchDir root;
        fs::path const folder = root.path() / "target";
        ASSERT_NO_FATAL_FAILURE(writeSave(folder, kOlderSave));
        std::ofstream((folder / "res" / "r35").string()) << "the new book's bytes";
        ASSERT_EQ(dbtest::cli(folder / "book.vzb", "PRAGMA user_version = 5"), "");
        std::ofstream(folder / ".book.vzb-move", std::ios::binary)
            << "qz move record 1\nby copy marked 5 7\nadds res/r35\nend\n";
        if (!recordWritable) fs::create_directories(folder / ".book.vzb-kept" / "book.vzb-move");
        std::shared_ptr<IDBStorage> store;
        ASSERT_EQ(openFolder(folder, store), 0);
        EXPECT_EQ(unlike(*store, folder, kOlderSave, true), "");
        store.reset();
        EXPECT_EQ(textOf(folder / "res" / "r35"), "the new book's bytes");
        EXPECT_FALSE(fs::exists(folder / ".book.vzb-move"));
        EXPECT_FALSE(fs::exists(folder / ".book.vzb-kept"));
        EXPECT_EQ(dbtest::cli(folder / "book.vzb", "PRAGMA user_version"),
                  recordWritable ? "7\n" : "5\n");
    }
}

}  // namespace killedsaveas
