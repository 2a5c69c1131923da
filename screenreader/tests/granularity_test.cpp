// Moving through the focused widget's text by character and by word.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>

#include "sr_test_host.h"
#include "srgranularity.h"
#include "srhost.h"
#include "srreadout.h"
#include "srspeech.h"

namespace {

class SrGranularity : public srtest::ParsersReady {
  protected:
    void SetUp() override {
        ParsersReady::SetUp();
        if (IsSkipped()) return;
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
    setIntConfigOption("granularityLevel", 1);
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

}  // namespace
