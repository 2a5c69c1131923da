// Two applications saving into one state tree at once, from two processes or from two writers of
// one process: neither save deletes the file of a save the other was told of, and each
// application reads back the state it saved last.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "StateTestSupport.h"
#include "TestWait.h"
#include "webappstate/StateProvider.h"
#include "webappstate/StateStorage.h"

namespace webappstate_test {
namespace {

constexpr unsigned kSharedQuota = 35376;
// A's new document: the tree holds two earlier states, and the older one must go for it.
constexpr size_t kLargeDocument = 28592;
// B's new document and each earlier state: B's save fits without deleting anything.
constexpr size_t kSmallDocument = 4892;

// A state of one item titled `tag`, padded so that its document is `bytes` long. Its writer can
// be held up when it asks for the document: after it indexed the tree, before it writes.
class SizedState : public TirroExecutionContextState {
  public:
    SizedState(const char* appId, size_t bytes, const std::string& tag)
        : TirroExecutionContextState(appId, "s") {
        fill(tag, 0);
        const size_t base = readAll(*TirroExecutionContextState::serialize()).size();
        clear();
        fill(tag, bytes - base);
    }
    using TirroExecutionContextState::serialize;
    std::shared_ptr<GInputStream> serialize() const override {
        if (beforeDocument_) beforeDocument_();
        return TirroExecutionContextState::serialize();
    }
    void holdDocument(std::function<void()> until) { beforeDocument_ = std::move(until); }
    std::string document() const { return readAll(*TirroExecutionContextState::serialize()); }

  private:
    void fill(const std::string& tag, size_t pad) {
        pushBackCurrentItem(
            HistoryItem(1, 1, std::string("file:///index.html"), tag, tag + std::string(pad, 'x')));
    }
    std::function<void()> beforeDocument_;
};

struct SharedTree {
    ScratchFolder scratch;
    std::string uri() const { return scratch.uri() + "/tree"; }
    std::string path(const std::string& rest) const { return scratch.path() + "/tree/" + rest; }
    // What a save locks while it indexes and writes the tree.
    std::string lockedFolder() const { return scratch.path() + "/tree"; }

    // B's earlier state (the oldest file of the tree) and A's, each of the small size.
    void layEarlierStates() {
        placeEarlier("b", 1000);
        placeEarlier("a", 2000);
    }
    bool save(std::shared_ptr<SizedState> state) const {
        std::shared_ptr<GFile> root = getRootFolder(uri().c_str(), nullptr, true);
        TirroExecutionContextStateWriter writer(getStateFile(state->getAppId(), "s", *root), root,
                                                kSharedQuota);
        return writer.writeAll(std::move(state), nullptr);
    }
    // The title of the state the application reads back, or what kept it from reading one.
    std::string readBack(const char* appId) const {
        try {
            auto state = loadStateInternal(appId, "s", uri().c_str(), nullptr);
            if (state->getHistoryItems().size() != 1) return "(not one item)";
            return state->getHistoryItems().front().title;
        } catch (const std::runtime_error& error) {
            return std::string("(") + error.what() + ")";
        }
    }
    // The names directly in the tree.
    std::string rootNames() const {
        std::string names;
        GDir* dir = g_dir_open(path("").c_str(), 0, nullptr);
        if (dir == nullptr) return "(no tree)";
        std::vector<std::string> found;
        while (const char* name = g_dir_read_name(dir)) found.emplace_back(name);
        g_dir_close(dir);
        std::sort(found.begin(), found.end());
        for (const auto& name : found) names += name + " ";
        return names;
    }

  private:
    void placeEarlier(const char* appId, long mtime) {
        getRootFolder(uri().c_str(), nullptr, true);
        g_mkdir(path(appId).c_str(), 0700);
        std::string file = path(std::string(appId) + "/s.xml");
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            << SizedState(appId, kSmallDocument, std::string(appId) + " earlier").document();
        struct utimbuf times {
            mtime, mtime
        };
        utime(file.c_str(), &times);
    }
};

// Whether some writer waits for the lock on the file or folder, as the kernel's list of locks
// shows.
bool someoneWaitsForLock(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    const std::string inode = ":" + std::to_string(st.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find(" -> ") != std::string::npos && line.find(inode) != std::string::npos)
            return true;
    return false;
}

bool readable(int fd) {
    pollfd polled{fd, POLLIN, 0};
    return poll(&polled, 1, 0) > 0;
}

// B's side of a round: told to go, it starts `delay` later and saves its state, then answers
// '1' (saved), '0' (refused) or 'x' (raised).
void saveWhenTold(const SharedTree& tree, int go, int answer, std::chrono::milliseconds delay,
                  const std::string& tag) {
    char any = 0;
    char said = 'x';
    if (read(go, &any, 1) == 1) {
        std::this_thread::sleep_for(delay);
        try {
            said = tree.save(std::make_shared<SizedState>("b", kSmallDocument, tag)) ? '1' : '0';
        } catch (...) {
        }
    }
    (void)!write(answer, &said, 1);
}

struct Round {
    bool aSaved = false;
    std::string aRaised;
    char bSaid = '?';
    std::string aReads, bReads;
};

// One round of the run: A saves its large document and B, started 0-4 ms after A, rewrites its
// own file. A's writer is held between its index of the tree and its write until B answered or
// waits for the tree's lock: B's save lands inside A's as the run's timing let it now and then.
Round runRound(SharedTree& tree, bool bApart, int round) {
    tree.layEarlierStates();
    const std::string aTag = "a round " + std::to_string(round);
    const std::string bTag = "b round " + std::to_string(round);
    const auto delay = std::chrono::milliseconds(round % 5);
    int go[2], answer[2];
    Round result;
    if (pipe(go) != 0) return result;
    if (pipe(answer) != 0) {
        close(go[0]);
        close(go[1]);
        return result;
    }
    pid_t pid = -1;
    std::thread writer;
    if (bApart) {
        pid = fork();
        if (pid < 0) return result;
        if (pid == 0) {
            saveWhenTold(tree, go[0], answer[1], delay, bTag);
            _exit(0);
        }
    } else {
        writer = std::thread([&] { saveWhenTold(tree, go[0], answer[1], delay, bTag); });
    }
    auto aState = std::make_shared<SizedState>("a", kLargeDocument, aTag);
    aState->holdDocument([&] {
        testwait::until(
            [&] { return readable(answer[0]) || someoneWaitsForLock(tree.lockedFolder()); });
    });
    const char goByte = 'g';
    try {
        if (write(go[1], &goByte, 1) == 1) result.aSaved = tree.save(aState);
    } catch (const std::exception& error) {
        result.aRaised = error.what();
    }
    if (testwait::until([&] { return readable(answer[0]); }) &&
        read(answer[0], &result.bSaid, 1) != 1)
        result.bSaid = '?';
    if (pid > 0) waitpid(pid, nullptr, 0);
    if (writer.joinable()) writer.join();
    for (int fd : {go[0], go[1], answer[0], answer[1]}) close(fd);
    result.aReads = tree.readBack("a");
    result.bReads = tree.readBack("b");
    return result;
}

struct Savers {
    const char* name;
    bool bApart;  // B saves from a process of its own, else from a thread of A's
    int rounds;   // the run's 100; the writers of one process meet as surely in fewer
};

std::ostream& operator<<(std::ostream& out, const Savers& savers) {
    return out << savers.name;
}

class TwoSavers : public ::testing::TestWithParam<Savers> {};

TEST_P(TwoSavers, NeitherDeletesTheOthersConfirmedState) {
    SharedTree tree;
    int bGone = 0, aGone = 0, notSaved = 0;
    std::string first;
    for (int round = 0; round < GetParam().rounds; ++round) {
        Round got = runRound(tree, GetParam().bApart, round);
        const bool aKept = got.aReads == "a round " + std::to_string(round);
        const bool bKept = got.bReads == "b round " + std::to_string(round);
        if (!got.aSaved || got.bSaid != '1') ++notSaved;
        if (got.bSaid == '1' && !bKept) ++bGone;
        if (got.aSaved && !aKept) ++aGone;
        if (first.empty() && (!aKept || !bKept || !got.aSaved || got.bSaid != '1'))
            first = "round " + std::to_string(round) + ": A saved " + std::to_string(got.aSaved) +
                    " " + got.aRaised + ", reads " + got.aReads + "; B said " + got.bSaid +
                    ", reads " + got.bReads;
    }
    EXPECT_EQ(0, bGone) << "rounds where B was told saved and read back another state; " << first;
    EXPECT_EQ(0, aGone) << "rounds where A was told saved and read back another state; " << first;
    EXPECT_EQ(0, notSaved) << "rounds where a save was not confirmed; " << first;
    EXPECT_EQ("a b ", tree.rootNames());
}

INSTANTIATE_TEST_SUITE_P(StateTree, TwoSavers,
                         ::testing::Values(Savers{"TwoProcesses", true, 100},
                                           Savers{"TwoWritersOfOneProcess", false, 20}),
                         [](const ::testing::TestParamInfo<Savers>& info) {
                             return std::string(info.param.name);
                         });

// The control: the same two saves one after the other, in either order, keep both states.
TEST(StateTreeSavesInTurn, BothStatesStay) {
    for (bool aFirst : {true, false}) {
        SharedTree tree;
        tree.layEarlierStates();
        auto aState = std::make_shared<SizedState>("a", kLargeDocument, "a new");
        auto bState = std::make_shared<SizedState>("b", kSmallDocument, "b new");
        ASSERT_EQ(kLargeDocument, aState->document().size());
        ASSERT_EQ(kSmallDocument, bState->document().size());
        if (aFirst) {
            EXPECT_TRUE(tree.save(aState));
            EXPECT_TRUE(tree.save(bState));
        } else {
            EXPECT_TRUE(tree.save(bState));
            EXPECT_TRUE(tree.save(aState));
        }
        EXPECT_EQ("a new", tree.readBack("a")) << "A first: " << aFirst;
        EXPECT_EQ("b new", tree.readBack("b")) << "A first: " << aFirst;
        EXPECT_EQ("a b ", tree.rootNames()) << "A first: " << aFirst;
    }
}

}  // namespace
}  // namespace webappstate_test
