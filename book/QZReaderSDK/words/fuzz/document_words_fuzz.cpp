// Arbitrary Ion text as the story lines and position maps of a two-section text book,
// whose words are then walked forwards and backwards, sought and extracted as text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <FuzzScratch.h>
#include "content/IWordIterator.h"
#include "model/DigitalBook.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/BookFactory.h"
#include "words/ICUWordIterator.h"

namespace {

using namespace qzsdk;

// Bounds one walk() call, so an input that yields an endless run of words still finishes.
constexpr int kMaxWords = 2000;

// The sections name the story lines s1 and s2, but neither is defined here, so the text of the
// book has to come from the bytes appended after this header.
char const* const kHeader =
    "QuorinDigitalBook\n"
    "document_data::{max_id: 900, reading_orders: [{reading_order_name: main, "
    "sections: [c1, c2]}]}\n"
    "section::{section_name: c1, page_templates: [{id: 10, type: container, story_name: s1}]}\n"
    "section::{section_name: c2, page_templates: [{id: 20, type: container, story_name: s2}]}\n";

// Leaves first and last untouched where no word gives a start, so callers then hold default
// positions. Walking backwards, first is the start nearest the end of the book and last the one
// nearest its beginning.
void walk(IWordIterator& words, bool forwards, Position& first, Position& last) {
    std::shared_ptr<IWord> word;
    for (int n = 0; n < kMaxWords; ++n) {
        if ((forwards ? words.next(word) : words.previous(word)) != 0) break;
        Position start;
        // A word without a start still counts towards kMaxWords; if it is the very first word,
        // first stays unset for the whole walk.
        if (word->getStartPosition(start) != 0) continue;
        if (n == 0) first = start;
        last = start;
    }
}

void readWords(std::string const& path) {
    std::shared_ptr<IDigitalBook> book;
    if (openBook(book, path.c_str()) != 0 || !book) return;
    std::shared_ptr<IBookContent> content;
    std::shared_ptr<IReadingOrder> order;
    if (book->getBookContent(content) != 0 || !content ||
        content->getDefaultReadingOrder(order) != 0) {
        return;
    }
    // The braces around kPlainWords make both list entries int, since a braced list in a range-for
    // needs one common type.
    for (int mode : {int{kPlainWords}, kPunctuationJoins | kIterateAltText}) {
        std::shared_ptr<IWordIterator> words;
        if (content->createDocumentWordIterator(order, words, mode, nullptr) != 0) continue;
        Position first, last;
        walk(*words, true, first, last);
        Position back, front;
        // Starts where the forward walk stopped, which is the end of the book unless kMaxWords cut
        // it short. The start reached last, the earliest in the book, lands in front and opens the
        // getText range below.
        walk(*words, false, back, front);
        std::shared_ptr<qzds::SharedUnicodeBuf> text;
        words->getText(front, last, text);
        words->seek(last);
        words->seekEnd();
        walk(*words, false, back, front);
        Position at;
        words->getPosition(at);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static std::string const path = fuzzscratch::file("book.txt");
    // The comma expression runs initialize() once, on the first input, and gives the static a
    // value to hold.
    static bool const started = (BookFactory::initialize(), true);
    (void)started;
    if (fuzzscratch::write(path, data, size, kHeader)) readWords(path);
    // Runs whether or not the write succeeded; by now readWords has returned and its local
    // pointers to the book are gone.
    fuzzscratch::clearInput();
    return 0;
}
