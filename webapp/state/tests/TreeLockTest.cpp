// A state saved by an unprivileged application into the provider's tree, where the folder above
// the tree holds what keeps a lock file from being made or opened there: the save still succeeds
// and its state loads. Each run is a child of its own, in a mount namespace of its own whose
// "/tmp/qwa" is a fresh file system, so the tree the other tests use is not touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "PrivateTree.h"
#include "StateTestSupport.h"
#include "TestKillPoints.h"
#include "webappstate/StateProvider.h"

namespace webappstate_test {
namespace {

const char kLockFileName[] = "/tmp/qwa/.sessions.lock";

// What the child saw, for the parent to tell.
struct Outcome {
    char firstSave[160];
    char secondSave[160];
    char loaded[160];
};

void put(char (&to)[160], const std::string& text) {
    std::snprintf(to, sizeof to, "%s", text.c_str());
}

// The saves' answer, or what they raised.
std::string saved(const TirroExecutionContextStateProvider& provider,
                  const std::shared_ptr<MutableExecutionContextState>& state) {
    try {
        return provider.persistState(state) ? "true" : "false";
    } catch (const std::exception& error) {
        return std::string("raised: ") + error.what();
    }
}

// The lock file's name free, whatever an earlier save left there.
bool clearLockName() {
    return unlink(kLockFileName) == 0 || errno == ENOENT;
}

struct Condition {
    const char* what;
    // Run between the two saves; false when it could not be set up.
    std::function<bool()> arrange;
};

// A state saved, the condition set, the same state saved again and loaded.
void saveTwice(const Condition& condition, Outcome& outcome) {
    TirroExecutionContextStateProvider provider("qwa-lock-test");
    auto state = provider.newMutableExecutionContextState();
    state->pushBackCurrentItem(HistoryItem(1, 1, std::string("file:///a"), "a", "{}"));
    put(outcome.firstSave, saved(provider, state));
    if (!condition.arrange()) {
        put(outcome.secondSave, "(not set up)");
        return;
    }
    put(outcome.secondSave, saved(provider, state));
    try {
        auto loaded = provider.loadState(state->getStateId());
        put(outcome.loaded, loaded->getHistoryItems().size() == 1
                                ? loaded->getHistoryItems().front().title
                                : "(not one item)");
    } catch (const std::exception& error) {
        put(outcome.loaded, std::string("raised: ") + error.what());
    }
}

TEST(StateTreeLock, ASaveBesideALockFileItCannotMakeOrOpenSucceeds) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount of its own and a second user";
    const Condition conditions[] = {
        {"nothing changed", [] { return true; }},
        {"a symbolic link at the lock file's name",
         [] { return clearLockName() && symlink("/tmp/qwa/elsewhere", kLockFileName) == 0; }},
        {"the tree's folder above made read-only, the tree still writable",
         [] {
             if (!actAsRoot(true)) return false;
             bool made = mount(kTree, kTree, nullptr, MS_BIND, nullptr) == 0 &&
                         mount(nullptr, kTreeParent, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                               nullptr) == 0;
             return actAsRoot(false) && made;
         }},
        {"a lock file there owned by root with mode 0600",
         [] {
             if (!clearLockName() || !actAsRoot(true)) return false;
             int fd = open(kLockFileName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
             if (fd >= 0) close(fd);
             return actAsRoot(false) && fd >= 0;
         }},
    };
    testkill::SharedRecord<Outcome> outcome;
    ASSERT_TRUE(outcome.ok());
    for (const Condition& condition : conditions) {
        SCOPED_TRACE(condition.what);
        outcome.clear();
        int status = testkill::runInChild([&] {
            if (!privateTreeParent()) return 100;
            if (!becomeNobody()) return 101;
            saveTwice(condition, *outcome);
            return 0;
        });
        ASSERT_EQ(status, 0);
        EXPECT_STREQ(outcome->firstSave, "true");
        EXPECT_STREQ(outcome->secondSave, "true");
        EXPECT_STREQ(outcome->loaded, "a");
    }
}

}  // namespace
}  // namespace webappstate_test
