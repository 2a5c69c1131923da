// Words per second over a whole book: the document word iterator against a bare ICU word
// break walk over the same structures' text.
#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "content/IWordIterator.h"
#include "model/DigitalBook.h"
#include "storage/BookFactory.h"
#include "qzsdk/IDigitalBook.h"
#include "words/DocumentWordIterator.h"
#include "words/ICUWordIterator.h"

namespace {

using namespace qzsdk;

// Measures words per second for the document word iterator and for a plain ICU loop over the same
// paragraph texts. paragraphText() feeds both: bookText() wraps its output in a book that
// BookOnDisk writes to a temporary directory and opens, while the ICU benchmark converts it
// straight to UTF-16. The two sides count words by different rules, so their totals need not
// agree.
constexpr int kSections = 40;
constexpr int kParagraphsPerSection = 25;

// Our own sentences, repeated over the book's paragraphs.
char const* const kSentences[] = {
    "The ferry left the harbour at dawn, and the gulls followed it out past the breakwater.",
    "Nobody on deck spoke much; a well-worn map passed from hand to hand.",
    "By noon the coast was a grey line, and the captain's dog slept in the sun.",
};

// Uses all three sentences, starting at n % 3, so n = 4 gives sentences 1, 2, 0 and paragraphs
// have equal length.
std::string paragraphText(int n) {
    std::string text;
    for (int i = 0; i < 3; ++i) {
        if (!text.empty()) text += ' ';
        text += kSentences[(n + i) % 3];
    }
    return text;
}

std::string bookText() {
    std::string text =
        "QuorinDigitalBook\ndocument_data::{max_id: 100000, reading_orders: "
        "[{reading_order_name: main, sections: [";
    for (int s = 0; s < kSections; ++s) text += (s ? ", c" : "c") + std::to_string(s);
    text += "]}]}\n";
    // A section takes one id for its template and 25 for its paragraphs, so 40 sections use 1000
    // to 2039, below the max_id declared above.
    int id = 1000;
    for (int s = 0; s < kSections; ++s) {
        text += "section::{section_name: c" + std::to_string(s) +
                ", page_templates: [{id: " + std::to_string(id++) +
                ", type: container, story_name: s" + std::to_string(s) + "}]}\n";
        text += "storyline::{story_name: s" + std::to_string(s) + ", content_list: [";
        for (int p = 0; p < kParagraphsPerSection; ++p) {
            if (p) text += ", ";
            // The text goes between quotes without escaping, so the sentences must not contain a
            // double quote or backslash.
            text += "{id: " + std::to_string(id++) + ", type: text, content: \"" +
                    paragraphText(s * kParagraphsPerSection + p) + "\"}";
        }
        text += "]}\n";
    }
    return text;
}

class BookOnDisk {
  public:
    BookOnDisk() {
        BookFactory::initialize();
        dir_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
        boost::filesystem::create_directories(dir_);
        std::string path = (dir_ / "book.txt").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before openBook reads it.
        std::ofstream(path, std::ios::binary) << bookText();
        if (openBook(book_, path.c_str()) == 0) book_->getBookContent(content_);
    }
    ~BookOnDisk() {
        // Content and book are released before their directory is removed and the factory is
        // terminated.
        content_.reset();
        book_.reset();
        boost::system::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        boost::filesystem::remove_all(dir_, ec);
        BookFactory::terminate();
    }
    std::shared_ptr<IDigitalBook> book_;
    std::shared_ptr<IBookContent> content_;

  private:
    boost::filesystem::path dir_;
};

void BM_DocumentWordIterator(benchmark::State& state) {
    // Built outside the timed loop, so writing and opening the book are not measured.
    BookOnDisk disk;
    if (!disk.content_) {
        state.SkipWithError("book did not open");
        return;
    }
    std::shared_ptr<IReadingOrder> order;
    disk.content_->getDefaultReadingOrder(order);
    std::int64_t words = 0;
    for (auto _ : state) {
        // A pass uses up its iterator, so a new one is made per iteration and its creation is part
        // of the measured time.
        std::shared_ptr<IWordIterator> iterator;
        if (disk.content_->createDocumentWordIterator(order, iterator, kPunctuationJoins,
                                                      nullptr) != 0) {
            state.SkipWithError("no iterator");
            // SkipWithError only marks the run as failed; the return is what leaves the function.
            return;
        }
        std::shared_ptr<IWord> word;
        while (iterator->next(word) == 0) ++words;
        benchmark::DoNotOptimize(word);
    }
    // The count covers all iterations, and kIsRate divides it by the elapsed time.
    state.counters["words/s"] =
        benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DocumentWordIterator)->Unit(benchmark::kMillisecond);

// The same paragraphs handed to ICU one at a time, counting the segments that hold a
// letter or number (what a reader would call words).
void BM_BareICUWordBreak(benchmark::State& state) {
    // Converted ahead of the timed loop, so the ICU figure leaves out the UTF-8 decoding.
    std::vector<icu::UnicodeString> paragraphs;
    for (int p = 0; p < kSections * kParagraphsPerSection; ++p) {
        paragraphs.push_back(icu::UnicodeString::fromUTF8(paragraphText(p)));
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaker(
        icu::BreakIterator::createWordInstance(icu::Locale::getEnglish(), status));
    if (U_FAILURE(status)) {
        state.SkipWithError("no ICU word break iterator");
        return;
    }
    std::int64_t words = 0;
    for (auto _ : state) {
        for (auto const& text : paragraphs) {
            breaker->setText(text);
            // setText puts the iterator at the start, so the first next() returns the end of the
            // first piece.
            for (int end = breaker->next(); end != icu::BreakIterator::DONE;
                 end = breaker->next()) {
                // The rule status describes the piece that just ended; UBRK_WORD_NONE covers
                // spaces and punctuation.
                if (breaker->getRuleStatus() != UBRK_WORD_NONE) ++words;
            }
        }
    }
    state.counters["words/s"] =
        benchmark::Counter(static_cast<double>(words), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareICUWordBreak)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
