// The execution state model and the state document: estimates, truncation, reading back.
#include <gtest/gtest.h>

#include <limits>

#include "StateTestSupport.h"
#include "syslogcap.h"
#include "webapputil/HostSymbols.h"

namespace webappstate_test {
namespace {

// The length matters: these 36 bytes are part of the size estimate checked below.
const char* const kStateId = "0123456789ABCDEF0123456789ABCDEF0123";  // 36 bytes

// Two items, the first one current. Changing any text here shifts the estimates that the size
// limit test has written out as numbers.
std::shared_ptr<TirroExecutionContextState> workedState() {
    auto state = std::make_shared<TirroExecutionContextState>("app", kStateId);
    state->pushBackCurrentItem(HistoryItem(5, 7, std::string("file:///x"), "hi", "abc"));
    state->pushBackItem(HistoryItem(6, 7, std::string("file:///y"), "", "def"));
    return state;
}

// The target has ids of its own, "mine" and "own", so a test can tell whether reading a document
// replaces them. The name "doc.xml" is what the reader's error messages quote.
std::shared_ptr<TirroExecutionContextState> readBack(const std::string& text) {
    auto target = std::make_shared<TirroExecutionContextState>("mine", "own");
    LibXmlExecutionContextStateParser codec;
    codec.unmarshal(streamOf(text), "doc.xml", target);
    return target;
}

TEST(HistoryItem, ConstructorsAndEquality) {
    HistoryItem none;
    EXPECT_EQ(HistoryItem::badId, none.id);
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), HistoryItem::badId);
    EXPECT_FALSE(none.state.hasValue());
    // The cast picks the constructor that takes a C string. A null title is taken as empty,
    // whereas a null uri, tried next, throws.
    HistoryItem untitled(1, 2, "u", static_cast<const char*>(nullptr));
    EXPECT_EQ("", untitled.title);
    try {
        HistoryItem(1, 2, static_cast<const char*>(nullptr), "t");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("uri argument was NULL", e.what());
    }
    HistoryItem withState(1, 2, std::string("a"), "b", "s");
    // The two are equal although uri, title and state all differ, so equality cannot be used to
    // check that the contents match.
    EXPECT_EQ(withState, HistoryItem(1, 2, std::string("other"), "x"));
    HistoryItem copy = untitled;
    copy = withState;
    EXPECT_EQ("s", copy.state.get());
    // Assigning from an item without a state must also clear the state that the copy took over
    // just before.
    copy = untitled;
    EXPECT_FALSE(copy.state.hasValue());
}

TEST(ExecutionState, PushClearAndNullIds) {
    TirroExecutionContextState state("a", "s");
    EXPECT_EQ(HistoryItem::badId, state.getHistoryCurrentItemId());
    state.pushBackItem(HistoryItem(3, 1, std::string("u"), ""));
    // The same id is pushed twice on purpose: both items stay, since the list does not merge
    // duplicates.
    state.pushBackCurrentItem(HistoryItem(3, 2, std::string("v"), ""));
    EXPECT_EQ(2u, state.getHistoryItems().size());
    state.clear();
    EXPECT_TRUE(state.getHistoryItems().empty());
    // Clearing drops the items but not the current id, which still names an item that is no longer
    // in the list.
    EXPECT_EQ(3, state.getHistoryCurrentItemId());
    EXPECT_THROW(TirroExecutionContextState(nullptr, "s"), std::invalid_argument);
    try {
        TirroExecutionContextState("a", nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("stateId was NULL!", e.what());
    }
}

// The worked estimate: 3 + 256 + 36 = 295 to start, the first item adds 114 (409).
TEST(StateDocument, SizeLimitKeepsTheItemThatCrossesIt) {
    struct Case {
        unsigned limit;
        size_t items;
        bool truncated;
    };
    // With 1409 both items fit. With 409 the first brings the sum to exactly the limit, which is
    // not yet over it, so the second is still written and crosses it. With 408 the first item
    // crosses the limit, is kept, and is the last. With 295 the starting sum has used up the limit
    // and no item is written.
    const Case cases[] = {{409 + 1000, 2, false}, {409, 2, true}, {408, 1, true}, {295, 0, true}};
    LibXmlExecutionContextStateParser codec;
    auto state = workedState();
    for (const Case& c : cases) {
        bool truncated = false;
        auto stream = codec.marshal(*state, c.limit, &truncated);
        // Items are counted by reading the document back, which also proves that a truncated
        // document is still well formed.
        auto back = readBack(readAll(*stream));
        EXPECT_EQ(c.items, back->getHistoryItems().size()) << c.limit;
        EXPECT_EQ(c.truncated, truncated) << c.limit;
    }
    // With the first item alone, 409 is exactly enough.
    TirroExecutionContextState one("app", kStateId);
    one.pushBackCurrentItem(state->getHistoryItems()[0]);
    // Starts as true so that the check fails unless marshal itself sets it to false.
    bool truncated = true;
    codec.marshal(one, 409, &truncated);
    EXPECT_FALSE(truncated);
}

TEST(StateDocument, RoundTripKeepsTextsOrderAndCurrentItem) {
    auto state = std::make_shared<TirroExecutionContextState>("app", "s1");
    // The smallest 64-bit number has to be written as a subtraction because its positive part does
    // not fit the type. It equals badId, yet it must survive as the id of an item that is not
    // current.
    state->pushBackItem(HistoryItem(-9223372036854775807LL - 1, 1, std::string("file:///a"), ""));
    state->pushBackItem(HistoryItem(2, 1, std::string("file:///b?x=1&y=2"), "T\"<"));
    state->pushBackCurrentItem(HistoryItem(3, 2, std::string("file:///c"), "c", "<&>\nline"));
    std::string text = readAll(*state->serialize());
    EXPECT_NE(std::string::npos, text.find("id=\"-9223372036854775808\""));
    // An item without a state must get no empty element, so that no state and an empty state stay
    // different.
    EXPECT_EQ(std::string::npos, text.find("<state/>"));
    auto back = readBack(text);
    EXPECT_STREQ("mine", back->getAppId());
    ASSERT_EQ(3u, back->getHistoryItems().size());
    EXPECT_EQ(3, back->getHistoryCurrentItemId());
    EXPECT_EQ("T\"<", back->getHistoryItems()[1].title);
    EXPECT_FALSE(back->getHistoryItems()[0].state.hasValue());
    EXPECT_EQ("<&>\nline", back->getHistoryItems()[2].state.get());

    // Without a current item the current id is still badId, and serialize refuses to write such a
    // document.
    TirroExecutionContextState noCurrent("app", "s2");
    try {
        noCurrent.serialize();
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(
            "Bad identifier passed into serializeExecutionContextState for the current item.",
            e.what());
    }
}

TEST(StateDocument, ReaderRules) {
    g_vexo33_log_mask = 0x1000000u;
    syslogcap::clear();
    // Three elements carry a currentItemId, and the one on the history element counts: 0x10 is
    // read as hexadecimal, giving 16. The unreadable id "zz" does not lose its item, which is kept
    // with badId.
    auto back = readBack(
        "<qwaSession currentItemId='1'><history currentItemId='0x10'>"
        "<historyItem id='1' pageId='1' uri='a' currentItemId='1'/>"
        "<historyItem id='16' pageId='1' uri='b'/><historyItem id='zz' pageId='1' uri='c'/>"
        "</history></qwaSession>");
    g_vexo33_log_mask = 0;
    ASSERT_EQ(3u, back->getHistoryItems().size());
    EXPECT_EQ(16, back->getHistoryCurrentItemId());
    EXPECT_EQ(HistoryItem::badId, back->getHistoryItems()[2].id);
    EXPECT_EQ(2u, syslogcap::texts().size());
}

TEST(StateDocument, ReadFailures) {
    // A null message means that either outcome is accepted: the reader may throw any runtime error
    // or return a state, as long as no file content shows up in it.
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "Failed to read state document doc.xml"},
        {"<qwaSession><history currentItemId='1'>", "Document was not well formed : uri=doc.xml"},
        // Entities are not expanded: an undeclared reference makes the document unusable.
        {"<!DOCTYPE q [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><qwaSession><history>"
         "<historyItem id='1' pageId='1' uri='a'><state>&e;</state></historyItem></history>"
         "</qwaSession>",
         nullptr},
    };
    for (const Case& c : cases) {
        try {
            auto back = readBack(c.text);
            // Reached only when reading did not throw, so a case that expects a message fails
            // here.
            ASSERT_EQ(nullptr, c.message) << c.text;
            for (const HistoryItem& item : back->getHistoryItems()) {
                if (item.state.hasValue()) {
                    // "root:" stands for the start of a typical password file, the content the
                    // entity points at.
                    EXPECT_EQ(std::string::npos, item.state.get().find("root:"));
                }
            }
        } catch (const std::runtime_error& e) {
            if (c.message != nullptr) {
                EXPECT_STREQ(c.message, e.what());
            }
        }
    }
}

}  // namespace
}  // namespace webappstate_test
