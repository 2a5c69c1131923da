// The book content over a text storage: objects built by their creators, the caches of
// each kind, and objects that refer to themselves.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "TextBook.h"
#include "model/AuxiliaryData.h"
#include "model/BookContent.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/BookFactory.h"

namespace {

using namespace qzsdk;

// Checks which objects the book content shares, how long it keeps them and when it lets them go.
// Stories are followed through weak pointers, so a test must drop its own shared pointers before
// expiry says anything about the content. The order of the reads matters, because the limits are
// eight recent stories and three ruby contents. The stories m1 to m12 exist mainly to push others
// out.
std::string const kBookContentBook =
    "storyline::{story_name: main, content_list: [\"text\", {content: \"child\"}, s7]}\n"
    "storyline::{story_name: m1, content_list: [\"1\"]}\n"
    "storyline::{story_name: m2, content_list: [\"2\"]}\n"
    "storyline::{story_name: m3, content_list: [\"3\"]}\n"
    "storyline::{story_name: m4, content_list: [\"4\"]}\n"
    "storyline::{story_name: m5, content_list: [\"5\"]}\n"
    "storyline::{story_name: m6, content_list: [\"6\"]}\n"
    "storyline::{story_name: m7, content_list: [\"7\"]}\n"
    "storyline::{story_name: m8, content_list: [\"8\"]}\n"
    "storyline::{story_name: m9, content_list: [\"9\"]}\n"
    "storyline::{story_name: m10, content_list: [\"10\"]}\n"
    "storyline::{story_name: m11, content_list: [\"11\"]}\n"
    "storyline::{story_name: m12, content_list: [\"12\"]}\n"
    "structure::{vzt_id: s7, content: \"seven\"}\n"
    "structure::{vzt_id: loop, content_list: [loop]}\n"
    "ruby_content::{ruby_name: rA, content_list: [{ruby_id: 1, content: \"a\"}]}\n"
    "ruby_content::{ruby_name: rB, content_list: [{ruby_id: 1, content: \"b\"}]}\n"
    "ruby_content::{ruby_name: rC, content_list: [{ruby_id: 1, content: \"c\"}]}\n"
    "ruby_content::{ruby_name: rD, content_list: [{ruby_id: 1, content: \"d\"}]}\n"
    "auxiliary_data::{vzt_id: 'main-ad', metadata: [{key: \"k\", value: 7}]}\n";

class BookContentTest : public modeltest::LoadedTextBookTest {
  protected:
    BookContentTest() : LoadedTextBookTest(kBookContentBook) {}
};

TEST_F(BookContentTest, StoryLinesAreSharedAndTheLatestKept) {
    std::shared_ptr<IStoryLine> first, second, fresh;
    ASSERT_EQ(content_->getStoryLine(first, id("main")), 0);
    EXPECT_EQ(first->getStoryName(), id("main"));
    // The content_list has three entries, but the child list holds two.
    EXPECT_EQ(first->getStructure()->getChildList().size(), 2u);
    ASSERT_EQ(content_->getStoryLine(second, id("main")), 0);
    EXPECT_EQ(first, second);
    ASSERT_EQ(content_->getStoryLine(fresh, id("main"), true), 0);
    EXPECT_NE(fresh, first);
    // A weak pointer does not keep the story alive. Once first and second are reset, only the
    // content can be holding it.
    std::weak_ptr<IStoryLine> old = first;
    first.reset();
    second.reset();
    // Let go by its readers, the story stays read for the next one to ask.
    ASSERT_EQ(content_->getStoryLine(first, id("main")), 0);
    EXPECT_EQ(first, old.lock());
    first.reset();
    // Once eight other stories were read after it, it goes.
    for (char const* other : {"m1", "m2", "m3", "m4", "m5", "m6", "m7"}) {
        std::shared_ptr<IStoryLine> story;
        ASSERT_EQ(content_->getStoryLine(story, id(other)), 0) << other;
    }
    EXPECT_FALSE(old.expired());
    std::shared_ptr<IStoryLine> eighth;
    ASSERT_EQ(content_->getStoryLine(eighth, id("m8")), 0);
    EXPECT_TRUE(old.expired());
    ASSERT_EQ(content_->getStoryLine(first, id("main")), 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(content_->getStoryLine(first, id("absent")), 13);
    // Id 0 is refused with 2, apart from the 13 for an id without a story.
    EXPECT_EQ(content_->getStoryLine(first, 0), 2);
}

// A story pushed out by a foreign thread is not destroyed there at once but waits for the thread
// that read it, up to four per waiting thread.
TEST_F(BookContentTest, AStoryPushedOutByAnotherThreadIsLetGoByTheThreadThatReadIt) {
    std::vector<std::weak_ptr<IStoryLine>> ours;
    for (char const* name : {"main", "m1", "m2", "m3", "m4"}) {
        std::shared_ptr<IStoryLine> story;
        ASSERT_EQ(content_->getStoryLine(story, id(name)), 0) << name;
        // The shared pointer ends with each pass of the loop, so from then on the story lives only
        // as long as the content keeps it.
        ours.push_back(story);
    }
    // Eight stories read on another thread push all five of ours out of the recent ones.
    std::thread([&] {
        // These eight take all the recent places, m12 being the latest. The thread is joined
        // before the checks, so the outcome does not depend on timing.
        for (char const* other : {"m5", "m6", "m7", "m8", "m9", "m10", "m11", "m12"}) {
            std::shared_ptr<IStoryLine> story;
            EXPECT_EQ(content_->getStoryLine(story, id(other)), 0) << other;
        }
    }).join();
    // Four wait for this thread; past that, the oldest was let go by the other thread.
    EXPECT_TRUE(ours[0].expired());
    // Index 0 is main, the oldest of the five and the one already gone; m1 to m4 are the four that
    // wait.
    for (size_t i = 1; i < ours.size(); ++i) EXPECT_FALSE(ours[i].expired()) << i;
    // The next story this thread asks for, even one kept already, lets them go here.
    std::shared_ptr<IStoryLine> kept;
    // Story m12 is still among the recent ones, so this request pushes nothing out, and the
    // expiries below come from the request itself.
    ASSERT_EQ(content_->getStoryLine(kept, id("m12")), 0);
    for (size_t i = 1; i < ours.size(); ++i) EXPECT_TRUE(ours[i].expired()) << i;
    // What waits is still found under its id until it is let go.
    std::shared_ptr<IStoryLine> again;
    ASSERT_EQ(content_->getStoryLine(again, id("m5")), 0);
    EXPECT_EQ(again->getStoryName(), id("m5"));
}

// The fragment loop lists its own id in its content_list, so building it would never end. The
// content reports 4 and leaves the out pointer null.
TEST_F(BookContentTest, StructuresAndSelfReference) {
    std::shared_ptr<IStructure> structure;
    ASSERT_EQ(content_->getStructure(structure, id("s7")), 0);
    ASSERT_EQ(structure->getContentElements().size(), 1u);
    std::shared_ptr<IStructure> loop;
    EXPECT_EQ(content_->getStructure(loop, id("loop")), 4);  // a structure that contains itself
    EXPECT_EQ(loop, nullptr);
    EXPECT_EQ(content_->getStructure(loop, id("nowhere")), 13);
}

// With three places, reading rD drops rA. Reading rA again then drops rB and leaves rC, rD and rA,
// which is why rC still comes from the cache.
TEST_F(BookContentTest, RubyContentsKeepTheThreeLatest) {
    // The check is an EXPECT because a googletest ASSERT returns without a value and cannot stand
    // in a lambda that returns one.
    auto get = [&](char const* name, bool& fromCache) {
        std::shared_ptr<IRubyContent> ruby;
        EXPECT_EQ(content_->getRubyContent(ruby, id(name), &fromCache), 0) << name;
        return ruby;
    };
    // Starts as true so that the false expected after the first read must have been written by the
    // call.
    bool fromCache = true;
    auto a = get("rA", fromCache);
    EXPECT_FALSE(fromCache);
    get("rB", fromCache);
    get("rC", fromCache);
    get("rD", fromCache);  // A is dropped
    auto again = get("rA", fromCache);
    EXPECT_FALSE(fromCache);
    // The first rA is still held by a, so a different pointer proves a new object was built;
    // holding one does not keep it in the cache.
    EXPECT_NE(again, a);
    get("rC", fromCache);
    EXPECT_TRUE(fromCache);
    std::shared_ptr<IRubyContent> uncached;
    // The last argument bypasses the cache: rC was found there a moment ago, yet it is reported as
    // not cached.
    ASSERT_EQ(content_->getRubyContent(uncached, id("rC"), &fromCache, true), 0);
    EXPECT_FALSE(fromCache);
}

// The story main names no auxiliary data; the fragment is found because its id is the story's id
// followed by "-ad".
TEST_F(BookContentTest, AuxiliaryDataOfAnObject) {
    std::shared_ptr<IAuxiliaryData> data;
    ASSERT_EQ(content_->getAuxiliaryDataFor(id("main"), data), 0);
    PropertyValue value;
    ASSERT_EQ(data->getValue("k", value), 0);
    EXPECT_EQ(value.asInt(), 7);
    // The fragment has no field naming its owner, yet the object reports main, the id it was
    // requested for.
    EXPECT_EQ(static_cast<AuxiliaryData&>(*data).getOwnerId(), id("main"));

    std::shared_ptr<IAuxiliaryData> made;
    // The plain getter gives 13 and creates nothing for s7, which has no such fragment; the next
    // call makes one under the derived id s7-ad.
    EXPECT_EQ(content_->getAuxiliaryDataFor(id("s7"), made), 13);
    ASSERT_EQ(content_->getOrCreateAuxiliaryDataFor(id("s7"), made), 0);
    std::shared_ptr<IVZTId> madeId;
    made->getVZTId(madeId);
    std::string text;
    madeId->toString(text);
    EXPECT_EQ(text, "s7-ad");
}

}  // namespace
