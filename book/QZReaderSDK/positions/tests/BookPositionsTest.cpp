// The positions of an opened book from the text storage: reading-order bounds and the
// reading order of a position, the first location of each section, anchors and locations
// as objects of the book, switches into another reading order and object-id texts.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>

#include "../../fragments/tests/support/TestBook.h"
#include "content/VZTIDToEIDMap.h"
#include "model/Anchor.h"
#include "model/DigitalBook.h"
#include "model/DocSection.h"
#include "model/IBookPositionInfo.h"
#include "positions/BookPositionInfo.h"
#include "positions/LocationInfo.h"
#include "storage/QZTextStorage.h"

namespace qzsdk {
namespace {

// Sections c1 and c2 read in `default`, c3 in `side`. PIDs: 10 at 0, 11 from 1 to 200, 12
// from 201 to 300, 20 at 301, 21 from 302 to 401, 30 at 402, 31 from 403 to 452.
char const* const kBook =
    "QuorinDigitalBook\n"
    "document_data::{max_id: 900, reading_orders: ["
    "{reading_order_name: default, sections: [c1, c2]}, "
    "{reading_order_name: side, sections: [c3]}]}\n"
    "section::{section_name: c1, page_templates: [{id: 10, type: text, story_name: s1}], "
    "reading_order_switch_map: [{target_reading_order: side, switch_map: ["
    "{source_position: {id: 11, offset: 0}, target_position: {id: 31, offset: 0}}, "
    "{source_position: {id: 12, offset: 0}, target_position: {id: 31, offset: 30}}]}]}\n"
    "section::{section_name: c2, page_templates: [{id: 20, type: text, story_name: s2}]}\n"
    "section::{section_name: c3, page_templates: [{id: 30, type: text, story_name: s3}]}\n"
    "storyline::{story_name: s1, content_list: [{id: 11, type: text, content: \"one\"}, "
    "{id: 12, type: text, content: \"two\"}]}\n"
    "storyline::{story_name: s2, content_list: [{id: 21, type: text, content: \"three\"}]}\n"
    "storyline::{story_name: s3, content_list: [{id: 31, type: text, content: \"four\"}]}\n"
    "structure::{vzt_id: s_named, type: text, content: \"named\"}\n"
    "anchor::{anchor_name: a1, position: {id: 21, offset: 5}}\n"
    "position_map::[{section_name: c1, contains: [10, 11, 12]}, "
    "{section_name: c2, contains: [20, 21]}, {section_name: c3, contains: [30, 31]}]\n"
    "position_id_map::[[0, 10], [1, 11], [200, 12], [100, 20], [1, 21], [100, 30], [1, 31], "
    "[50, 99]]\n";

// Each test gets its own copy of kBook, written to disk and opened through openBook, so the tests
// run over a real text storage. The entries of position_id_map pair the PID distance from the
// previous entry with an element: [0, 10], [1, 11], [200, 12] put element 10 at 0, 11 at 1 and 12
// at 201. The distances add up to 453 at the closing entry, so the largest PID is 452. Changing
// one distance moves every later PID, and with it most numbers expected below.
class BookPositions : public ::testing::Test {
  protected:
    void SetUp() override {
        // A random directory name keeps tests that run at the same time from overwriting each
        // other's book.txt.
        dir_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path();
        boost::filesystem::create_directories(dir_);
        std::string path = (dir_ / "book.txt").string();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file. A named stream would still be open, and perhaps unflushed, when openBook reads
        // the path.
        std::ofstream(path, std::ios::binary) << kBook;
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use book_ and
        // info_ without checking them. TearDown still runs, which is why it has to cope with
        // pointers that were never set.
        ASSERT_EQ(openBook(book_, path.c_str()), 0);
        ASSERT_EQ(book_->getBookPositionInfo(info_), 0);
        ASSERT_TRUE(info_);
    }
    void TearDown() override {
        // The position info goes first because it was obtained from the book, and both go before
        // the directory that holds the book's file.
        info_.reset();
        book_.reset();
        boost::system::error_code ec;
        // The overload with an error code does not throw, so a directory that cannot be removed
        // does not fail the test.
        boost::filesystem::remove_all(dir_, ec);
    }
    SymbolID symbol(char const* text) { return book_->getSymbolTable()->stringToSymbol(text, -1); }
    // ASSERT macros need a function returning void, so a failed conversion is recorded with EXPECT
    // and the caller goes on with whatever pid holds, 0 unless the call changed it.
    unsigned pidOf(Position const& position) {
        unsigned pid = 0;
        EXPECT_EQ(info_->getPIDForPosition(position, pid), 0);
        return pid;
    }

    boost::filesystem::path dir_;
    std::shared_ptr<IDigitalBook> book_;
    std::shared_ptr<IBookPositionInfo> info_;
};

Position at(ElementID element, std::uint32_t offset) {
    return Position(element, ElementOffset::scalar(offset));
}

TEST_F(BookPositions, ReadingOrdersHaveBoundsAndHoldTheirPositions) {
    unsigned max = 0;
    ASSERT_EQ(info_->getMaxPID(max), 0);
    // The last entry starts element 31 at 403 and the closing distance of 50 ends it at 452.
    EXPECT_EQ(max, 452u);
    struct Case {
        char const* order;
        unsigned first, last;
    };
    // The bounds are inclusive and adjoin: `default` ends with element 21 at 302 + 99 = 401, and
    // `side` starts with template 30 at 402.
    for (Case c : {Case{"default", 0, 401}, Case{"side", 402, 452}}) {
        Position first, last;
        ASSERT_EQ(info_->getFirstPositionForReadingOrder(symbol(c.order), first), 0) << c.order;
        ASSERT_EQ(info_->getLastPositionForReadingOrder(symbol(c.order), last), 0) << c.order;
        EXPECT_EQ(pidOf(first), c.first) << c.order;
        EXPECT_EQ(pidOf(last), c.last) << c.order;
    }
    Position none;
    // c1 is a known symbol but names a section, not a reading order, so the lookup has to fail
    // instead of falling back to a default.
    EXPECT_EQ(info_->getFirstPositionForReadingOrder(symbol("c1"), none), 13);
    // Every position of the book lies in the reading order of its section.
    for (unsigned pid = 0; pid <= max; ++pid) {
        Position position;
        ASSERT_EQ(info_->getPositionForPID(pid, position), 0);
        // Reset for each PID so that a result left from the previous PID cannot satisfy the
        // comparison.
        SymbolID order = 0;
        ASSERT_EQ(info_->findReadingOrderContaining(position, order), 0) << pid;
        EXPECT_EQ(order, symbol(pid <= 401 ? "default" : "side")) << pid;
    }
    SymbolID order = 0;
    // Element 77 has no entry in the position map, so no reading order contains it.
    EXPECT_EQ(info_->findReadingOrderContaining(at(77, 0), order), 10);
    // A section's last position is the one before the next section's first.
    Position last;
    ASSERT_EQ(info_->getLastPositionForSection(symbol("c1"), last), 0);
    // Element 12 covers 201 to 300, and c2 starts with template 20 at 301.
    EXPECT_EQ(pidOf(last), 300u);
}

TEST_F(BookPositions, SectionsStartInTheLocationOfTheirFirstPid) {
    // Locations start at PIDs 0, 128, 256 and 384.
    EXPECT_EQ(info_->getFirstLocationForSection(symbol("c1")), 1u);
    // c2 starts at PID 301, inside location 3 (256 to 383), although that location begins in c1. A
    // section's first location can therefore start before the section does.
    EXPECT_EQ(info_->getFirstLocationForSection(symbol("c2")), 3u);
    // c3 starts at PID 402, and 402 / 128 = 3, which is location 4 when counting from 1.
    EXPECT_EQ(info_->getFirstLocationForSection(symbol("c3")), 4u);
    // The method returns the location itself and not a result code, so an unknown section yields
    // 1, the same answer as for c1. Callers cannot tell the two apart by the value.
    EXPECT_EQ(info_->getFirstLocationForSection(symbol("unknown")), 1u);
    unsigned count = 0;
    ASSERT_EQ(info_->getNumberOfLocations(count), 0);
    EXPECT_EQ(count, 4u);
    // Positions, PIDs and locations round trip over every PID.
    for (unsigned pid = 0; pid <= 452; ++pid) {
        Position position;
        ASSERT_EQ(info_->getPositionForPID(pid, position), 0);
        EXPECT_EQ(pidOf(position), pid);
        unsigned byPid = 0, byPosition = 0;
        ASSERT_EQ(info_->getLocationForPID(pid, byPid), 0);
        ASSERT_EQ(info_->getLocationForPosition(position, byPosition), 0);
        // Integer division gives the number from 1: PID 127 is in location 1, PID 128 in location
        // 2, and PID 452 in location 4.
        EXPECT_EQ(byPid, pid / 128 + 1) << pid;
        EXPECT_EQ(byPosition, byPid) << pid;
    }
}

TEST_F(BookPositions, AnchorsAndLocationsAreObjectsOfTheBook) {
    // An object is looked up by name and type together; the returned interface is then cast to the
    // one that fits the type.
    auto anchorInfo = std::make_shared<VZTObjectInfo>(symbol("a1"), qzSymbol("anchor"));
    std::shared_ptr<IVZTObject> object;
    ASSERT_EQ(book_->getObject(anchorInfo, object), 0);
    auto anchor = std::dynamic_pointer_cast<IAnchor>(object);
    ASSERT_TRUE(anchor);
    Position target;
    ASSERT_EQ(anchor->getPosition(target), 0);
    // Element 21 starts at PID 302, so offset 5 is PID 307.
    EXPECT_EQ(pidOf(target), 307u);
    AnchorRecord record;
    std::shared_ptr<IBookContent> content;
    ASSERT_EQ(book_->getBookContent(content), 0);
    ASSERT_EQ(content->getAnchorRecord(symbol("a1"), record), 0);
    // The anchor object and the content's anchor record are two ways to the same stored position
    // and must agree.
    EXPECT_EQ(record.position, target);
    EXPECT_EQ(content->getAnchorRecord(symbol("nothing"), record), 2);

    // The book stores no location list: as an object the location map is missing.
    auto locationInfo =
        std::make_shared<VZTObjectInfo>(qzSymbol("location_map"), qzSymbol("location_map"));
    // `object` still holds the anchor from above, so only the result code says anything here.
    EXPECT_EQ(book_->getObject(locationInfo, object), 13);
}

TEST_F(BookPositions, SwitchesLeadIntoTheOtherReadingOrder) {
    struct Case {
        ElementID element;
        std::uint32_t offset;
        unsigned targetPid;
    };
    std::shared_ptr<IBookContent> content;
    ASSERT_EQ(book_->getBookContent(content), 0);
    std::shared_ptr<IDocSection> found;
    ASSERT_EQ(content->getDocSection(found, symbol("c1")), 0);
    // The switch maps are reached through the concrete DocSection, hence the cast from the
    // interface.
    auto section = std::dynamic_pointer_cast<DocSection>(found);
    ASSERT_TRUE(section);
    auto& maps = section->getReadingOrderSwitchMapWrapper()->getSwitchMaps();
    // Switch maps are keyed by the reading order they lead into; c1 stores one, for `side`, with
    // two switches.
    ASSERT_EQ(maps.count(symbol("side")), 1u);
    ASSERT_EQ(maps.at(symbol("side"))->size(), 2u);
    // Before the first switch the first switch's target counts.
    for (Case c : {Case{10, 0, 403}, Case{11, 0, 403}, Case{11, 150, 403}, Case{12, 0, 433},
                   Case{12, 99, 433}}) {
        Position out;
        ASSERT_EQ(info_->getEquivalentPositionInTargetReadingOrder(symbol("side"),
                                                                   at(c.element, c.offset), out),
                  0)
            << c.element << "/" << c.offset;
        EXPECT_EQ(pidOf(out), c.targetPid) << c.element << "/" << c.offset;
    }
    Position out;
    // c1 has no switch map into `default`, the order it already belongs to, and this is a failure,
    // not an unchanged position.
    EXPECT_EQ(info_->getEquivalentPositionInTargetReadingOrder(symbol("default"), at(11, 0), out),
              13);
    // An element without a PID cannot be placed among the switches, so it fails even though the
    // target order is known.
    EXPECT_EQ(info_->getEquivalentPositionInTargetReadingOrder(symbol("side"), at(77, 0), out), 13);
}

TEST_F(BookPositions, ObjectIdTextsOfTheTextStorage) {
    std::shared_ptr<IBookStorage> storage;
    ASSERT_EQ(book_->getBookStorage(storage), 0);
    auto text = std::dynamic_pointer_cast<QZTextStorage>(storage);
    ASSERT_TRUE(text);
    std::shared_ptr<VZTIDToEIDMap> map;
    ASSERT_EQ(text->getIdToEidMap(map), 0);
    // The pair is added through the storage's map and then read through info_, so both must work
    // on the same map. The lookups below depend on this line coming first.
    ASSERT_EQ(map->add("s_named", 777), 0);
    ElementID element = 0;
    ASSERT_EQ(info_->getEIDForVZTIDString("s_named", element), 0);
    EXPECT_EQ(element, 777u);
    std::string name;
    ASSERT_EQ(info_->getVZTIDStringForEID(element, name), 0);
    EXPECT_EQ(name, "s_named");
    // With a text storage an unknown name gives 13, which differs from the 19 that the TestBook
    // gets below.
    EXPECT_EQ(info_->getEIDForVZTIDString("no_such_name", element), 13);

    // The container is declared before `other`, which receives its address, so it is destroyed
    // after it.
    fragtest::TestBook container;
    BookPositionInfo other(&container);
    // On this book the id lookups and the calls that change the location map all end with 19, even
    // for arguments that are empty or null.
    EXPECT_EQ(other.getEIDForVZTIDString("s_named", element), 19);
    EXPECT_EQ(other.getVZTIDStringForEID(1, name), 19);
    EXPECT_EQ(other.deserializeLocationMap(nullptr), 19);
    EXPECT_EQ(other.setLocations({}), 19);
    EXPECT_EQ(other.removeLocationMap(), 19);
}

}  // namespace
}  // namespace qzsdk
