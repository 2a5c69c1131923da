// The words of one structure: walked both ways, found by position, cut by ICU, by the
// book's word events and over alt text, with hyphenated words marked as continuing.
#include <gtest/gtest.h>

#include "WordBook.h"
#include "words/ICUWordIterator.h"

namespace qzsdk {
namespace {

using wordtest::describe;
using wordtest::remainingWords;
using Words = std::vector<std::string>;

// Structure 11 spans its image: "Hello, " takes offsets 0 to 6, the image takes offset 7, and the
// text goes on at offset 8, as the map's entry for pid 10 says. The pids follow the text lengths,
// so "first exam" with its soft hyphen takes 21 to 31 and structure 14 begins at 32.
char const* const kBook =
    "document_data::{max_id: 900, reading_orders: [{reading_order_name: default, "
    "sections: [c1]}]}\n"
    "section::{section_name: c1, page_templates: [{id: 10, type: container, story_name: s1}]}\n"
    "storyline::{story_name: s1, content_list: ["
    "{id: 11, type: text, content_list: [\"Hello, \", {id: 12, type: image, alt_text: \"a grey "
    "cat\"}, \" big world.\"]}, "
    "{id: 13, type: text, content: \"first exam\xC2\xAD\"}, "
    "{id: 14, type: text, content: \"a\xC2\xAD\"}, "
    "{id: 15, type: text, word_iteration_type: model, content: \"one two three\", style_events: "
    "[{offset: 4, length: 3, model: word}, {offset: 8, length: 5, model: word}]}, "
    "{id: 16, type: text, content: \"ab-cd ef\", "
    "word_boundary_list: [0, 2, 0, 1, 0, 2, 1, 2]}]}\n"
    "position_map::[{section_name: c1, contains: [10, 11, 12, 13, 14, 15, 16]}]\n"
    "position_id_map::[{pid: 1, eid: 10}, {pid: 2, eid: 11}, {pid: 9, eid: 12}, "
    "{pid: 10, eid: 11, offset: 8}, {pid: 21, eid: 13}, {pid: 32, eid: 14}, {pid: 34, eid: 15}, "
    "{pid: 47, eid: 16}, {pid: 55, eid: 99}]\n";

// Every test works on its own WordBook made from kBook. Words are compared in the form
// text@start-end, with both ends inclusive and given as element:offset.
class ICUWordIteratorTest : public ::testing::Test {
  protected:
    // Returns an iterator standing before the first word of the structure. The checks are not
    // fatal here, so after a failure the pointer may be null.
    std::shared_ptr<ICUWordIterator> iterator(int mode, ElementID structure) {
        std::shared_ptr<ICUWordIterator> words;
        EXPECT_EQ(ICUWordIterator::getInstance(book_.book(), mode, words), 0);
        if (words) {
            EXPECT_EQ(words->setStructure(book_.structure(structure), true, nullptr), 0);
        }
        return words;
    }
    static Position at(ElementID element, unsigned offset) {
        return Position(element, ElementOffset::scalar(offset));
    }

    wordtest::WordBook book_{kBook};
};

TEST_F(ICUWordIteratorTest, ModesAreChecked) {
    struct Row {
        int mode;
        int result;
    };
    // Bits 1 and 2 exclude each other, so 3 is refused, and so are 0 and 8 on its own. 4 alone is
    // accepted, and 8 is accepted together with 2.
    for (Row row : {Row{3, 17}, Row{8, 17}, Row{0, 17}, Row{4, 0}, Row{1, 0}, Row{2 | 8, 0}}) {
        std::shared_ptr<ICUWordIterator> words;
        EXPECT_EQ(ICUWordIterator::getInstance(book_.book(), row.mode, words), row.result)
            << row.mode;
        // The output pointer is filled exactly when the result is 0.
        EXPECT_EQ(words != nullptr, row.result == 0);
    }
}

TEST_F(ICUWordIteratorTest, WalksWordsBothWays) {
    // The image stands in the text as its replacement character, positioned in its element.
    Words const joined = {"Hello,@11:0-11:5", "\xEF\xBF\xBC@12:0-12:0", "big@11:9-11:11",
                          "world.@11:13-11:18"};
    // Without joining, "Hello," at 0 to 5 splits into "Hello" at 0 to 4 and the comma at 5;
    // "world." splits in the same way. The image's character stays a word in both modes.
    Words const plain = {"Hello@11:0-11:4", ",@11:5-11:5",       "\xEF\xBF\xBC@12:0-12:0",
                         "big@11:9-11:11",  "world@11:13-11:17", ".@11:18-11:18"};
    auto words = iterator(2, 11);
    EXPECT_EQ(remainingWords(*words), joined);
    EXPECT_EQ(remainingWords(*iterator(1, 11)), plain);

    std::shared_ptr<IWord> word;
    // remainingWords has used up all the words, so the iterator stands at the end here and the
    // backward loop can start without a seek.
    EXPECT_EQ(words->next(word), 9);
    Words backwards;
    while (words->previous(word) == 0) backwards.push_back(describe(*word));
    EXPECT_EQ(backwards, Words(joined.rbegin(), joined.rend()));
    EXPECT_EQ(words->previous(word), 9);

    // next then previous give the same word.
    ASSERT_EQ(words->next(word), 0);
    std::shared_ptr<IWord> again;
    ASSERT_EQ(words->previous(again), 0);
    // Compares the pointers, not the texts: both directions must hand out the same word object.
    EXPECT_EQ(word, again);

    std::vector<std::shared_ptr<IWord>> some;
    // A count of 0 is refused with 1. The iterator is back before its first word at this point, so
    // the calls below draw on all four words.
    EXPECT_EQ(words->next(0, some), 1);
    EXPECT_EQ(words->next(3, some), 0);
    EXPECT_EQ(some.size(), 3u);
    // Five are asked for and one is left. A partial batch counts as success, and words are
    // appended to the vector rather than replacing it, so its size goes from 3 to 4.
    EXPECT_EQ(words->next(5, some), 0);
    EXPECT_EQ(some.size(), 4u);
    // 9 comes only once not a single word could be delivered.
    EXPECT_EQ(words->next(1, some), 9);
    EXPECT_EQ(words->previous(2, some), 0);
    EXPECT_EQ(some.size(), 6u);
    EXPECT_EQ(words->seekEnd(), 0);
    EXPECT_EQ(words->next(word), 9);
    EXPECT_EQ(words->seekBegin(), 0);
    EXPECT_EQ(words->previous(word), 9);

    std::shared_ptr<qzds::SharedUnicodeBuf> text;
    // This iterator answers 15 to a request for text between positions, here even for a range
    // inside its own structure.
    EXPECT_EQ(words->getText(at(11, 0), at(11, 3), text), 15);
}

TEST_F(ICUWordIteratorTest, SeeksToTheWordAtOrAfterAPosition) {
    struct Row {
        unsigned offset;
        char const* word;
    };
    auto words = iterator(2, 11);
    // Offset 2 lies inside "Hello,", so that word is found from its start. 6 is the space after it
    // and leads on to the image; 12 is the space before "world.". 18 is the final full stop, part
    // of its word in mode 2. The last row returns to 0 to show that a seek also works backwards.
    for (Row row : {Row{2, "Hello,@11:0-11:5"}, Row{6, "\xEF\xBF\xBC@12:0-12:0"},
                    Row{12, "world.@11:13-11:18"}, Row{18, "world.@11:13-11:18"},
                    Row{0, "Hello,@11:0-11:5"}}) {
        SCOPED_TRACE(row.offset);
        ASSERT_EQ(words->seek(at(11, row.offset)), 0);
        Position position;
        // Read before next(), because next() moves past the word whose start is being compared.
        ASSERT_EQ(words->getPosition(position), 0);
        std::shared_ptr<IWord> word;
        ASSERT_EQ(words->next(word), 0);
        EXPECT_EQ(describe(*word), row.word);
        Position start;
        word->getStartPosition(start);
        EXPECT_EQ(position, start);
    }
    // Offset 400 lies beyond the structure's text, and the offset with two coordinates below is
    // not a place in text; both give 1.
    EXPECT_EQ(words->seek(at(11, 400)), 1);
    EXPECT_EQ(words->seek(Position(11, ElementOffset(1.0, 2.0))), 1);
    ASSERT_EQ(words->seekEnd(), 0);
    Position position;
    // After seekEnd() there is no following word whose start could be given, hence 10.
    EXPECT_EQ(words->getPosition(position), 10);
}

// Checks that the iterator and ParagraphText agree on positions: the start and end of each word
// lead to a character, and that character leads back to the same position.
TEST_F(ICUWordIteratorTest, WordPositionsLeadBackToTheirCharacters) {
    ParagraphText text(book_.positionInfo());
    // Placeholders are on, because the iterator also gives the image a word; without its
    // character, position 12:0 would have no exact match.
    ASSERT_EQ(text.appendStructure(book_.structure(11), true, false), 0);
    auto words = iterator(2, 11);
    std::shared_ptr<IWord> word;
    int count = 0;
    while (words->next(word) == 0) {
        ++count;
        for (bool first : {true, false}) {
            Position position;
            first ? word->getStartPosition(position) : word->getEndPosition(position);
            unsigned index = 0;
            bool exact = false;
            ASSERT_EQ(text.charIndexOf(position, index, exact), 0) << describe(*word);
            EXPECT_TRUE(exact);
            Position back;
            ASSERT_EQ(text.positionAt(index, back), 0);
            EXPECT_EQ(back, position) << describe(*word);
        }
    }
    // Keeps the test from passing on a loop that never ran.
    EXPECT_EQ(count, 4);
}

TEST_F(ICUWordIteratorTest, HyphenAtTheEndContinuesTheWord) {
    struct Row {
        int mode;
        ElementID structure;
        Words words;
        bool continues;
        int lastContinued;  // what lastContinuedWord answers from another structure
    };
    // In structure 13 "exam" covers offsets 6 to 9 and the soft hyphen stands at 10. The word's
    // end includes the hyphen while its text leaves it out. The words are the same in both modes;
    // only in mode 2 is the last one marked as continuing, and in mode 1 lastContinuedWord answers
    // 13.
    std::vector<Row> const rows = {
        {2, 13, {"first@13:0-13:4", "exam@13:6-13:10"}, true, 0},
        {1, 13, {"first@13:0-13:4", "exam@13:6-13:10"}, false, 13},
        // A single character is not marked as continuing; asked from outside, the text
        // (two characters with the hyphen) still ends in a hyphen and its word is given.
        {2, 14, {"a@14:0-14:1"}, false, 0},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.structure);
        auto words = iterator(row.mode, row.structure);
        EXPECT_EQ(remainingWords(*words), row.words);
        std::shared_ptr<IWord> last;
        // remainingWords left the iterator at the end, so one step back gives the structure's last
        // word.
        ASSERT_EQ(words->previous(last), 0);
        EXPECT_EQ(static_cast<Word&>(*last).continues(), row.continues);

        // This iterator has structure 11 loaded, so the question about another structure has to be
        // answered without having walked it.
        auto fresh = iterator(row.mode, 11);
        std::shared_ptr<IWord> continued;
        EXPECT_EQ(fresh->lastContinuedWord(book_.structure(row.structure), nullptr, continued),
                  row.lastContinued);
        if (row.lastContinued == 0) {
            EXPECT_EQ(describe(*continued), row.words.back());
        }
    }
    // The next structure's first word carries the pending word on.
    auto first = iterator(2, 13);
    std::shared_ptr<IWord> pending;
    // Steps back from the end to fetch "exam", the word waiting to be continued.
    ASSERT_EQ(first->seekEnd(), 0);
    ASSERT_EQ(first->previous(pending), 0);
    auto words = iterator(2, 11);
    ASSERT_EQ(words->setStructure(book_.structure(11), true, pending), 0);
    std::shared_ptr<IWord> joined;
    ASSERT_EQ(words->next(joined), 0);
    // The joined word starts where the pending one did, at 13:6, and ends where its second half
    // does, at 11:5. The text is put together without the soft hyphen and without a space.
    EXPECT_EQ(describe(*joined), "examHello,@13:6-11:5");
}

// For "ab-cd ef" the pairs read: gap 0, length 2 is "ab" at 0 to 1; gap 0, length 1 is the hyphen
// at 2; gap 0, length 2 is "cd" at 3 to 4; gap 1 skips the space, and length 2 is "ef" at 6 to 7.
TEST_F(ICUWordIteratorTest, TheBooksOwnWordBoundaries) {
    // Punctuation joins the word before it, and a word after joined punctuation starts anew;
    // the list holds (gap after the previous word, length) pairs.
    EXPECT_EQ(remainingWords(*iterator(2, 16)),
              (Words{"ab-@16:0-16:2", "cd@16:3-16:4", "ef@16:6-16:7"}));
    EXPECT_EQ(remainingWords(*iterator(1, 16)),
              (Words{"ab@16:0-16:1", "-@16:2-16:2", "cd@16:3-16:4", "ef@16:6-16:7"}));
}

TEST_F(ICUWordIteratorTest, ModelWordsAndAltText) {
    // The words come from the style events alone: offset 4, length 3 gives "two" and offset 8,
    // length 5 gives "three". "one" has no event and so is not a word here.
    EXPECT_EQ(remainingWords(*iterator(2, 15)), (Words{"two@15:4-15:6", "three@15:8-15:12"}));
    auto alt = iterator(4, 12);
    EXPECT_TRUE(alt->hasAltText(book_.structure(12)));
    // Offsets count within the alt text "a grey cat" but carry the image's element: "grey" is 12:2
    // to 12:5.
    EXPECT_EQ(remainingWords(*alt), (Words{"a@12:0-12:0", "grey@12:2-12:5", "cat@12:7-12:9"}));
    // Seeking inside an alt text lands on its first word.
    ASSERT_EQ(alt->seek(at(12, 5)), 0);
    std::shared_ptr<IWord> word;
    ASSERT_EQ(alt->next(word), 0);
    EXPECT_EQ(describe(*word), "a@12:0-12:0");
    // Without mode 4 the image has no words.
    auto none = iterator(2, 12);
    EXPECT_FALSE(none->hasAltText(book_.structure(12)));
    EXPECT_EQ(none->next(word), 9);
    // With no words to land on, the seek still succeeds, although next() has just answered 9.
    EXPECT_EQ(none->seek(at(12, 0)), 0);
}

TEST_F(ICUWordIteratorTest, SavedStateAndTheBookContentsIterator) {
    auto words = iterator(2, 11);
    std::shared_ptr<IWord> word;
    ASSERT_EQ(words->next(word), 0);
    ASSERT_EQ(words->next(word), 0);
    unsigned state[2] = {};
    words->saveState(state);
    // Starts on a different structure on purpose, so restoreState has to switch to structure 11 as
    // well as find the place in it.
    auto restored = iterator(2, 13);
    ASSERT_EQ(restored->restoreState(book_.structure(11), state, nullptr), 0);
    // Two words were read before saving, "Hello," and the image, so the restored iterator goes on
    // with the third.
    EXPECT_EQ(remainingWords(*restored), (Words{"big@11:9-11:11", "world.@11:13-11:18"}));
    // 40 exceeds anything structure 11 offers, with its four words and 19 characters. The next
    // pair has its first number out of range instead; both are refused with 1.
    unsigned const bad[2] = {0, 40};
    EXPECT_EQ(restored->restoreState(book_.structure(11), bad, nullptr), 1);
    unsigned const badParagraph[2] = {5, 0};
    EXPECT_EQ(restored->restoreState(book_.structure(11), badParagraph, nullptr), 1);

    std::shared_ptr<IWordIterator> fromContent;
    ASSERT_EQ(book_.content()->createICUWordIterator(book_.structure(13), 2, fromContent), 0);
    ASSERT_TRUE(fromContent);
    EXPECT_EQ(remainingWords(*fromContent), (Words{"first@13:0-13:4", "exam@13:6-13:10"}));
    std::shared_ptr<IWordIterator> refused;
    EXPECT_EQ(book_.content()->createICUWordIterator(book_.structure(13), 3, refused), 17);
    EXPECT_FALSE(refused);
    // A null structure gives 38 but still hands out an iterator, unlike the refused mode above,
    // which leaves the pointer empty.
    EXPECT_EQ(book_.content()->createICUWordIterator(nullptr, 2, refused), 38);
    EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace qzsdk
