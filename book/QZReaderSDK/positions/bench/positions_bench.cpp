// Position to PID to location conversions over a whole-book PID map, and a whole-book
// content walk counting characters, each against a plain loop over the same data.
#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>
#include <vector>

#include "../../fragments/tests/support/TestBook.h"
#include "content/IContentIterator.h"
#include "model/ContentIterator.h"
#include "model/DigitalBook.h"
#include "model/ParagraphElement.h"
#include "model/Structure.h"
#include "positions/BookPositionInfo.h"
#include "storage/BookFactory.h"
#include "qzsdk/ISymbolTable.h"

namespace {

using namespace qzsdk;

// Times position, PID and location conversions, and a walk over a book's text, each beside a plain
// loop that does the same sum without the library. The conversion pair works on 2000 elements of
// 50 PIDs, so PIDs run from 0 to 99999. The walking pair uses a generated book written to a
// temporary directory and opened from there, whose texts are also kept in memory for the plain
// loop. Each pair reports its items in the same unit, so the two rates can be compared directly.
constexpr unsigned kElements = 2000;
constexpr unsigned kRun = 50;

// Builds "[0, 50, 50, ...]": the PID of the first entry, then one span for each element, so
// element 1 takes PIDs 0 to 49 and element 2 takes 50 to 99.
std::string wholeBookMap() {
    std::string map = "[0";
    for (unsigned i = 1; i <= kElements; ++i) map += ", " + std::to_string(kRun);
    return map + "]";
}

void BM_PositionPidLocation(benchmark::State& state) {
    fragtest::TestBook book;
    book.addTextFragment(qzSymbol("position_id_map"), book.symbol("pidmap"), wholeBookMap());
    BookPositionInfo info(&book);
    unsigned max = 0;
    info.getMaxPID(max);
    Position warm;
    info.getPositionForLocation(1, warm);  // the locations are made once
    for (auto _ : state) {
        unsigned sum = 0;
        // A step of 7 does not divide the span of 50, so successive elements are hit at different
        // offsets: PID 49 is the last of element 1, and PID 56 is offset 6 of element 2.
        for (unsigned pid = 0; pid <= max; pid += 7) {
            Position position;
            unsigned back = 0, location = 0;
            info.getPositionForPID(pid, position);
            info.getPIDForPosition(position, back);
            info.getLocationForPID(back, location);
            sum += location;
        }
        // Using the sum keeps the compiler from dropping the conversions as dead work.
        benchmark::DoNotOptimize(sum);
    }
    // Counts the PIDs visited, not the calls made: 99999 / 7 + 1 = 14286 a pass, the same as in
    // the plain table.
    state.SetItemsProcessed(state.iterations() * (max / 7 + 1));
}
BENCHMARK(BM_PositionPidLocation);

// What a caller would otherwise do: a table of every PID's element and offset, searched.
void BM_PlainPidTable(benchmark::State& state) {
    std::vector<std::uint32_t> starts;
    for (unsigned i = 0; i < kElements; ++i) starts.push_back(i * kRun);
    unsigned const max = kElements * kRun - 1;
    for (auto _ : state) {
        unsigned sum = 0;
        for (unsigned pid = 0; pid <= max; pid += 7) {
            // The last start not above the PID. The first start is 0, so stepping back one never
            // leaves the table. PID 105 finds start 100 at index 2, which is element 3 at offset
            // 5.
            auto it = std::upper_bound(starts.begin(), starts.end(), pid) - 1;
            unsigned element = static_cast<unsigned>(it - starts.begin()) + 1;
            unsigned offset = pid - *it;
            unsigned back = starts[element - 1] + offset;
            // PIDs 0 to 127 give 1 and PID 128 gives 2.
            sum += back / 128 + 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * (max / 7 + 1));
}
BENCHMARK(BM_PlainPidTable);

std::string const& sampleText() {
    static std::string const text =
        "The river ran slow past the mill, and the miller counted the sacks twice. ";
    return text;
}

// A book of 20 sections with 50 paragraphs each, and the same 1000 texts in memory. The
// constructor writes and opens the book; the destructor removes its directory.
struct SampleBook {
    SampleBook() {
        BookFactory::initialize();
        dir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
        boost::filesystem::create_directories(dir);
        std::string fragments =
            "QuorinDigitalBook\ndocument_data::{max_id: 90000, reading_orders: "
            "[{reading_order_name: default, sections: [";
        // The separator goes before each name but the first, giving "c0, c1, ...".
        for (int s = 0; s < 20; ++s) fragments += (s ? ", c" : "c") + std::to_string(s);
        fragments += "]}]}\n";
        for (int s = 0; s < 20; ++s) {
            std::string id = std::to_string(s);
            fragments += "section::{section_name: c" + id +
                         ", page_templates: [{id: " + std::to_string(10000 + s) +
                         ", type: container, story_name: s" + id +
                         "}]}\nstoryline::{story_name: s" + id + ", content_list: [";
            for (int p = 0; p < 50; ++p) {
                // Paragraph ids run from 100 to 149 in section 0 and from 2000 to 2049 in section
                // 19, so they meet neither each other nor the template ids from 10000 up, and all
                // stay below max_id.
                fragments += (p ? ", " : "") + std::string("{id: ") +
                             std::to_string(100 + s * 100 + p) + ", type: text, content: \"" +
                             sampleText() + "\"}";
                texts.push_back(sampleText());
            }
            fragments += "]}\n";
        }
        std::string path = (dir / "book.txt").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened as a book.
        std::ofstream(path, std::ios::binary) << fragments;
        openBook(book, path.c_str());
        sections.clear();
        for (int s = 0; s < 20; ++s) {
            std::string name = "c" + std::to_string(s);
            // Symbols come from the opened book's own table, so this has to follow openBook.
            sections.push_back(book->getSymbolTable()->stringToSymbol(name.c_str(), -1));
        }
    }
    ~SampleBook() {
        // Lets go of the book before its file is deleted; as a member it would otherwise outlive
        // this body.
        book.reset();
        boost::system::error_code ec;
        // With an error code the removal reports failure without throwing out of the destructor.
        boost::filesystem::remove_all(dir, ec);
    }
    boost::filesystem::path dir;
    std::shared_ptr<IDigitalBook> book;
    std::vector<SymbolID> sections;
    std::vector<std::string> texts;
};

void BM_ContentWalkCharacters(benchmark::State& state) {
    // Static, because the benchmark function may be entered several times while the iteration
    // count is being settled; the book is built once and outside the timed loop.
    static SampleBook sample;
    std::uint64_t characters = 0;
    for (auto _ : state) {
        std::shared_ptr<IContentIterator> iterator;
        ContentIterator::getInstance(sample.book.get(), sample.sections, nullptr, iterator, false,
                                     false);
        std::uint64_t count = 0;
        // The walk uses its iterator up, which is why each pass makes a new one. It starts at the
        // current structure and ends at the first null.
        for (auto structure = iterator->current(); structure; structure = iterator->next()) {
            for (auto const& element : structure->getContentElements()) {
                // The type check is what makes the cast to TextElement below valid.
                if (element && element->myType() == ParagraphElement::kText) {
                    count += static_cast<TextElement const&>(*element).getText().charLength();
                }
            }
        }
        characters += count;
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(characters));
}
BENCHMARK(BM_ContentWalkCharacters);

void BM_PlainTextLoop(benchmark::State& state) {
    static SampleBook sample;
    std::uint64_t characters = 0;
    for (auto _ : state) {
        std::uint64_t count = 0;
        for (std::string const& text : sample.texts) {
            // Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx:
            // C3 A9 counts once, for C3. The sample is plain ASCII, so each text gives 74.
            for (unsigned char c : text) count += (c & 0xC0) != 0x80;
        }
        characters += count;
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(characters));
}
BENCHMARK(BM_PlainTextLoop);

}  // namespace

BENCHMARK_MAIN();
