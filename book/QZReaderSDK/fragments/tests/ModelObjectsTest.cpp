// The model objects that the fragment readers build: the rules they apply themselves.
#include <gtest/gtest.h>

#include "TestBook.h"
#include "model/Anchor.h"
#include "model/AuxiliaryData.h"
#include "model/RubyContent.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qzsdk/PropertyList.h"

namespace {

using fragtest::TestBook;
using qzsdk::ParagraphElement;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using qzsdk::Structure;

// Any value other than kText and kTextBlock falls through to an embedded element, so a mistyped
// kind shows up as a wrong count and not as an error. The text element has an empty buffer, and
// the text block element points at entry 0 of a block this test never stores.
std::shared_ptr<ParagraphElement> element(TestBook& book, int kind) {
    switch (kind) {
        case ParagraphElement::kText:
            return std::make_shared<qzsdk::TextElement>(qzds::SharedUnicodeBuf());
        case ParagraphElement::kTextBlock:
            return std::make_shared<qzsdk::TextBlockElement>(&book, std::make_pair(1u, 0u));
        default:
            return std::make_shared<qzsdk::EmbeddedElement>(std::make_shared<Structure>(&book, 0));
    }
}

struct AppendCase {
    char const* name;
    qzsdk::SymbolID type;  // 0: none
    std::vector<int> kinds;
    // Number of content elements left after the appends, not the number of appends made.
    std::size_t kept;
};

class AppendContentElement : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendContentElement, KeepsEmbeddedStructuresOnlyAfterText) {
    AppendCase c = GetParam();
    TestBook book;
    auto s = std::make_shared<Structure>(&book, 0);
    // The type has to be in place before the first append, because appendContentElement judges
    // each element as it arrives. Type 0 leaves the structure as constructed.
    if (c.type != 0) s->setProperty(qzSymbol("type"), PropertyValue::fromSymbol(c.type));
    for (int kind : c.kinds) s->appendContentElement(element(book, kind));
    EXPECT_EQ(s->getContentElements().size(), c.kept) << c.name;
}

// The kinds are plain numbers that follow the case names: 0 is text, 1 a text block, 2 embedded.
// In {2, 0, 2} without a type the leading embedded element is dropped, the text is kept, and the
// embedded element after it is kept, which gives 2. With type text the same leading element stays.
INSTANTIATE_TEST_SUITE_P(
    Structures, AppendContentElement,
    ::testing::Values(AppendCase{"embedded first in a container", 0, {2, 0, 2}, 2},
                      AppendCase{"embedded first in text", qzSymbol("text"), {2, 2}, 2},
                      AppendCase{"text then embedded", 0, {0, 2, 2}, 3},
                      AppendCase{"text blocks", qzSymbol("image"), {1, 1}, 2}));

TEST(Structures, TypeIdAndChildren) {
    TestBook book;
    auto s = std::make_shared<Structure>(&book, book.symbol("s9"));
    EXPECT_EQ(s->getType(), qzSymbol("container"));
    EXPECT_EQ(s->getRawPropertyList()->getProperty(qzSymbol("vzt_id")).getPayload(),
              book.symbol("s9"));
    auto a = std::make_shared<Structure>(&book, 0);
    auto b = std::make_shared<Structure>(&book, 0);
    s->appendChild(a);
    s->insertChild(b, 0);
    // An index beyond the end still adds the child, and a child may occur twice. The list is now
    // b, a, a, so removeChild(3) is refused with 1 and removeChild(2) takes the last entry.
    s->insertChild(a, 99);
    EXPECT_EQ(s->getChildList()[0], b);
    EXPECT_EQ(s->removeChild(3), 1);
    EXPECT_EQ(s->removeChild(2), 0);
    EXPECT_TRUE(s->hasOnlyChildren());
    EXPECT_TRUE(s->getEvents()->empty());
    // Events added through the mutable accessor must show up in getEvents, which gave an empty
    // list, not a null one, before this.
    s->getMutableEvents()->push_back(qzsdk::EventsData(&book));
    EXPECT_EQ(s->getEvents()->size(), 1u);
}

TEST(Structures, DescendantsOfATreeThatIsNotOne) {
    TestBook book;
    auto a = std::make_shared<Structure>(&book, 0);
    auto b = std::make_shared<Structure>(&book, 0);
    a->appendChild(b);
    b->appendChild(a);  // built by a client, not by a reader
    std::vector<std::shared_ptr<qzsdk::IStructure>> all;
    // With a below b and b below a, the walk has no natural end, so the call must report an error
    // instead of recursing forever.
    EXPECT_NE(a->collectDescendants(all), 0);
    // Cuts the ring before the test ends. If child lists own their children, a and b would
    // otherwise keep each other alive.
    b->removeAllChildren();
}

TEST(StoryLines, NameAndStructure) {
    TestBook book;
    auto story = std::make_shared<qzsdk::StoryLine>(&book, book.symbol("main"), true);
    EXPECT_EQ(story->getStoryName(), book.symbol("main"));
    EXPECT_EQ(story->getStructure()->getType(), qzSymbol("storyline"));
    PropertyValue name;
    story->getProperty(qzSymbol("story_name"), name);
    EXPECT_EQ(name.getPayload(), book.symbol("main"));
    EXPECT_EQ(story->getObjectType(), qzSymbol("storyline"));
}

TEST(Anchors, NameSetsTheProperty) {
    TestBook book;
    // The property list starts empty, so the anchor_name found below can come only from the
    // constructor's name argument.
    qzsdk::Anchor anchor(book.symbol("a2"), std::make_shared<qzsdk::__PropertyList>(&book), &book);
    EXPECT_EQ(anchor.getAnchorName(), book.symbol("a2"));
    PropertyValue name;
    anchor.getProperty(qzSymbol("anchor_name"), name);
    EXPECT_EQ(name.getKind(), PropertyValue::kBookSymbol);
    qzsdk::Position position;
    // No position was ever given to this anchor, and asking for one yields error 10.
    EXPECT_EQ(anchor.getPosition(position), 10);
}

TEST(AuxiliaryData, UnsetRemoves) {
    TestBook book;
    qzsdk::AuxiliaryData data(&book, 0);
    EXPECT_EQ(data.setValue("k", PropertyValue::One), 0);
    PropertyValue v;
    EXPECT_EQ(data.getValue("k", v), 0);
    // Storing Unset succeeds and acts as a removal: the next read returns 13, as for a key that
    // was never set.
    EXPECT_EQ(data.setValue("k", PropertyValue::Unset), 0);
    EXPECT_EQ(data.getValue("k", v), 13);
    EXPECT_EQ(data.getObjectType(), qzSymbol("auxiliary_data"));
}

}  // namespace

namespace {

TEST(TextBlockElements, TextFromTheBooksBlock) {
    TestBook book;
    book.addTextFragment(qzSymbol("content"), book.symbol("tb1"), "{name: tb1, t: [\"a\", \"bc\"]}");
    qzsdk::TextBlockElement second(&book, {book.symbol("tb1"), 1});
    EXPECT_EQ(second.buffer().byteLength(), 2u);
    // The block holds two strings, so index 1 is "bc" with 2 bytes and index 2 is one past the
    // end. Both that and an unknown block name give an empty buffer, not a failure.
    qzsdk::TextBlockElement past(&book, {book.symbol("tb1"), 2});
    EXPECT_EQ(past.buffer().byteLength(), 0u);
    qzsdk::TextBlockElement missing(&book, {book.symbol("nowhere"), 0});
    EXPECT_EQ(missing.buffer().byteLength(), 0u);
}

}  // namespace
