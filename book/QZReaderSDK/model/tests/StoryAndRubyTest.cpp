// Story lines and ruby contents: copies, the dependencies of structures kept inside their
// fragment, and the editing of ruby elements by their ruby ids.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "FakeBook.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "storage/BookFactory.h"
#include "qzsdk/PropertyList.h"

namespace {

using namespace qzsdk;
using modeltest::FakeBook;

// Builds story lines and ruby contents in memory on a `FakeBook` and checks what they report about
// their children. The helpers make structures that carry just a style reference or just a ruby id,
// and `entries` turns dependency lists into comparable sets. Copies are checked for what they
// share with the original and what is their own. Each test runs between `BookFactory::initialize`
// and `terminate`.
class StoryAndRubyTest : public ::testing::Test {
  protected:
    void SetUp() override { BookFactory::initialize(); }
    void TearDown() override { BookFactory::terminate(); }

    std::shared_ptr<Structure> styled(char const* id, char const* style) {
        auto s = std::make_shared<Structure>(&book, book.symbol(id));
        s->setProperty(qzSymbol("style"), PropertyValue::fromBookSymbol(book.symbol(style)));
        return s;
    }
    std::shared_ptr<Structure> ruby(unsigned rubyId) {
        auto s = std::make_shared<Structure>(&book, 0);
        s->setProperty(qzSymbol("ruby_id"), PropertyValue::fromUnsignedInt(rubyId));
        return s;
    }
    // A multiset ignores the order of the list but keeps duplicates, so an object reported twice
    // would make a comparison fail.
    std::multiset<std::pair<SymbolID, SymbolID>> entries(VZTObjectInfoList const& list) {
        std::multiset<std::pair<SymbolID, SymbolID>> out;
        for (auto const& info : list) out.emplace(info->getType(), info->getId());
        return out;
    }
    FakeBook book;
};

TEST_F(StoryAndRubyTest, InlineStoryLinesNameEachOutsideObjectOnce) {
    using Entries = std::multiset<std::pair<SymbolID, SymbolID>>;
    for (bool inlineStructures : {true, false}) {
        StoryLine story(&book, book.symbol("flow"), inlineStructures);
        auto first = styled("s1", "body");
        auto second = styled("s2", "body");
        // s3 sits one level deeper, so its style "quote" is reported only if the search goes below
        // the direct children.
        second->appendChild(styled("s3", "quote"));
        story.getStructure()->appendChild(first);
        story.getStructure()->appendChild(second);
        VZTObjectInfoList out;
        ASSERT_EQ(story.getDependencies(out), 0);
        // The story line's own `story_name` names it among the story lines.
        std::pair<SymbolID, SymbolID> self{qzSymbol("storyline"), book.symbol("flow")};
        if (inlineStructures) {
            // "body" is used by both s1 and s2 and still appears once; s1, s2 and s3 are not
            // listed because they are kept inside the story line.
            EXPECT_EQ(entries(out), (Entries{self,
                                             {qzSymbol("style"), book.symbol("body")},
                                             {qzSymbol("style"), book.symbol("quote")}}));
            VZTObjectInfoList direct;
            ASSERT_EQ(story.collectInlineDependencies(direct), 0);
            EXPECT_EQ(entries(direct), entries(out));
        } else {
            // Structures kept outside are named themselves, and their styles are left to them. s3
            // is absent because it is a child of s2, not of the story line.
            EXPECT_EQ(entries(out), (Entries{self,
                                             {qzSymbol("structure"), book.symbol("s1")},
                                             {qzSymbol("structure"), book.symbol("s2")}}));
        }
        // Asking about a single structure gives the same three entries in both modes.
        VZTObjectInfoSet set;
        ASSERT_EQ(story.collectStructureDependencies(second, set), 0);
        EXPECT_EQ(set.size(), 3u);  // body, quote and the child s3
    }
}

TEST_F(StoryAndRubyTest, CopiesShareTheIdButNotTheProperties) {
    StoryLine story(&book, book.symbol("flow"), true);
    story.appendChild(styled("kept", "x"));
    auto copy = story.duplicate();
    EXPECT_EQ(copy->getStoryName(), book.symbol("flow"));
    EXPECT_TRUE(copy->structuresInline());
    std::vector<std::shared_ptr<IStructure>> children;
    copy->getChildren(children);
    EXPECT_EQ(children.size(), 1u);
    // The value 3 is arbitrary; what counts is that setting a style on the copy leaves the
    // original's unset.
    copy->setProperty(qzSymbol("style"), PropertyValue::fromBookSymbol(3));
    PropertyValue value;
    story.getProperty(qzSymbol("style"), value);
    EXPECT_TRUE(value.isUnset());
    EXPECT_NE(copy->getStructure(), story.getStructure());
    std::shared_ptr<IVZTId> a, b;
    story.getVZTId(a);
    copy->getVZTId(b);
    // Compares the pointers, so both story lines hold the very same id object.
    EXPECT_EQ(a, b);

    RubyContent content(&book, book.symbol("rb"), true);
    content.getStructure()->appendChild(ruby(4));
    auto rubyCopy = content.duplicate();
    EXPECT_EQ(rubyCopy->getRubyName(), book.symbol("rb"));
    // Both contents return the same element: the copy has its own list of children, but the
    // children in it are shared.
    EXPECT_EQ(rubyCopy->getRubyElement(4), content.getRubyElement(4));
    EXPECT_EQ(rubyCopy->removeRubyElement(4), 0);
    EXPECT_EQ(content.countRubyElements(), 1u);  // the copy's structure is its own
}

TEST_F(StoryAndRubyTest, RubyElementsAreFoundAndRemovedByTheirIds) {
    RubyContent content(&book, book.symbol("rb"), true);
    EXPECT_EQ(content.getNextFreeRubyID(), 1u);
    // Removing from an empty content gives 13, the same code as for an id already removed.
    EXPECT_EQ(content.removeRubyElement(1), 13);
    auto five = ruby(5), seven = ruby(7), nine = ruby(9);
    for (auto const& s : {five, seven, nine}) content.getStructure()->appendChild(s);

    EXPECT_EQ(content.getRubyElement(7), seven);  // indexes 5 and 7
    EXPECT_EQ(content.getRubyElement(5), five);
    // The next free id is one above the highest, 9 + 1. The gaps at 6 and 8 are not filled.
    EXPECT_EQ(content.getNextFreeRubyID(), 10u);
    EXPECT_EQ(content.removeRubyElement(7), 0);
    EXPECT_EQ(content.countRubyElements(), 2u);
    EXPECT_EQ(content.getRubyElement(9), nine);
    EXPECT_EQ(content.getRubyElement(7), nullptr);
    EXPECT_EQ(content.removeRubyElement(7), 13);

    // Removing a child not indexed yet keeps the index in step with the children.
    RubyContent fresh(&book, book.symbol("rb2"), true);
    // No element has been looked up in `fresh` yet when the first removal happens.
    for (unsigned id : {2u, 3u, 8u}) fresh.getStructure()->appendChild(ruby(id));
    EXPECT_EQ(fresh.removeRubyElement(3), 0);
    // With 3 gone the children are 2 and 8, so the element with id 8 must now be found at position
    // 1.
    EXPECT_EQ(fresh.getRubyElement(8), fresh.getStructure()->getChildList()[1]);
    EXPECT_EQ(fresh.getNextFreeRubyID(), 9u);
    EXPECT_EQ(fresh.removeRubyElement(2), 0);
    EXPECT_EQ(fresh.getNextFreeRubyID(), 9u);
    EXPECT_EQ(fresh.removeRubyElement(8), 0);
    // Once the last element is gone nothing holds the number up, and counting starts at 1 again.
    EXPECT_EQ(fresh.getNextFreeRubyID(), 1u);
}

}  // namespace
