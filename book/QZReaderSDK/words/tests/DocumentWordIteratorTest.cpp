// The document word iterator over whole books: the sample book's two chapters, a word a
// soft hyphen splits over two structures, structures without words, seeking and text
// extraction.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "content/IContentIterator.h"
#include "model/DigitalBook.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "words/DocumentWordIterator.h"
#include "words/ICUWordIterator.h"
#include "words/Word.h"

namespace qzsdk {
namespace {

// The sample book's chapters as a text book: Virginia Woolf's opening of "The Voyage Out"
// (1915, in the public domain) and a sentence of our own.
char const* const kSampleBook =
    "document_data::{max_id: 900, language: \"en\", reading_orders: ["
    "{reading_order_name: main, sections: [c1, c2]}]}\n"
    "section::{section_name: c1, page_templates: [{id: 10, type: text, story_name: s1}]}\n"
    "section::{section_name: c2, page_templates: [{id: 20, type: text, story_name: s2}]}\n"
    "storyline::{story_name: s1, content_list: [{id: 11, type: text, content: "
    "\"As the streets that lead from the Strand to the Embankment are very narrow, it is "
    "better not to walk down them arm-in-arm.\"}, {id: 12, type: text, content: "
    "\"If you persist, lawyers' clerks will have to make flying leaps into the mud.\"}]}\n"
    "storyline::{story_name: s2, content_list: [{id: 21, type: text, content: "
    "\"The river was dark, and the lamps along it were lit.\"}]}\n"
    "position_map::[{section_name: c1, contains: [10, 11, 12]}, "
    "{section_name: c2, contains: [20, 21]}]\n"
    "position_id_map::[[0, 10], [1, 11], [122, 12], [76, 20], [1, 21], [52, 99]]\n";

// "remarkable" is split by a soft hyphen over structures 11 and 13, with an image without
// words between two paragraphs of the second section.
char const* const kHyphenBook =
    "document_data::{max_id: 900, reading_orders: ["
    "{reading_order_name: main, sections: [c1, c2]}]}\n"
    "section::{section_name: c1, page_templates: [{id: 10, type: container, story_name: s1}]}\n"
    "section::{section_name: c2, page_templates: [{id: 20, type: container, story_name: s2}]}\n"
    "storyline::{story_name: s1, content_list: [{id: 11, type: text, content: "
    "\"A re\xC2\xAD\"}, {id: 13, type: text, content: \"markable day.\"}]}\n"
    "storyline::{story_name: s2, content_list: [{id: 21, type: text, content: \"Rain fell.\"}, "
    "{id: 22, type: image, resource_name: r1}, {id: 23, type: text, content: \"It stopped.\"}]}\n"
    "external_resource::{resource_name: r1, location: \"a.png\"}\n"
    "position_map::[{section_name: c1, contains: [10, 11, 13]}, "
    "{section_name: c2, contains: [20, 21, 22, 23]}]\n"
    "position_id_map::[[0, 10], [1, 11], [5, 13], [13, 20], [1, 21], [10, 22], [1, 23], "
    "[11, 99]]\n";

// Gives each test its own directory, book and iterator. A test calls open() first, since the
// iterator is empty until then, and afterwards works through iterator_ or asks content_ for more.
class DocumentWords : public ::testing::Test {
  protected:
    void SetUp() override {
        BookFactory::initialize();
        dir_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
        boost::filesystem::create_directories(dir_);
    }
    // The iterator, contents and book are released before the directory goes and before
    // BookFactory::terminate(), so no book object outlives the factory or its file. Passing ec
    // keeps remove_all from throwing during clean-up.
    void TearDown() override {
        iterator_.reset();
        content_.reset();
        book_.reset();
        boost::system::error_code ec;
        boost::filesystem::remove_all(dir_, ec);
        BookFactory::terminate();
    }
    // Writes the fragments after the signature line and opens the result. In the position_id_map
    // of these books, the first number of a pair is the distance from the previous entry: in the
    // hyphen book [5, 13] follows the five characters of "A re" plus soft hyphen, and [13, 20] the
    // thirteen of "markable day.". Edit a text and the number after it must change too.
    void open(char const* fragments, int mode) {
        std::string path = (dir_ / "book.txt").string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before openBook reads the file. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << "QuorinDigitalBook\n" << fragments;
        ASSERT_EQ(openBook(book_, path.c_str()), 0);
        ASSERT_EQ(book_->getBookContent(content_), 0);
        std::shared_ptr<IReadingOrder> order;
        ASSERT_EQ(content_->getDefaultReadingOrder(order), 0);
        ASSERT_EQ(content_->createDocumentWordIterator(order, iterator_, mode, nullptr), 0);
        ASSERT_NE(iterator_, nullptr);
    }

    // Copies by byteLength() rather than relying on a terminating zero. A word without text
    // becomes a visible marker, so a comparison fails with a readable value instead of
    // dereferencing null.
    static std::string text(IWord const& word) {
        std::shared_ptr<qzds::SharedUnicodeBuf> buffer;
        if (word.getText(buffer) != 0 || !buffer) return "<no text>";
        return std::string(reinterpret_cast<char const*>(buffer->getRawData()),
                           buffer->byteLength());
    }
    static std::string text(std::shared_ptr<qzds::SharedUnicodeBuf> const& buffer) {
        if (!buffer) return "<none>";
        return std::string(reinterpret_cast<char const*>(buffer->getRawData()),
                           buffer->byteLength());
    }
    // Every word from the iterator's place on, forwards or backwards.
    std::vector<std::string> walk(bool forwards, std::vector<Position>* starts = nullptr) {
        std::vector<std::string> words;
        std::shared_ptr<IWord> word;
        // Any nonzero result ends the walk, so an error looks the same as the end of the book; the
        // tests notice it through the shorter list.
        while ((forwards ? iterator_->next(word) : iterator_->previous(word)) == 0) {
            words.push_back(text(*word));
            Position start;
            word->getStartPosition(start);
            // Filled in step with the words, so starts[i] belongs to words[i].
            if (starts) starts->push_back(start);
            // Stops an iterator that never reports an end; the books here hold far fewer words.
            if (words.size() > 1000) break;
        }
        return words;
    }

    boost::filesystem::path dir_;
    std::shared_ptr<IDigitalBook> book_;
    std::shared_ptr<IBookContent> content_;
    std::shared_ptr<IWordIterator> iterator_;
};

// Builds the expected list from per-structure iterators, then checks that the document iterator
// gives the same list forwards, backwards from where it stopped, backwards after seekEnd() and
// forwards after seekBegin().
TEST_F(DocumentWords, SampleBookWalksEveryStructureInBothDirections) {
    open(kSampleBook, kPunctuationJoins);
    std::vector<std::string> forwards = walk(true);
    // The words of each structure, as its own iterator gives them, one structure after
    // the other.
    std::vector<std::string> expected;
    std::shared_ptr<IReadingOrder> order;
    ASSERT_EQ(content_->getDefaultReadingOrder(order), 0);
    std::shared_ptr<IContentIterator> structures;
    ASSERT_EQ(content_->createContentIterator(order, structures, nullptr, false), 0);
    // The loop starts from current(), so the structure the iterator stands on when created is
    // included before next() moves on.
    for (auto structure = structures->current(); structure; structure = structures->next()) {
        std::shared_ptr<ICUWordIterator> words;
        ASSERT_EQ(ICUWordIterator::getInstance(book_.get(), kPunctuationJoins, words), 0);
        // No pending word is handed from one structure to the next. That still matches the
        // document iterator because this book has no soft hyphen at the end of a structure; with
        // one, the expected list would hold two halves.
        if (words->setStructure(structure, true, nullptr) != 0) continue;
        std::shared_ptr<IWord> word;
        while (words->next(word) == 0) expected.push_back(text(*word));
        // Leaves before next() is called past the last structure.
        if (!structures->hasNext()) break;
    }
    // Without this, two empty lists would compare equal, and front() below would be called on an
    // empty vector.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(forwards, expected);
    EXPECT_EQ(forwards.front(), "As");
    EXPECT_NE(std::find(forwards.begin(), forwards.end(), "Embankment"), forwards.end());
    EXPECT_NE(std::find(forwards.begin(), forwards.end(), "river"), forwards.end());

    // At the end: no next word, and asking does not move the iterator.
    bool more = true;
    // more starts out true, so the check below fails if hasNext() returns 0 without writing its
    // answer.
    EXPECT_EQ(iterator_->hasNext(more), 0);
    EXPECT_FALSE(more);
    std::shared_ptr<IWord> word;
    // 9 is the answer when no word is left. The backward walk that follows must still begin with
    // the last word, which shows that the failed call did not move the iterator.
    EXPECT_EQ(iterator_->next(word), 9);

    std::vector<std::string> backwards = walk(false);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);

    // From the end of the book backwards as well.
    ASSERT_EQ(iterator_->seekEnd(), 0);
    // The previous walk ended at the beginning of the book, so these words can only come if
    // seekEnd() really moved the iterator.
    backwards = walk(false);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
    ASSERT_EQ(iterator_->seekBegin(), 0);
    EXPECT_EQ(walk(true), expected);
}

// Structure 11 ends in "re" and a soft hyphen, and 13 begins with "markable". The halves must come
// as one word, without the hyphen, in both directions.
TEST_F(DocumentWords, HyphenatedWordOverTwoStructuresComesOnce) {
    open(kHyphenBook, kPunctuationJoins);
    std::vector<Position> starts;
    std::vector<std::string> forwards = walk(true, &starts);
    std::vector<std::string> const expected{"A",     "remarkable", "day.",    "Rain",
                                            "fell.", "It",         "stopped."};
    // Punctuation joins its word in this mode; the word's start lies in the first structure.
    std::vector<std::string> plain;
    for (auto const& w : forwards) plain.push_back(w);
    EXPECT_EQ(plain, expected);
    // Fatal on a mismatch, because the lines below index into starts.
    ASSERT_EQ(starts.size(), expected.size());
    // The joined word counts as starting where its first half does, in structure 11, although most
    // of its letters stand in 13.
    EXPECT_EQ(starts[1].getElementID(), 11u);
    EXPECT_EQ(starts[3].getElementID(), 21u);
    // Image 22 lies between "fell." and "It" and gives no word, so the walk passes from 21
    // straight to 23.
    EXPECT_EQ(starts[5].getElementID(), 23u);

    // Coming from the end, the iterator meets "markable" before it has seen the hyphen in
    // structure 11, and still has to give the whole word once.
    std::vector<std::string> backwards = walk(false);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
}

// The same book in the other mode: the second half must appear as a word of its own and the joined
// form not at all. The full list is not pinned down, only its minimum length and its agreement
// with the backward walk.
TEST_F(DocumentWords, WithoutJoiningTheHyphenatedHalvesStayApart) {
    open(kHyphenBook, kPlainWords);
    std::vector<std::string> forwards = walk(true);
    ASSERT_GE(forwards.size(), 3u);
    EXPECT_EQ(std::count(forwards.begin(), forwards.end(), "remarkable"), 0);
    EXPECT_EQ(std::count(forwards.begin(), forwards.end(), "markable"), 1);
    std::vector<std::string> backwards = walk(false);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, forwards);
}

TEST_F(DocumentWords, SeekFindsTheWordAtAPositionOrStaysPut) {
    open(kHyphenBook, kPunctuationJoins);
    // Into the second section, at "stopped.".
    ASSERT_EQ(iterator_->seek(Position(23, ElementOffset::scalar(4))), 0);
    std::shared_ptr<IWord> word;
    ASSERT_EQ(iterator_->next(word), 0);
    EXPECT_EQ(text(*word), "stopped.");
    // An element the book does not hold: 10, and the iterator stays where it was.
    EXPECT_EQ(iterator_->seek(Position(777, ElementOffset::scalar(0))), 10);
    // next() left the iterator just after "stopped.", so previous() gives that word again if the
    // failed seek changed nothing.
    ASSERT_EQ(iterator_->previous(word), 0);
    EXPECT_EQ(text(*word), "stopped.");
    ASSERT_EQ(iterator_->previous(word), 0);
    EXPECT_EQ(text(*word), "It");
    // Back to the first section.
    ASSERT_EQ(iterator_->seek(Position(13, ElementOffset::scalar(9))), 0);
    ASSERT_EQ(iterator_->next(word), 0);
    EXPECT_EQ(text(*word), "day.");
}

// Extracts text between two positions, across structures and within one, and checks the joining
// rules and that the iterator's own place is kept.
TEST_F(DocumentWords, TextBetweenPositionsJoinsStructures) {
    open(kHyphenBook, kPunctuationJoins);
    struct Case {
        char const* name;
        Position start;
        Position end;
        int result;
        std::string text;
    };
    // End positions are inclusive: in structure 13, offsets 0 to 3 give the four letters "mark".
    // From 11 offset 2 to 13 offset 7 comes "re" plus "markable" with the soft hyphen dropped.
    // From 21 offset 5 to 23 offset 1 comes "fell." and "It" with one space, the image between
    // them adding nothing. A reversed range returns 1.
    Case const cases[] = {
        {"soft hyphen joins without a space", Position(11, ElementOffset::scalar(2)),
         Position(13, ElementOffset::scalar(7)), 0, "remarkable"},
        {"two text structures get one space", Position(21, ElementOffset::scalar(5)),
         Position(23, ElementOffset::scalar(1)), 0, "fell. It"},
        {"within one structure", Position(13, ElementOffset::scalar(0)),
         Position(13, ElementOffset::scalar(3)), 0, "mark"},
        {"end before start", Position(23, ElementOffset::scalar(1)),
         Position(21, ElementOffset::scalar(0)), 1, ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<qzds::SharedUnicodeBuf> out;
        EXPECT_EQ(iterator_->getText(c.start, c.end, out), c.result);
        // The text is compared only on success; nothing is asked of the output after a refused
        // range.
        if (c.result == 0) {
            EXPECT_EQ(text(out), c.text);
        }
    }
    // Extraction leaves the iterator where it was.
    std::shared_ptr<IWord> word;
    // The iterator has not moved since open(), so its first word is still "A" even though the
    // extractions reached into the second section.
    ASSERT_EQ(iterator_->next(word), 0);
    EXPECT_EQ(text(*word), "A");
}

TEST_F(DocumentWords, CreationRefusesWhatItCannotWalk) {
    open(kSampleBook, kPunctuationJoins);
    std::shared_ptr<DocumentWordIterator> out;
    std::shared_ptr<IReadingOrder> order;
    // A valid order is needed so that each call below has just one thing wrong with it: no book,
    // no reading order, or mode 3, which sets bits 1 and 2 together.
    ASSERT_EQ(content_->getDefaultReadingOrder(order), 0);
    EXPECT_EQ(DocumentWordIterator::getInstance(nullptr, order, nullptr, 2, out), 17);
    EXPECT_EQ(DocumentWordIterator::getInstance(book_.get(), nullptr, nullptr, 2, out), 17);
    EXPECT_EQ(DocumentWordIterator::getInstance(book_.get(), order, nullptr, 3, out), 17);
    // One pointer is passed to all three calls, so this shows that none of the refusals filled it
    // in.
    EXPECT_EQ(out, nullptr);
}

}  // namespace
}  // namespace qzsdk
