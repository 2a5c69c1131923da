// Two writers of one book's notes, each with a plain-file storage of the book's folder, in one
// process or in two: every note a writer put and saved is listed by a storage opened afresh,
// and a note one writer deleted stays deleted.
#include <gtest/gtest.h>

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "DatabaseFixtures.h"
#include "NoteWriters.h"
#include "storage/DBStorageConfig.h"
#include "storage/LocalFileStorage.h"

namespace {

using namespace qzsdk;
using notewriters::listedNotes;
using notewriters::noteId;
using Ids = std::vector<std::string>;

constexpr int kWriterRounds = 100;
char const* const kNotesBook = "book";

// What a writer does with its storage: opens it through the factory, puts or deletes a note,
// saves the note index, or lets the storage go.
enum class Op : char { Open = 'o', Put = 'p', Delete = 'd', Save = 's', Close = 'c' };

struct Step {
    int writer;
    Op op;
    std::string id;
};

// One writer's storage of the book's folder.
class NotesStorage {
  public:
    explicit NotesStorage(std::string folder) : folder_(std::move(folder)) {}
    int perform(Op op, std::string const& id) {
        if (op == Op::Open) {
            return StorageFactory::getInstance(storage_, folder_, kNotesBook, kLocalFileStorage,
                                               DBStorageConfig(), 3);
        }
        if (op == Op::Close) {
            storage_.reset();
            return 0;
        }
        if (!storage_) return -1;
        if (op == Op::Put) return storage_->putFragment(dbtest::fragment(id, "note " + id));
        if (op == Op::Delete) return storage_->deleteFragment(id.c_str());
        return storage_->saveNoteIndex();
    }

  private:
    std::string folder_;
    std::shared_ptr<IDBStorage> storage_;
};

class Writer {
  public:
    virtual ~Writer() = default;
    virtual int perform(Op op, std::string const& id) = 0;
    // Takes no more steps.
    virtual void end() {}
};

// The two writers. A writer's process also holds the step pipes of the writers made before
// it, so every writer ends before any is waited for.
struct Writers {
    ~Writers() {
        for (auto& writer : all) writer->end();
    }
    std::vector<std::unique_ptr<Writer>> all;
};

class WriterHere : public Writer {
  public:
    explicit WriterHere(std::string const& folder) : storage_(folder) {}
    int perform(Op op, std::string const& id) override { return storage_.perform(op, id); }

  private:
    NotesStorage storage_;
};

// A writer in a process of its own: each step goes down a pipe as a line ("p a_007"), and its
// answer comes back up another; the process ends when the step pipe closes.
class WriterProcess : public Writer {
  public:
    explicit WriterProcess(std::string const& folder) {
        int steps[2];
        int answers[2];
        if (::pipe(steps) != 0 || ::pipe(answers) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(steps[1]);
            ::close(answers[0]);
            serve(folder, steps[0], answers[1]);
        }
        ::close(steps[0]);
        ::close(answers[1]);
        steps_ = fdopen(steps[1], "w");
        answers_ = answers[0];
    }
    ~WriterProcess() override {
        end();
        if (answers_ >= 0) ::close(answers_);
        int status = 0;
        while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    WriterProcess(WriterProcess const&) = delete;
    WriterProcess& operator=(WriterProcess const&) = delete;

    void end() override {
        if (steps_ != nullptr) std::fclose(steps_);
        steps_ = nullptr;
    }
    int perform(Op op, std::string const& id) override {
        if (steps_ == nullptr || pid_ <= 0) return -2;
        std::fprintf(steps_, "%c %s\n", static_cast<char>(op), id.c_str());
        std::fflush(steps_);
        int answer = -3;
        return readWhole(answers_, &answer) ? answer : -3;
    }

  private:
    [[noreturn]] static void serve(std::string const& folder, int steps, int answers) {
        NotesStorage storage(folder);
        FILE* in = fdopen(steps, "r");
        char line[256];
        while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr) {
            std::string id(line + 2);
            if (!id.empty() && id.back() == '\n') id.pop_back();
            int answer = storage.perform(static_cast<Op>(line[0]), id);
            if (::write(answers, &answer, sizeof answer) != sizeof answer) break;
        }
        _exit(0);
    }
    static bool readWhole(int fd, int* value) {
        ssize_t n = 0;
        while ((n = ::read(fd, value, sizeof *value)) < 0 && errno == EINTR) {
        }
        return n == sizeof *value;
    }

    pid_t pid_ = -1;
    FILE* steps_ = nullptr;
    int answers_ = -1;
};

// How the two writers hold their storages: open through the whole run; opened anew each round,
// both before either writes (the rounds overlap); or each opening, writing and closing before
// the other opens (taking turns).
enum class Holding { KeptOpen, EachRoundOverlapping, TakingTurns };

using Actions = std::vector<std::pair<Op, std::string>>;

// A round of writer 0 doing `first` and then writer 1 doing `second`.
void addRound(std::vector<Step>& steps, Holding holding, Actions const& first,
              Actions const& second) {
    auto act = [&](int writer, Actions const& actions) {
        for (auto const& [op, id] : actions) steps.push_back({writer, op, id});
    };
    if (holding == Holding::TakingTurns) {
        for (int writer : {0, 1}) {
            steps.push_back({writer, Op::Open, {}});
            act(writer, writer == 0 ? first : second);
            steps.push_back({writer, Op::Close, {}});
        }
        return;
    }
    bool const reopen = holding == Holding::EachRoundOverlapping;
    if (reopen) steps.insert(steps.end(), {{0, Op::Open, {}}, {1, Op::Open, {}}});
    act(0, first);
    act(1, second);
    if (reopen) steps.insert(steps.end(), {{0, Op::Close, {}}, {1, Op::Close, {}}});
}

// The run: in each of 100 rounds writer A, then writer B, puts a note of its own and saves
// the note index.
std::vector<Step> theRounds(Holding holding) {
    std::vector<Step> steps;
    if (holding == Holding::KeptOpen)
        steps.insert(steps.end(), {{0, Op::Open, {}}, {1, Op::Open, {}}});
    for (int round = 0; round < kWriterRounds; ++round) {
        addRound(steps, holding, {{Op::Put, noteId('a', round)}, {Op::Save, {}}},
                 {{Op::Put, noteId('b', round)}, {Op::Save, {}}});
    }
    return steps;
}

// One more round: A deletes its first note and B's first note and saves; B puts one more
// note and saves.
std::vector<Step> theDeletions(Holding holding) {
    std::vector<Step> steps;
    addRound(steps, holding,
             {{Op::Delete, noteId('a', 0)}, {Op::Delete, noteId('b', 0)}, {Op::Save, {}}},
             {{Op::Put, "b_extra"}, {Op::Save, {}}});
    if (holding == Holding::KeptOpen)
        steps.insert(steps.end(), {{0, Op::Close, {}}, {1, Op::Close, {}}});
    return steps;
}

// The steps that did not answer 0, as "writer op id = answer".
std::vector<std::string> perform(Writers& writers, std::vector<Step> const& steps) {
    std::vector<std::string> failed;
    for (auto const& step : steps) {
        int answer = writers.all[static_cast<std::size_t>(step.writer)]->perform(step.op, step.id);
        if (answer != 0) {
            failed.push_back(std::string(1, static_cast<char>('A' + step.writer)) + " " +
                             static_cast<char>(step.op) + " " + step.id + " = " +
                             std::to_string(answer));
        }
    }
    return failed;
}

Ids sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Every note of both writers' rounds, with `without` left out and `with` added.
Ids allNotes(Ids const& without = {}, Ids const& with = {}) {
    Ids ids = with;
    for (char writer : {'a', 'b'}) {
        for (int round = 0; round < kWriterRounds; ++round) {
            std::string id = noteId(writer, round);
            if (std::find(without.begin(), without.end(), id) == without.end()) ids.push_back(id);
        }
    }
    return sorted(ids);
}

// "lists 100 of the 200; missing 100 (a_000 ...); not expected 0", for a failure's message.
std::string compared(Ids const& listed, Ids const& expected) {
    Ids missing;
    Ids extra;
    std::set_difference(expected.begin(), expected.end(), listed.begin(), listed.end(),
                        std::back_inserter(missing));
    std::set_difference(listed.begin(), listed.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    std::string text = "lists " + std::to_string(listed.size() - extra.size()) + " of the " +
                       std::to_string(expected.size()) + "; missing " +
                       std::to_string(missing.size());
    if (!missing.empty()) text += " (" + missing.front() + " ...)";
    text += "; not expected " + std::to_string(extra.size());
    for (auto const& id : extra) text += " " + id;
    return text;
}

struct Run {
    char const* name;
    bool processes;
    Holding holding;
};

void PrintTo(Run const& run, std::ostream* out) {
    *out << run.name;
}

class NoteIndexWriters : public ::testing::TestWithParam<Run> {
  protected:
    std::string folder() const { return dir_.path().string(); }
    dbtest::ScratchDir dir_;
};

TEST_P(NoteIndexWriters, EverySavedNoteStaysListedAndADeletedOneStaysDeleted) {
    auto writers = std::make_unique<Writers>();
    for (int i = 0; i < 2; ++i) {
        if (GetParam().processes) {
            writers->all.push_back(std::make_unique<WriterProcess>(folder()));
        } else {
            writers->all.push_back(std::make_unique<WriterHere>(folder()));
        }
    }
    EXPECT_EQ(perform(*writers, theRounds(GetParam().holding)), Ids{});
    Ids const all = allNotes();
    Ids listed = sorted(listedNotes(folder(), kNotesBook));
    EXPECT_TRUE(listed == all) << compared(listed, all);

    EXPECT_EQ(perform(*writers, theDeletions(GetParam().holding)), Ids{});
    writers.reset();
    Ids const left = allNotes({noteId('a', 0), noteId('b', 0)}, {"b_extra"});
    listed = sorted(listedNotes(folder(), kNotesBook));
    EXPECT_TRUE(listed == left) << compared(listed, left);
}

// Taking turns is the control: each writer opens after the other's save.
INSTANTIATE_TEST_SUITE_P(
    Runs, NoteIndexWriters,
    ::testing::Values(Run{"OneProcessKeptOpen", false, Holding::KeptOpen},
                      Run{"OneProcessEachRound", false, Holding::EachRoundOverlapping},
                      Run{"OneProcessTakingTurns", false, Holding::TakingTurns},
                      Run{"TwoProcessesKeptOpen", true, Holding::KeptOpen},
                      Run{"TwoProcessesEachRound", true, Holding::EachRoundOverlapping},
                      Run{"TwoProcessesTakingTurns", true, Holding::TakingTurns}),
    [](::testing::TestParamInfo<Run> const& info) { return std::string(info.param.name); });

// Two processes writing at once, released together, each opening its storage afresh in each
// of its rounds and deleting its note of round 10 in round 50: every other note is listed.
TEST(NoteIndexWritersAtOnce, TwoProcessesKeepEveryNote) {
    dbtest::ScratchDir dir;
    std::string const folder = dir.path().string();
    boost::filesystem::create_directories(dir.path() / kNotesBook);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t pids[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        pids[i] = ::fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) {
            ::close(go[1]);
            char byte = 0;
            while (::read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            int failed = notewriters::writeRounds(folder, kNotesBook, i == 0 ? 'a' : 'b',
                                                  kWriterRounds, 50, 10);
            _exit(std::min(failed, 100));
        }
    }
    ::close(go[0]);
    ::close(go[1]);  // releases both
    for (pid_t pid : pids) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a writer's calls that did not answer 0: " << WEXITSTATUS(status);
    }
    Ids const expected = allNotes({noteId('a', 10), noteId('b', 10)});
    Ids const listed = sorted(listedNotes(folder, kNotesBook));
    EXPECT_TRUE(listed == expected) << compared(listed, expected);
}

}  // namespace
