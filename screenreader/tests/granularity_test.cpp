// Moving through the focused widget's text by character and by word.
#include <gtest/gtest.h>

#include <syslogcap.h>

#include <algorithm>
#include <clocale>
#include <functional>

#include "sr_test_host.h"
#include "srgranularity.h"
#include "srhost.h"
#include "srreadout.h"
#include "srspeech.h"
#include "srwindows.h"

namespace {

bool granularityLogHas(const std::string& part) {
    auto texts = syslogcap::texts();
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Brings the level to 0 (character) or 1 (word); the level persists across tests.
void useLevel(int wanted) {
    int level = -1;
    initGranularityLevels();
    persistGranularityLevel();
    getIntConfigOption("granularityLevel", &level);
    if (level != wanted) increaseGranularity();
}

class SrGranularity : public srtest::ParsersReady {
  protected:
    void SetUp() override {
        ParsersReady::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        srtest::addAccessible(
            srtest::makeWidget("l", R"({"aria-role":"label","aria-label":"Open book"})"));
        invalidateGranularityContext();
    }
    void TearDown() override {
        invalidateGranularityContext();
        ParsersReady::TearDown();
    }
    // The text of the speech request each call makes.
    static std::vector<std::string> spoken(const std::function<void()>& act, size_t expected) {
        srtest::EventRecorder speech(srtest::kHostService, "playSnippet");
        act();
        return speech.spokenTexts(expected);
    }
};

TEST_F(SrGranularity, WordsAndCharactersOfTheFocusedWidget) {
    useLevel(1);
    ASSERT_EQ(initGranularityLevels(), 1);
    EXPECT_EQ(gotoPreviousGranularityItem(), 0);
    EXPECT_EQ(spoken([] { gotoNextGranularityItem(); }, 1), std::vector<std::string>{"Open"});
    EXPECT_EQ(spoken([] { gotoNextGranularityItem(); }, 1), std::vector<std::string>{"book"});
    EXPECT_EQ(isNextGranularityItemExist(), 0);
    EXPECT_EQ(moveNextElement(), 0);  // the tail marker
    EXPECT_EQ(spoken([] { decreaseGranularity(); }, 0).size(),
              0u);  // no level message in catalogue
    int level = -1;
    getIntConfigOption("granularityLevel", &level);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(spoken([] { gotoNextGranularityItem(); }, 1),
              std::vector<std::string>{"<say-as interpret-as=\"characters\">O</say-as>"});
}

TEST_F(SrGranularity, WordSeparatorsRunTogether) {
    srtest::resetController();
    srtest::addAccessible(srtest::makeWidget("l", R"({"aria-role":"label","aria-label":"a,,b"})"));
    increaseGranularity();  // the level persists across tests: bring it to word
    int level = -1;
    getIntConfigOption("granularityLevel", &level);
    if (level != 1) increaseGranularity();
    EXPECT_EQ(spoken(
                  [] {
                      gotoNextGranularityItem();
                      gotoNextGranularityItem();
                  },
                  2),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(isNextGranularityItemExist(), 0);
    resetItemIteratorToTail();
    EXPECT_EQ(isPrevGranularityItemExist(), 1);
    EXPECT_EQ(createWordIteratorHead(nullptr), 0);  // discards the iterator
    EXPECT_EQ(moveNextElement(), 0);
}

TEST_F(SrGranularity, PasswordCharactersAreSpokenButNeverLogged) {
    srtest::resetController();
    AccessibleWidget* field =
        srtest::makeWidget("pw", R"({"aria-role":"password","aria-label":"q"})");
    srtest::addAccessible(field);
    useLevel(0);
    invalidateGranularityContext();
    syslogcap::clear();
    EXPECT_EQ(spoken([] { gotoNextGranularityItem(); }, 1),
              std::vector<std::string>{"<say-as interpret-as=\"characters\">q</say-as>"});
    EXPECT_FALSE(granularityLogHas("interpret-as"));
    EXPECT_TRUE(granularityLogHas("(redacted)"));
}

// In an open book the words of the whole page are items, and the first move reads the focused
// word (the one after it with reading direction 1).
TEST_F(SrGranularity, ReadingLayoutStartsAtTheFocusedWord) {
    struct Case {
        int level;
        int direction;
        int focus;
        std::vector<std::string> next;  // what the first moves read
    } cases[] = {
        {1, 0, 1, {"me", "Ishmael"}},
        {1, 1, 1, {"Ishmael"}},
        {1, 0, 0, {"Call", "me"}},
        {0, 0, 1, {"m", "e"}},
    };
    for (const Case& c : cases) {
        srtest::resetController();
        ZELMWindowList& list = srtest::windows();
        list.windows = static_cast<ZELMWindow**>(calloc(1, sizeof(ZELMWindow*)));
        list.windows[list.count++] =
            srtest::makeWindow("L:A_N:r_ID:com.vexo33.booklet.reader", "A", 1, 0, 0, 600, 800);
        ScreenReaderEvent resume{};
        resume.kind = SR_EVENT_RESUMED;
        updateWindowLayout(&resume);
        ASSERT_EQ(isReaderLayout(), 1);
        int x = 0;
        for (const char* word : {"Call", "me", "Ishmael"}) {
            std::string a11y =
                std::string(R"({"aria-role":"ebook-word","aria-label":")") + word + "\"}";
            srtest::addAccessible(srtest::makeWidget(word, a11y.c_str(), x, 0));
            x += 100;
        }
        getScreenReaderInfo()->focusIndex = c.focus;
        useLevel(c.level);
        setReadingDirection(c.direction);
        invalidateGranularityContext();
        std::vector<std::string> texts;
        for (size_t i = 0; i < c.next.size(); ++i)
            for (const std::string& t : spoken([] { gotoNextGranularityItem(); }, 1))
                texts.push_back(t);
        std::vector<std::string> expected;
        for (const std::string& t : c.next)
            expected.push_back(
                c.level == 0 ? "<say-as interpret-as=\"characters\">" + t + "</say-as>" : t);
        EXPECT_EQ(texts, expected) << c.level << c.direction << c.focus;
        setReadingDirection(0);
        invalidateGranularityContext();
    }
    srtest::resetController();
    ScreenReaderEvent resume{};
    resume.kind = SR_EVENT_RESUMED;
    updateWindowLayout(&resume);  // no windows: no longer the reading layout
    EXPECT_EQ(isReaderLayout(), 0);
}

}  // namespace
