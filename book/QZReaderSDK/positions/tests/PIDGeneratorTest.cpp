// A section's PIDs counted from its content: text one PID a character, a structure
// without content one PID, an embedded structure from the PID of its place; the elements
// recorded under their section.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>

#include "model/DigitalBook.h"
#include "positions/PIDGenerator.h"
#include "positions/PositionConditions.h"
#include "qzsdk/ISymbolTable.h"

namespace qzsdk {
namespace {

// The book has no position map, so the PIDs can only come from counting its content. The image
// sits between two strings of element 11 to force an embedded structure into the middle of a text.
char const* const kPIDGeneratorBook =
    "QuorinDigitalBook\n"
    "document_data::{max_id: 900, reading_orders: [{reading_order_name: default, "
    "sections: [c1]}]}\n"
    "section::{section_name: c1, page_templates: [{id: 10, type: container, story_name: s1}]}\n"
    "storyline::{story_name: s1, content_list: [{id: 11, type: text, content_list: [\"abcde\", "
    "{id: 12, type: image}, \"fgh\"]}, {id: 13, type: container}]}\n";

// The expected map is worked out by hand from the content. Each entry starts a run: its element
// and offset hold at its PID and go up together until the next entry.
TEST(PIDGenerator, CountsTextEmbeddedAndEmptyStructures) {
    auto dir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
    boost::filesystem::create_directories(dir);
    std::string path = (dir / "book.txt").string();
    std::ofstream(path, std::ios::binary) << kPIDGeneratorBook;
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(openBook(book, path.c_str()), 0);
    SymbolID c1 = book->getSymbolTable()->stringToSymbol("c1", -1);

    std::unordered_set<ElementID> elements;
    std::vector<PIDMapEntry> map;
    ElementBuckets buckets;
    // The generator fills the containers passed to it and starts counting at the last argument,
    // here 1. It gets a plain pointer to the book, so the book must stay open while it works.
    PIDGenerator generator(book.get(), elements, map, buckets, 1);
    ASSERT_EQ(generator.generateSection(c1, true), 0);
    // The template at 1; "abcde" from 2; the image embedded at 7; "fgh" from 8; the empty
    // container at 11.
    std::vector<std::tuple<std::uint32_t, ElementID, std::uint32_t>> entries;
    for (PIDMapEntry const& e : map) entries.emplace_back(e.pid, e.elementId, e.offset);
    using E = std::tuple<std::uint32_t, ElementID, std::uint32_t>;
    // PID 7 appears twice: as offset 5 of element 11, the place of the image, and as the start of
    // element 12. That place uses up one offset, so "fgh" continues at offset 6, not 5.
    EXPECT_EQ(entries, (std::vector<E>{E{1, 10, 0}, E{2, 11, 0}, E{7, 11, 5}, E{7, 12, 0},
                                       E{8, 11, 6}, E{11, 13, 0}}));
    // The next free PID is one past the empty container at 11; a following section would be
    // counted from there.
    EXPECT_EQ(generator.nextPid(), 12u);
    for (ElementID element : {10u, 11u, 12u, 13u}) {
        EXPECT_EQ(elements.count(element), 1u) << element;
        // The bucket is chosen by the hash of the element's name, and within it the element leads
        // to its section. `changed` marks a bucket that received entries.
        ElementBucket const& bucket = buckets[eidHash(book.get(), element)];
        ASSERT_EQ(bucket.sections.count(element), 1u) << element;
        EXPECT_EQ(bucket.sections.at(element), c1);
        EXPECT_TRUE(bucket.changed);
    }
    // Every PID maps to a position and back.
    for (std::uint32_t pid = 1; pid < generator.nextPid(); ++pid) {
        Position position;
        ASSERT_EQ(pidToPosition(map, pid, position), 0) << pid;
        std::uint32_t back = 0;
        ASSERT_EQ(positionToPID(map, position, back), 0) << pid;
        EXPECT_EQ(back, pid);
    }
    std::uint32_t pid = 0;
    // Element 11 ends at offset 8, the "h" at PID 10. Offset 9 would be PID 11, which already
    // belongs to element 13, so it is not found.
    EXPECT_EQ(positionToPID(map, Position(11, ElementOffset::scalar(9)), pid), 10);

    // Counting again from the start gives the same map.
    std::vector<PIDMapEntry> again;
    std::unordered_set<ElementID> againElements;
    // The elements and the map are fresh, but the buckets are the ones already filled, so earlier
    // entries there must not change the count.
    PIDGenerator second(book.get(), againElements, again, buckets, 1);
    ASSERT_EQ(second.generateSection(c1, true), 0);
    std::vector<E> againEntries;
    for (PIDMapEntry const& e : again) againEntries.emplace_back(e.pid, e.elementId, e.offset);
    EXPECT_EQ(againEntries, entries);
    EXPECT_EQ(againElements, elements);
    EXPECT_EQ(second.nextPid(), generator.nextPid());
    // The symbol is registered but names no section, so generation has to report failure.
    EXPECT_NE(second.generateSection(book->getSymbolTable()->registerSymbol("nowhere", 7), true),
              0);

    book.reset();
    boost::system::error_code ec;
    boost::filesystem::remove_all(dir, ec);
}

// The bytes of "AB" are 65 and 66; their sum 131 modulo 67 is bucket 64. The hash uses the name
// and not the symbol's number, so an element keeps its bucket when its number differs between
// books.
TEST(PIDGenerator, ElementBucketsSumTheBytesOfTheName) {
    auto dir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
    boost::filesystem::create_directories(dir);
    std::string path = (dir / "book.txt").string();
    std::ofstream(path, std::ios::binary) << kPIDGeneratorBook;
    std::shared_ptr<IDigitalBook> book;
    ASSERT_EQ(openBook(book, path.c_str()), 0);
    SymbolID ab = book->getSymbolTable()->registerSymbol("AB", 2);
    EXPECT_EQ(eidHash(book.get(), ab), (65u + 66u) % 67u);
    book.reset();
    boost::system::error_code ec;
    boost::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace qzsdk
