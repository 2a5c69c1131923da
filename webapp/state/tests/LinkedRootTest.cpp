// The provider's tree root as a symbolic link (a tree moved to lasting storage, its old place a
// link to it): the save and the load take the root alike. A link of the user's to a folder of the
// user's is that folder for both, so what a save answered true for, a fresh provider loads; a
// link to another user's folder, another user's link, or a link to nothing is refused by both
// with a clear error, and nothing is written. Each run is a child of root's, in a mount namespace
// of its own, saving as an unprivileged user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "PrivateTree.h"
#include "StateTestSupport.h"
#include "TestKillPoints.h"
#include "webappstate/StateProvider.h"

namespace webappstate_test {
namespace {

const char kLasting[] = "/tmp/qwa/lasting";
const char kOthers[] = "/tmp/qwa/others";
const char kNowhere[] = "/tmp/qwa/gone";
const char kRootUri[] = "file:///tmp/qwa/.sessions";

// What a child's saves and load gave, for the parent to tell.
struct LinkedOutcome {
    char firstSave[200];
    char secondSave[200];
    char loaded[200];
    char files[200];
};

void keep(char (&to)[200], const std::string& text) {
    std::snprintf(to, sizeof to, "%s", text.c_str());
}

// The files below the folder, by their paths below it, joined.
std::string filesUnder(const char* folder) {
    namespace fs = std::filesystem;
    std::string names;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
        if (it->is_regular_file()) names += fs::relative(it->path(), folder).string() + " ";
    return names.empty() ? "(none)" : names;
}

std::string savedNow(const TirroExecutionContextStateProvider& provider,
                     const std::shared_ptr<MutableExecutionContextState>& state) {
    try {
        return provider.persistState(state) ? "true" : "false";
    } catch (const std::exception& error) {
        return std::string("raised: ") + error.what();
    }
}

// A state saved twice, then loaded by a fresh provider, as the next start does; what the folder
// `watched` then holds.
void saveTwiceAndLoad(const char* watched, LinkedOutcome& outcome) {
    const char* appId = "qwa-link-test";
    std::string stateId;
    {
        TirroExecutionContextStateProvider provider(appId);
        auto state = provider.newMutableExecutionContextState();
        state->pushBackCurrentItem(HistoryItem(1, 1, std::string("file:///a"), "a", "{}"));
        stateId = state->getStateId();
        keep(outcome.firstSave, savedNow(provider, state));
        keep(outcome.secondSave, savedNow(provider, state));
    }
    TirroExecutionContextStateProvider fresh(appId);
    try {
        auto loaded = fresh.loadState(stateId.c_str());
        keep(outcome.loaded, loaded->getHistoryItems().size() == 1
                                 ? loaded->getHistoryItems().front().title
                                 : "(not one item)");
    } catch (const std::exception& error) {
        keep(outcome.loaded, std::string("raised: ") + error.what());
    }
    std::string files = filesUnder(watched);
    std::string const expected = std::string(appId) + "/" + stateId + ".xml ";
    keep(outcome.files, files == expected ? "the state" : files);
}

struct LinkedRoot {
    const char* what;
    // Run as root, then as the user, before the saves; false when it could not be set up.
    std::function<bool()> asRoot;
    std::function<bool()> asUser;
    // The folder whose files are looked at after the run.
    const char* watched;
    // What the saves and the load raised, or "" when they answer true and load the state.
    const char* saveRaises;
    const char* loadRaises;
};

bool linkTree(const char* to) {
    return symlink(to, kTree) == 0;
}

TEST(StateTreeRoot, ASaveAndALoadTakeALinkedRootAlike) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a mount of its own and a second user";
    const std::string notOurs = std::string(kRootUri) + " is not owned by this user.";
    const std::string toNoFolder = std::string(kRootUri) + " is a link to no folder.";
    const std::string missing = std::string(kRootUri) + " did not exist.";
    const auto nothing = [] { return true; };
    const LinkedRoot cases[] = {
        {"a plain root", nothing, nothing, kTree, "", ""},
        {"a link of the user's to a folder of the user's", nothing,
         [] { return mkdir(kLasting, 0700) == 0 && linkTree(kLasting); }, kLasting, "", ""},
        {"a relative link of the user's to a folder of the user's", nothing,
         [] { return mkdir(kLasting, 0700) == 0 && linkTree("lasting"); }, kLasting, "", ""},
        {"a link of the user's to another user's folder",
         [] { return mkdir(kOthers, 0777) == 0 && chmod(kOthers, 0777) == 0; },
         [] { return linkTree(kOthers); }, kOthers, notOurs.c_str(), notOurs.c_str()},
        {"another user's link to a folder of the user's",
         [] {
             return mkdir(kLasting, 0700) == 0 && chown(kLasting, kNobody, kNobody) == 0 &&
                    linkTree(kLasting);
         },
         nothing, kLasting, notOurs.c_str(), notOurs.c_str()},
        {"a link to nothing", nothing, [] { return linkTree(kNowhere); }, kTreeParent,
         toNoFolder.c_str(), missing.c_str()},
    };
    testkill::SharedRecord<LinkedOutcome> outcome;
    ASSERT_TRUE(outcome.ok());
    for (const LinkedRoot& c : cases) {
        SCOPED_TRACE(c.what);
        outcome.clear();
        int status = testkill::runInChild([&] {
            if (!privateTreeParent()) return 100;
            if (!c.asRoot()) return 101;
            if (!becomeNobody()) return 102;
            if (!c.asUser()) return 103;
            saveTwiceAndLoad(c.watched, *outcome);
            return 0;
        });
        ASSERT_EQ(status, 0);
        bool const works = *c.saveRaises == '\0';
        std::string const saves = works ? "true" : std::string("raised: ") + c.saveRaises;
        EXPECT_EQ(std::string(outcome->firstSave), saves);
        EXPECT_EQ(std::string(outcome->secondSave), saves);
        EXPECT_EQ(std::string(outcome->loaded),
                  works ? "a" : std::string("raised: ") + c.loadRaises);
        EXPECT_EQ(std::string(outcome->files), works ? "the state" : "(none)");
    }
}

}  // namespace
}  // namespace webappstate_test
