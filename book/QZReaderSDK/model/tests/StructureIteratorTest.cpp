// Walks over nested structures and story lines read from a text book: forwards and
// backwards by element and by character, records of places restored, and the walk that
// passes over structures whose conditions fail.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "EveryTypeContext.h"
#include "TextBook.h"
#include "model/BookContent.h"
#include "model/ComponentImpl.h"
#include "model/FilteredStructureIterator.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qzds/SharedUnicodeBuf.h"
#include "qzsdk/PropertyList.h"

namespace {

using namespace qzsdk;
using IteratorPtr = std::shared_ptr<__StructureIterator>;

// Walks the story lines of this small book with structure iterators and compares each stop with an
// expected place. A walk runs either over structures, each with its paragraphs, or over the
// paragraphs of a text alone. `placeOf` condenses an iterator to id, paragraph text and offset, so
// forward and backward steps, duplicates and places restored from records can be compared
// directly. Given a condition context, a walk also passes over structures that are not to be
// shown. Expected offsets follow from text lengths here, with `\r` counted as the last character
// of its paragraph.
std::string const kStructureIteratorBook =
    "storyline::{story_name: main, content_list: ["
    "{id: 1, type: image},"
    "{id: 2, type: text, content: \"ab\\rcd\"},"
    "{id: 3, type: image},"
    "{id: 4, type: container, content_list: [{id: 5, type: text, content: \"xy\"},"
    " {id: 6, type: text, content: \"uvw\"}]},"
    "{id: 7, type: text, content: \"last\"}]}\n"
    "storyline::{story_name: prose, content: \"one\\rtwo\\rthree\"}\n"
    "storyline::{story_name: cond, content_list: ["
    "{id: 11, type: text, content: \"a\", include: (== 1 2)},"
    "{id: 12, type: text, content: \"b\"},"
    "{id: 13, type: text, content: \"c\", include: (== 1 2)},"
    "{id: 14, type: text, content: \"d\"},"
    "{id: 15, type: text, content: \"e\", exclude: (== 1 1)}]}\n"
    "storyline::{story_name: none, content_list: ["
    "{id: 31, type: text, content: \"a\", include: (== 1 2)},"
    "{id: 32, type: text, content: \"b\", exclude: (== 1 1)}]}\n"
    "component::{component_name: k1, set_parameters: {caption: {content_list: ["
    "{id: 21, type: text, content: \"cap\"}]}}, other: main}\n";

using modeltest::EveryTypeContext;

// Encodes one character at a time. `utf32to8` returns the end of the bytes it wrote, so just those
// are appended and the buffer needs no terminator.
std::string structureIteratorUtf8(qzds::SharedUnicodeBuf const& text) {
    std::string out;
    for (auto it = text.begin(); !it.end(); ++it) {
        unsigned char bytes[7];
        unsigned char* end = qzds::SharedUnicodeBuf::utf32to8(*it, bytes);
        out.append(reinterpret_cast<char*>(bytes), reinterpret_cast<char*>(end));
    }
    return out;
}

// The place of an iterator: structure id (0 in paragraph mode or at the end), current
// paragraph text and offset.
using Place = std::tuple<ElementID, std::string, int>;

// Looks without moving the iterator. "-" stands for no paragraph at all, which keeps an image
// apart from an empty text, and the -1 would show through if `getParagraph` left the offset alone.
Place placeOf(__StructureIterator& it) {
    auto structure = it.peekNextStructure();
    int offset = -1;
    auto paragraph = it.getParagraph(&offset);
    return {structure ? structure->getElementID() : 0,
            paragraph ? structureIteratorUtf8(paragraph->getText()) : std::string("-"), offset};
}

class StructureIteratorTest : public modeltest::LoadedTextBookTest {
  protected:
    StructureIteratorTest() : LoadedTextBookTest(kStructureIteratorBook) {}

    // A failed lookup is recorded together with the name, and the pointer is returned as it is.
    std::shared_ptr<IStoryLine> story(char const* name) {
        std::shared_ptr<IStoryLine> out;
        EXPECT_EQ(content_->getStoryLine(out, id(name)), 0) << name;
        return out;
    }
    // A walk without reading situation, so that nothing is filtered.
    IteratorPtr walk(char const* name) {
        // The story line is handed to its own iterator as the owner, so `hasOwningStoryLine` is
        // true for these walks. A walk started from a structure has no such owner.
        auto line = story(name);
        std::shared_ptr<ICondition::IConditionContext> none;
        auto it = line->getStructureIterator(line, none);
        EXPECT_FALSE(none);  // the text book has no default reading situation
        return it;
    }
};

TEST_F(StructureIteratorTest, CharactersRunThroughParagraphsAndStructures) {
    auto it = walk("main");
    ASSERT_TRUE(it);
    EXPECT_FALSE(it->hasOnlyTextContent());
    EXPECT_TRUE(it->hasOwningStoryLine());
    // Only the direct children count: 5 and 6 belong to container 4 and are not in this list.
    EXPECT_EQ(it->peekStructureList().size(), 5u);
    EXPECT_EQ(placeOf(*it), Place(1, "-", 0));
    EXPECT_FALSE(it->startingMidStream());
    it->advanceElement();
    EXPECT_EQ(placeOf(*it), Place(2, "ab\r", 0));
    it->advanceCharacters(1);
    EXPECT_TRUE(it->startingMidStream());
    it->advanceCharacters(2);  // the rest of "ab\r": the start of the next paragraph
    EXPECT_EQ(placeOf(*it), Place(2, "cd", 0));
    it->advanceCharacters(5);  // past the end: not carried into the next structure
    EXPECT_EQ(placeOf(*it), Place(3, "-", 0));
    // On a structure without text a move by characters passes it as a whole.
    it->advanceCharacters(1);
    EXPECT_EQ(placeOf(*it), Place(4, "-", 0));  // a container is not entered by itself
    it->advanceElement();
    EXPECT_EQ(placeOf(*it), Place(7, "last", 0));
    it->advanceCharacters(3);
    EXPECT_EQ(placeOf(*it), Place(7, "last", 3));
    // "last" has four characters, so one step from offset 3 reaches its end and, with no structure
    // following, the end of the walk.
    it->advanceCharacters(1);
    EXPECT_TRUE(it->atEnd());
    EXPECT_EQ(placeOf(*it), Place(0, "-", 0));
    it->advanceCharacters(1);  // nothing at the end
    it->advanceElement();
    EXPECT_TRUE(it->atEnd());
}

TEST_F(StructureIteratorTest, BackwardsByElementAndIntoPreviousParagraphs) {
    auto it = walk("main");
    it->seekEnd();
    ASSERT_TRUE(it->atEnd());
    // The 9 is there to be overwritten: at the end no paragraph is returned, yet the offset is
    // still set to 0.
    int offset = 9;
    EXPECT_EQ(it->getParagraph(&offset), nullptr);
    EXPECT_EQ(offset, 0);
    std::vector<ElementID> seen;
    // Each step moves back one whole structure, with container 4 counting as one, until the step
    // from the first structure returns false.
    while (it->backup1Element()) {
        seen.push_back(std::get<0>(placeOf(*it)));
        EXPECT_EQ(std::get<2>(placeOf(*it)), 0);  // at the start of the structure
    }
    EXPECT_EQ(seen, (std::vector<ElementID>{7, 4, 3, 2, 1}));
    EXPECT_EQ(placeOf(*it), Place(1, "-", 0));  // the failed step changed nothing

    // From the start of the structure after a text: one before the end of its last
    // paragraph.
    it->seekBegin();
    it->advanceElement();
    it->advanceElement();
    ASSERT_EQ(placeOf(*it), Place(3, "-", 0));
    // "cd" has two characters, so one before its end is offset 2 - 1 = 1.
    it->backupIntoPreviousParagraph(1);
    EXPECT_EQ(placeOf(*it), Place(2, "cd", 1));
    // The distance is counted from the end of the previous paragraph, not from the current offset:
    // "ab\r" has three characters, and 3 - 2 = 1.
    it->backupIntoPreviousParagraph(2);
    EXPECT_EQ(placeOf(*it), Place(2, "ab\r", 1));
    // Into an image: it has no paragraph to stand in, so the step ends at its start.
    it->backupIntoPreviousParagraph(1);
    EXPECT_EQ(placeOf(*it), Place(1, "-", 0));
    it->backupIntoPreviousParagraph(1);  // the first structure: nothing before it
    EXPECT_EQ(placeOf(*it), Place(1, "-", 0));
    it->advanceElement();
    it->backupCharacters(2);
    EXPECT_EQ(it->characterOffset(), -2);  // no lower bound
}

TEST_F(StructureIteratorTest, NestedStructuresAreWalkedThroughTheirParent) {
    auto line = story("main");
    // Index 3 is the container with id 4, whose children are the texts 5 and 6.
    auto container = line->getStructure()->getChildList()[3];
    std::shared_ptr<ICondition::IConditionContext> none;
    auto it = container->getStructureIterator(none);
    ASSERT_TRUE(it);
    EXPECT_FALSE(it->hasOwningStoryLine());
    std::vector<Place> places;
    // Steps of one character cross from "xy" into "uvw" without a stop between them, which makes 2
    // + 3 = 5 places.
    for (; !it->atEnd(); it->advanceCharacters(1)) places.push_back(placeOf(*it));
    EXPECT_EQ(places,
              (std::vector<Place>{
                  {5, "xy", 0}, {5, "xy", 1}, {6, "uvw", 0}, {6, "uvw", 1}, {6, "uvw", 2}}));
    // A text structure walks its own paragraphs.
    auto text = line->getStructure()->getChildList()[1];
    auto own = text->getStructureIterator(none);
    EXPECT_TRUE(own->hasOnlyTextContent());
    EXPECT_EQ(placeOf(*own), Place(0, "ab\r", 0));
}

TEST_F(StructureIteratorTest, StoryLineTextIsWalkedByParagraph) {
    auto it = walk("prose");
    ASSERT_TRUE(it->hasOnlyTextContent());
    EXPECT_EQ(it->peekNextStructure(), nullptr);
    EXPECT_FALSE(it->backup1Element());
    std::vector<std::string> paragraphs;
    // With only text to walk, an element step moves on by one paragraph.
    for (; !it->atEnd(); it->advanceElement()) paragraphs.push_back(std::get<1>(placeOf(*it)));
    EXPECT_EQ(paragraphs, (std::vector<std::string>{"one\r", "two\r", "three"}));
    // "three" has five characters, so two before its end is offset 3.
    it->backupIntoPreviousParagraph(2);  // from the end into the last paragraph
    EXPECT_EQ(placeOf(*it), Place(0, "three", 3));
    it->seekBegin();
    // "one\r" is four characters long, so this lands exactly at the start of the second paragraph.
    it->advanceCharacters(4);
    EXPECT_EQ(placeOf(*it), Place(0, "two\r", 0));
    // A step that is too long stops at the start of the next paragraph. The first therefore ends
    // at "three", and only the second reaches the end.
    it->advanceCharacters(100);
    it->advanceCharacters(100);
    EXPECT_TRUE(it->atEnd());
}

TEST_F(StructureIteratorTest, EveryPlaceIsRestoredFromItsRecord) {
    // First collects a duplicate of the iterator at every place, then turns each into a record and
    // back. `storyName` may be 0 when the walk has an owning story line to take the name from;
    // otherwise the caller must supply it.
    auto checkAll = [&](IteratorPtr it, SymbolID storyName, char const* label) {
        std::vector<IteratorPtr> places;
        // The end is tested after the place is stored, so the end itself is among the places to be
        // restored.
        for (;; it->advanceCharacters(1)) {
            places.push_back(it->duplicate());
            if (it->atEnd()) break;
        }
        for (auto const& place : places) {
            std::shared_ptr<IStructureIteratorData> data;
            ASSERT_EQ(place->getStructureIteratorData(data, storyName), 0) << label;
            IteratorPtr back;
            ASSERT_EQ(__StructureIterator::getInstance(data, book_, back), 0)
                << label << " " << place->structureIndex() << "/" << place->paragraphIndex();
            EXPECT_EQ(back->atEnd(), place->atEnd()) << label;
            EXPECT_EQ(placeOf(*back), placeOf(*place)) << label;
            EXPECT_EQ(back->hasOnlyTextContent(), place->hasOnlyTextContent());
            // At the end the indexes are not compared; being at the end and giving the same place
            // is enough.
            if (!place->atEnd()) {
                EXPECT_EQ(back->structureIndex(), place->structureIndex()) << label;
                EXPECT_EQ(back->paragraphIndex(), place->paragraphIndex()) << label;
            }
        }
    };
    checkAll(walk("main"), 0, "main");
    checkAll(walk("prose"), 0, "prose");
    std::shared_ptr<ICondition::IConditionContext> none;
    auto container = story("main")->getStructure()->getChildList()[3];
    // A walk over the container has no owning story line, so the name "main" is passed in for the
    // record.
    checkAll(container->getStructureIterator(none), id("main"), "nested");
}

TEST_F(StructureIteratorTest, RecordsThatCannotBeMadeOrRestored) {
    IteratorPtr empty;
    // An iterator over nothing is valid and already at its end, but it has no place to record: 35
    // without a story name and 36 with one, and `data` stays empty.
    ASSERT_EQ(__StructureIterator::getInstance(empty), 0);
    EXPECT_TRUE(empty->atEnd());
    EXPECT_FALSE(empty->startingMidStream());
    std::shared_ptr<IStructureIteratorData> data;
    EXPECT_EQ(empty->getStructureIteratorData(data, 0), 35);
    EXPECT_EQ(empty->getStructureIteratorData(data, id("main")), 36);
    EXPECT_FALSE(data);

    IteratorPtr back;
    EXPECT_EQ(__StructureIterator::getInstance(nullptr, book_, back), 38);
    EXPECT_TRUE(back);  // always set
    struct Case {
        char const* story;
        ElementID element;
        unsigned structure;
        unsigned paragraph;
        bool onlyText;
    };
    // Each case breaks one part of the record: a story line that does not exist, an element id
    // that is not there, structure index 5 where main has 0 to 4, paragraph index 2 where "ab\rcd"
    // has 0 and 1, and paragraph 1 of an image. All give 38.
    for (Case c : {Case{"absent", 2, 1, 0, false}, Case{"main", 99, 0, 0, false},
                   Case{"main", 2, 5, 0, false}, Case{"main", 2, 1, 2, false},
                   Case{"main", 1, 0, 1, false}}) {
        ElementID element = c.element;
        auto record = std::make_shared<StructureIteratorDataImpl>(
            id(c.story), element, 0, c.onlyText, c.structure, c.paragraph, false, false);
        EXPECT_EQ(__StructureIterator::getInstance(record, book_, back), 38)
            << c.story << " " << c.element << " " << c.structure << " " << c.paragraph;
    }
    // A paragraph past the end of a story line's own text.
    auto prose = walk("prose");
    // A valid record supplies the story name and element id, so the paragraph index is the part
    // that is wrong: 3, where the three paragraphs have 0 to 2.
    ASSERT_EQ(prose->getStructureIteratorData(data, 0), 0);
    auto past = std::make_shared<StructureIteratorDataImpl>(
        data->getStoryName(), data->getElementId(), 0, true, 0, 3, false, false);
    EXPECT_EQ(__StructureIterator::getInstance(past, book_, back), 38);
    // A structure's paragraphs are taken whatever its type, and an index 0 is accepted
    // for an image that has none.
    auto image =
        std::make_shared<StructureIteratorDataImpl>(id("main"), 1, 0, false, 0, 0, false, false);
    EXPECT_EQ(__StructureIterator::getInstance(image, book_, back), 0);
}

TEST_F(StructureIteratorTest, ContentThatContainsItselfEndsTheSearch) {
    auto line = story("main");
    auto container = line->getStructure()->getChildList()[3];
    container->appendChild(container);  // made by hand; the reader refuses such content
    auto record =
        std::make_shared<StructureIteratorDataImpl>(id("main"), 99, 0, false, 0, 0, false, false);
    IteratorPtr back;
    // Id 99 exists nowhere, so the search has to visit everything, the container inside itself
    // included, and must still come to an end.
    EXPECT_EQ(__StructureIterator::getInstance(record, book_, back), 38);
    // Takes out the child added last, at index 2 behind 5 and 6. Left in place, the container
    // would own itself through its shared pointer and never be freed.
    container->removeChild(static_cast<unsigned>(container->getChildList().size() - 1));
}

TEST_F(StructureIteratorTest, FilteredWalkStandsOnlyWhereConditionsHold) {
    auto line = story("cond");
    std::shared_ptr<ICondition::IConditionContext> context =
        std::make_shared<EveryTypeContext>(book_.get());
    auto it = line->getStructureIterator(line, context);
    ASSERT_TRUE(it);
    EXPECT_EQ(it->getConditionContext(), context.get());
    std::vector<ElementID> forward;
    for (; !it->atEnd(); it->advanceCharacters(1)) forward.push_back(std::get<0>(placeOf(*it)));
    // 11 and 13 drop out because their `include` is false, 15 because its `exclude` is true. The
    // rest have one character each, so every step moves on by one structure.
    EXPECT_EQ(forward, (std::vector<ElementID>{12, 14}));
    EXPECT_EQ(it->getParagraph(nullptr), nullptr);
    std::vector<ElementID> backward;
    while (it->backup1Element()) backward.push_back(std::get<0>(placeOf(*it)));
    EXPECT_EQ(backward, (std::vector<ElementID>{14, 12}));
    // The copy moves on its own: it goes on to 14 while the original stays at 12.
    auto copy = it->duplicate();
    copy->advanceElement();
    EXPECT_EQ(std::get<0>(placeOf(*copy)), 14u);
    EXPECT_EQ(std::get<0>(placeOf(*it)), 12u);
    copy->seekEnd();
    EXPECT_TRUE(copy->atEnd());
    copy->seekBegin();
    // The beginning of a filtered walk is the first structure shown, 12, and not the hidden 11
    // before it.
    EXPECT_EQ(placeOf(*copy), Place(12, "b", 0));

    IteratorPtr out;
    // A filtered iterator needs both a walk to filter and a context to ask; leaving out either
    // gives 17.
    EXPECT_EQ(__StructureIterator::getInstance(nullptr, context, out), 17);
    EXPECT_EQ(__StructureIterator::getInstance(it, nullptr, out), 17);
}

// Images are not shown in this reading situation.
class NoImagesContext : public EveryTypeContext {
  public:
    using EveryTypeContext::EveryTypeContext;
    // Hides structures by their type alone, without any condition on them; the images 1 and 3 of
    // "main" have none.
    bool isSupported(SymbolID type) const override { return type != qzSymbol("image"); }
};

TEST_F(StructureIteratorTest, FilteredWalkEndsAndTypesTheContextLacks) {
    std::shared_ptr<ICondition::IConditionContext> context =
        std::make_shared<EveryTypeContext>(book_.get());
    // Both structures of this story line are hidden, one by `include` and one by `exclude`. The
    // walk is at its end from the start, and going back or to the beginning finds nothing to stand
    // on.
    auto none = story("none");
    auto it = none->getStructureIterator(none, context);
    ASSERT_TRUE(it);
    EXPECT_TRUE(it->atEnd());
    EXPECT_FALSE(it->peekNextStructure());
    EXPECT_FALSE(it->backup1Element());
    it->seekBegin();
    EXPECT_TRUE(it->atEnd());

    std::shared_ptr<ICondition::IConditionContext> noImages =
        std::make_shared<NoImagesContext>(book_.get());
    auto main = story("main");
    auto walked = main->getStructureIterator(main, noImages);
    std::vector<ElementID> forward;
    for (; !walked->atEnd(); walked->advanceElement()) {
        forward.push_back(std::get<0>(placeOf(*walked)));
    }
    // The images 1 and 3 are passed over, the first of them already when the walk starts.
    // Container 4 is one stop, because element steps do not enter it.
    EXPECT_EQ(forward, (std::vector<ElementID>{2, 4, 7}));
    // From the end, one step back lands on the last structure shown.
    walked->seekEnd();
    ASSERT_TRUE(walked->backup1Element());
    EXPECT_EQ(std::get<0>(placeOf(*walked)), 7u);
}

TEST_F(StructureIteratorTest, ComponentParametersAreWalked) {
    std::shared_ptr<IComponent> component;
    ASSERT_EQ(content_->getComponent(component, id("k1")), 0);
    auto it = component->getParameterIterator(id("caption"));
    // The caption is written out inside the component, yet its walk has an owning story line, as
    // one from a story line of the book does.
    ASSERT_TRUE(it);
    EXPECT_TRUE(it->hasOwningStoryLine());
    EXPECT_EQ(placeOf(*it), Place(21, "cap", 0));
    auto other = component->getParameterIterator(id("other"));  // a story line by reference
    ASSERT_TRUE(other);
    // `other` only names main, so a count of five shows that the reference was followed to that
    // story line's direct children.
    EXPECT_EQ(other->peekStructureList().size(), 5u);
    // An unknown parameter name gives a null iterator, not an empty one, so a caller must check
    // before using it.
    EXPECT_EQ(component->getParameterIterator(id("nothing")), nullptr);
}

}  // namespace
