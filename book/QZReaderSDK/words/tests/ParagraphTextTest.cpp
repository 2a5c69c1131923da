// A structure's text assembled with its embedded structures, and its characters mapped to
// and from reading positions.
#include <gtest/gtest.h>

#include "WordBook.h"
#include "qzsdk/PropertyList.h"
#include "words/ParagraphText.h"

namespace qzsdk {
namespace {

using wordtest::describe;
using wordtest::textOf;

// An embedded structure takes one offset in its parent, however long its own text is. "A " fills
// offsets 0 and 1 of structure 13, "inner" counts as offset 2, and " end" goes on at offset 3,
// although its pid 27 lies five after that of "inner".
char const* const kParagraphTextBook =
    "document_data::{max_id: 900, reading_orders: [{reading_order_name: default, "
    "sections: [c1]}]}\n"
    "section::{section_name: c1, page_templates: [{id: 10, type: container, story_name: s1}]}\n"
    "storyline::{story_name: s1, content_list: ["
    "{id: 11, type: text, content_list: [\"Hello, \", {id: 12, type: image}, \" big world\"]}, "
    "{id: 13, type: text, content_list: [\"A \", {id: 14, type: text, content: \"inner\"}, "
    "\" end\"]}, "
    "{id: 15, type: container, content_list: [{id: 16, type: text, content: \"one\"}, "
    "{id: 17, type: text, content: \"two\"}]}]}\n"
    "position_map::[{section_name: c1, contains: [10, 11, 12, 13, 14, 15, 16, 17]}]\n"
    "position_id_map::[{pid: 1, eid: 10}, {pid: 2, eid: 11}, {pid: 9, eid: 12}, "
    "{pid: 10, eid: 11, offset: 8}, {pid: 20, eid: 13}, {pid: 22, eid: 14}, "
    "{pid: 27, eid: 13, offset: 3}, {pid: 31, eid: 16}, {pid: 34, eid: 17}, {pid: 37, eid: 99}]\n";

class ParagraphTextTest : public ::testing::Test {
  protected:
    wordtest::WordBook book_{kParagraphTextBook};
};

// A run marks a character from which positions are counted on in one element, written here as
// charStart=element:offset. The rows cover an image with and without its placeholder, embedded
// text, and a container with two children.
TEST_F(ParagraphTextTest, EmbeddedStructuresWithAndWithoutPlaceholders) {
    struct Row {
        ElementID structure;
        bool placeholders;
        std::string text;
        std::vector<std::string> runs;
    };
    // Without the placeholder, character 7 of structure 11 is already offset 8, since the image
    // keeps its offset even when it adds no text. In structure 13 the third run starts at
    // character 7, after two characters of "A " and five of "inner", and maps to 13:3.
    std::vector<Row> const rows = {
        {11, true, "Hello, \xEF\xBF\xBC big world", {"0=11:0", "7=12:0", "8=11:8"}},
        {11, false, "Hello,  big world", {"0=11:0", "7=11:8"}},
        // The inner text stands where its replacement character stood; what follows maps
        // back to the outer element past that character.
        {13, true, "A inner end", {"0=13:0", "2=14:0", "7=13:3"}},
        {15, true, "onetwo", {"0=16:0", "3=17:0"}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.structure);
        ParagraphText text(book_.positionInfo());
        ASSERT_EQ(text.appendStructure(book_.structure(row.structure), row.placeholders, false), 0);
        EXPECT_EQ(textOf(text.text()), row.text);
        std::vector<std::string> runs;
        for (auto const& run : text.runs()) {
            runs.push_back(std::to_string(run.charStart) + "=" + describe(run.position));
        }
        EXPECT_EQ(runs, row.runs);
        // Every character's position leads back to it.
        for (unsigned i = 0; i < text.charLength(); ++i) {
            Position position;
            // For example, character 8 of "A inner end" lies one past the run 7=13:3, so it maps
            // to 13:4, and that must lead back to 8.
            ASSERT_EQ(text.positionAt(i, position), 0) << i;
            unsigned index = 0;
            bool exact = false;
            ASSERT_EQ(text.charIndexOf(position, index, exact), 0) << i;
            EXPECT_EQ(index, i);
            EXPECT_TRUE(exact);
        }
        Position past;
        // The index equal to the length is already outside the text: there is no position for the
        // end itself.
        EXPECT_EQ(text.positionAt(text.charLength(), past), 13);
    }
}

TEST_F(ParagraphTextTest, PositionsOutsideTheText) {
    ParagraphText text(book_.positionInfo());
    ASSERT_EQ(text.appendStructure(book_.structure(11), false, false), 0);
    // The image added no text: its position falls on the last character before it.
    unsigned index = 0;
    // Starts out true so that the false expected below must have been written by the call.
    bool exact = true;
    ASSERT_EQ(text.charIndexOf(Position(12, ElementOffset::scalar(0)), index, exact), 0);
    EXPECT_EQ(index, 6u);
    EXPECT_FALSE(exact);
    // Element 16 belongs to the book but not to this text, and offset 400 lies past the end of an
    // element that does; both give 13.
    EXPECT_EQ(text.charIndexOf(Position(16, ElementOffset::scalar(0)), index, exact), 13);
    EXPECT_EQ(text.charIndexOf(Position(11, ElementOffset::scalar(400)), index, exact), 13);
    EXPECT_NE(text.firstPositionId(), 0u);
    // The text has 17 characters, which alone would put first and last 16 apart. The image's own
    // position id, 9, lies between them and adds one: 2 for the first character, 19 for the last.
    EXPECT_EQ(text.lastPositionId() - text.firstPositionId(), 17u);

    ParagraphText empty(book_.positionInfo());
    // With no text at all the answer is 1, not the 13 given for a position outside existing text.
    // A first position id of 0 likewise means there is none.
    EXPECT_EQ(empty.charIndexOf(Position(11, ElementOffset::scalar(0)), index, exact), 1);
    EXPECT_EQ(empty.firstPositionId(), 0u);
    EXPECT_EQ(empty.appendStructure(nullptr, true, false), 1);
}

TEST_F(ParagraphTextTest, ChildStructuresEndInBreaks) {
    ParagraphText text(book_.positionInfo());
    ASSERT_EQ(text.appendStructure(book_.structure(15), true, false), 0);
    // Comes before the blocks are read, so that the text of the last child is also finished as a
    // block ending in a break.
    text.closeBlock(true);
    ASSERT_EQ(text.blocks().size(), 2u);
    // Block ends are exclusive and counted from the start of the whole text: "one" ends at 3 and
    // "two" at 6. Bytes and characters agree because the text is ASCII.
    EXPECT_EQ(text.blocks()[0].charEnd, 3u);
    EXPECT_TRUE(text.blocks()[0].endsWithBreak);
    EXPECT_EQ(text.blocks()[1].charEnd, 6u);
    EXPECT_EQ(text.blocks()[1].byteEnd, 6u);
    EXPECT_TRUE(text.blocks()[1].endsWithBreak);
}

TEST_F(ParagraphTextTest, StoredOffsetsAreCheckedAgainstTheText) {
    auto image = book_.structure(12);
    // The first and last arguments come back in the run checked below: offset 5 in element 99 is
    // where the paragraph's first character stands.
    auto paragraph = std::make_shared<__Paragraph>(5, nullptr, 99);
    std::string bytes = "ab";
    paragraph->getText().appendText(reinterpret_cast<unsigned char const*>(bytes.data()), 2);
    // Each call adds a replacement character after "ab", so the two events begin at offsets 2 and
    // 3 and the text is four characters long.
    paragraph->appendEmbeddedObject(image);
    paragraph->appendEmbeddedObject(image);
    ASSERT_EQ(paragraph->getEvents().size(), 2u);
    // One event moved onto a letter, the other past the text: neither is an embedded
    // structure there, so the text is the paragraph's own.
    paragraph->getEvents()[0].setOffset(ElementOffset::scalar(1));
    paragraph->getEvents()[1].setOffset(ElementOffset::scalar(4000));
    ParagraphText text(nullptr);
    ASSERT_EQ(text.appendParagraph(paragraph, true, false), 0);
    EXPECT_EQ(textOf(text.text()), "ab\xEF\xBF\xBC\xEF\xBF\xBC");
    // An embedded structure that had been followed would have opened a run of its own, so a single
    // run shows that both events were passed over.
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(describe(text.runs()[0].position), "99:5");

    // Word boundaries beyond the text are never attached past it.
    auto bounded = std::make_shared<__Paragraph>(0, nullptr, 98);
    bounded->getText().appendText(reinterpret_cast<unsigned char const*>("xy z"), 4);
    // The text has four characters, and the second pair already leads beyond it: the first word
    // ends at 2 and a gap of 3 follows. The list is accepted as given; the limit applies when the
    // paragraph is appended.
    ASSERT_EQ(bounded->setWordBoundaryList({{0, 2}, {3, 1}, {2, 900}}), 0);
    ParagraphText withList(nullptr);
    // The last flag is true here, unlike in the other tests, because word boundaries are what the
    // block is checked for.
    ASSERT_EQ(withList.appendParagraph(bounded, true, true), 0);
    ASSERT_EQ(withList.blocks().size(), 1u);
    EXPECT_EQ(withList.blocks()[0].wordBoundaries.size(), 2u);
}

TEST_F(ParagraphTextTest, StructuresEmbeddingThemselvesEndTheAssembly) {
    auto looped = std::make_shared<Structure>(book_.book(), 0);
    looped->getRawPropertyList()->setProperty(qzSymbol("type"),
                                              PropertyValue::fromSymbol(qzSymbol("text")));
    looped->appendText(2, reinterpret_cast<unsigned char const*>("ab"));
    looped->appendEmbeddedStructure(looped);
    // Embedded twice, so an assembly that followed every copy would double its work at each level.
    // appendStructure has to give up with 1 rather than recurse without end.
    looped->appendEmbeddedStructure(looped);
    ParagraphText text(nullptr);
    EXPECT_EQ(text.appendStructure(looped, true, false), 1);
    // Undoes the self-reference before the test's own pointer goes, so that the structure is not
    // left referring to itself.
    looped->removeEmbeddedStructures();
}

TEST_F(ParagraphTextTest, MalformedTextIsReadWithReplacements) {
    auto paragraph = std::make_shared<__Paragraph>(0, nullptr, 97);
    // E2 80 is the start of a three-byte UTF-8 sequence cut off by "z", and FF never occurs in
    // UTF-8.
    std::string bytes = "a\xE2\x80z\xFF";
    paragraph->getText().appendText(reinterpret_cast<unsigned char const*>(bytes.data()),
                                    static_cast<unsigned>(bytes.size()));
    ParagraphText text(nullptr);
    ASSERT_EQ(text.appendParagraph(paragraph, true, false), 0);
    // The number of replacement characters is not fixed here; what matters is that the assembled
    // length and the text buffer count them alike.
    EXPECT_EQ(text.charLength(), text.text().charLength());
    Position last;
    ASSERT_EQ(text.positionAt(text.charLength() - 1, last), 0);
    // One element starting at offset 0 means character index and offset are equal, so each
    // replacement must count as one character in positions too.
    EXPECT_EQ(describe(last), "97:" + std::to_string(text.charLength() - 1));
}

}  // namespace
}  // namespace qzsdk
