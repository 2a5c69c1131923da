// Locations of a read-only book: generated every 128 PIDs or read from the stored location
// list (PIDs before positions), converted to positions and PIDs and back, and written.
#include <gtest/gtest.h>

#include <vector>

#include "../../fragments/tests/support/TestBook.h"
#include "positions/BookPositionInfo.h"
#include "positions/LocationInfo.h"
#include "positions/LocationMapCreator.h"
#include "qzio/InputStreams.h"
#include "qzio/OutputStreams.h"
#include "writers/IonWriter.h"

namespace qzsdk {
namespace {

using fragtest::TestBook;

// A whole-book map of two elements: element 1 from PID 0, element 2 from `second`, up to
// `end` - 1.
void addWholeBookMap(TestBook& book, unsigned second, unsigned end) {
    // The fragment is a plain list of distances. For second = 150 and end = 301 it is [0, 150,
    // 151]: element 1 starts at 0, element 2 at 150, and the map ends before 301, so the largest
    // PID is 300. `end` must be greater than `second`, since the difference is unsigned.
    book.addTextFragment(
        qzSymbol("position_id_map"), book.symbol("pidmap"),
        "[0, " + std::to_string(second) + ", " + std::to_string(end - second) + "]");
}

// Every PID lies in the location whose start is the last not above it.
void expectEveryPidInItsLocation(BookPositionInfo& info) {
    // Collects the start PID of each location first and then checks every PID against its
    // neighbours in that list. The checks hold for generated and stored lists alike, as long as no
    // two starts are equal. A failed ASSERT leaves only this helper; the calling test goes on.
    unsigned max = 0, count = 0;
    ASSERT_EQ(info.getMaxPID(max), 0);
    ASSERT_EQ(info.getNumberOfLocations(count), 0);
    std::vector<unsigned> starts;
    for (unsigned location = 1; location <= count; ++location) {
        Position start;
        ASSERT_EQ(info.getPositionForLocation(location, start), 0) << location;
        unsigned pid = 0;
        ASSERT_EQ(info.getPIDForPosition(start, pid), 0) << location;
        unsigned back = 0;
        ASSERT_EQ(info.getLocationForPosition(start, back), 0);
        // A start belongs to the location it opens and not to the one before it.
        EXPECT_EQ(back, location);
        starts.push_back(pid);
    }
    for (unsigned pid = 0; pid <= max; ++pid) {
        unsigned location = 0;
        ASSERT_EQ(info.getLocationForPID(pid, location), 0) << pid;
        ASSERT_GE(location, 1u);
        ASSERT_LE(location, count);
        // PIDs in front of the first start also count as location 1, so the lower bound does not
        // apply to them.
        if (location > 1 || pid >= starts[0]) {
            EXPECT_LE(starts[location - 1], pid) << pid;
        }
        // The last location has no following start; it runs up to the largest PID.
        if (location < count) {
            EXPECT_LT(pid, starts[location]) << pid;
        }
    }
    unsigned location = 0;
    EXPECT_EQ(info.getLocationForPID(max + 1, location), 13);
    Position none;
    // Locations count from 1 to count, so both 0 and count + 1 are out of range.
    EXPECT_EQ(info.getPositionForLocation(0, none), 13);
    EXPECT_EQ(info.getPositionForLocation(count + 1, none), 13);
}

TEST(Locations, GeneratedEvery128Pids) {
    struct Case {
        unsigned second, end, before, after;
    };
    // Largest PID 300: 3 locations either way; 256: 2 counted before they are made, 3 made.
    for (Case c : {Case{150, 301, 3, 3}, Case{100, 257, 2, 3}, Case{5, 10, 1, 1}}) {
        TestBook book;
        addWholeBookMap(book, c.second, c.end);
        BookPositionInfo info(&book);
        unsigned count = 0;
        ASSERT_EQ(info.getNumberOfLocations(count), 0);
        EXPECT_EQ(count, c.before) << c.end;
        std::shared_ptr<std::vector<Position>> listed;
        ASSERT_EQ(info.getLocations(listed), 0);
        // Neither counting nor listing generates locations; the list is there but empty.
        EXPECT_TRUE(listed->empty());
        Position first;
        // Asking for a location's position is what generates the list, so the order of these calls
        // matters: moved further up, it would change the count expected before it.
        ASSERT_EQ(info.getPositionForLocation(1, first), 0);
        ASSERT_EQ(info.getNumberOfLocations(count), 0);
        EXPECT_EQ(count, c.after) << c.end;
        ASSERT_EQ(info.getLocations(listed), 0);
        EXPECT_EQ(listed->size(), c.after);
        expectEveryPidInItsLocation(info);
        EXPECT_EQ(info.getLocationInfo()->getObjectType(), qzSymbol("location_map"));
    }
}

TEST(Locations, StoredPidsComeBeforeStoredPositions) {
    TestBook book;
    addWholeBookMap(book, 100, 300);
    // The two stored lists differ on purpose, with two positions here and four PIDs below, so the
    // count shows which one was used.
    book.addTextFragment(qzSymbol("location_map"), book.symbol("lm"),
                         "[{reading_order_name: default, locations: [{id: 1, offset: 0}, "
                         "{id: 2, offset: 0}]}]");
    // The list of another reading order comes first, so the reader has to choose by name and not
    // by place.
    book.addTextFragment(qzSymbol("qz.location_pid_map"), book.symbol("lpm"),
                         "[{reading_order_name: other, locations: [0, 7]}, "
                         "{reading_order_name: default, locations: [0, 50, 120, 250]}]");
    BookPositionInfo info(&book);
    unsigned count = 0;
    ASSERT_EQ(info.getNumberOfLocations(count), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(info.getLocationInfo()->getObjectType(), qzSymbol("qz.location_pid_map"));
    Position position;
    // Location 3 starts at PID 120. Element 2 starts at 100, so the position is element 2 with
    // offset 20.
    ASSERT_EQ(info.getPositionForLocation(3, position), 0);
    EXPECT_EQ(position.getElementID(), 2u);
    EXPECT_EQ(position.getElementOffset().value(), 20u);
    struct Case {
        unsigned pid, location;
    };
    // The PIDs sit on both sides of each stored start: 49 is still in location 1, and 50 opens
    // location 2.
    for (Case c :
         {Case{0, 1}, Case{49, 1}, Case{50, 2}, Case{119, 2}, Case{120, 3}, Case{299, 4}}) {
        unsigned location = 0;
        ASSERT_EQ(info.getLocationForPID(c.pid, location), 0);
        EXPECT_EQ(location, c.location) << c.pid;
    }
    // Stored as PIDs, the book lists no location positions.
    std::shared_ptr<std::vector<Position>> listed;
    ASSERT_EQ(info.getLocations(listed), 0);
    EXPECT_TRUE(listed->empty());
    expectEveryPidInItsLocation(info);

    // With positions alone the starts are converted to PIDs: offsets 0 and 60 in element 1 give 0
    // and 60, and offset 10 in element 2 gives 100 + 10 = 110.
    TestBook positions;
    addWholeBookMap(positions, 100, 300);
    positions.addTextFragment(qzSymbol("location_map"), positions.symbol("lm"),
                              "[{reading_order_name: default, locations: [{id: 1, offset: 0}, "
                              "{id: 1, offset: 60}, {id: 2, offset: 10}]}]");
    BookPositionInfo stored(&positions);
    ASSERT_EQ(stored.getNumberOfLocations(count), 0);
    EXPECT_EQ(count, 3u);
    for (Case c :
         {Case{0, 1}, Case{59, 1}, Case{60, 2}, Case{109, 2}, Case{110, 3}, Case{299, 3}}) {
        unsigned location = 0;
        ASSERT_EQ(stored.getLocationForPID(c.pid, location), 0);
        EXPECT_EQ(location, c.location) << c.pid;
    }
    expectEveryPidInItsLocation(stored);
}

// Returns the text and hands the code back through `result`. An empty text can therefore mean a
// failed call or nothing to write, and callers have to check `result` as well.
std::string written(TestBook& book, LocationInfo& locations, int& result) {
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    // The stream writes into the buffer that `bytes` shares with it, which is how the output is
    // read back here.
    auto out = std::make_shared<qzio::__SimpleOStream_SharedBuffer>(bytes);
    _ion_writer_options options{};
    // Selects Ion text, so that the result can be read again as a text fragment.
    options.binary_output = 0;
    std::shared_ptr<IonWriter> writer;
    result = IonWriter::createIonWriter(writer, book.getSymbolTable(), book.getStringTable(), out,
                                        options);
    if (result != 0) return {};
    result = locations.serialize(writer, false);
    // The writer is closed before the bytes are copied, because an Ion writer may hold back output
    // until then.
    writer->close(false);
    return std::string(bytes->begin(), bytes->end());
}

TEST(Locations, WrittenListsReadBack) {
    TestBook book;
    addWholeBookMap(book, 150, 400);
    BookPositionInfo info(&book);
    LocationInfo locations(&book, &info);
    // Starts at a value other than 0, so the success expected below must come from the call.
    int result = -1;
    EXPECT_EQ(written(book, locations, result), "");  // nothing to write yet
    EXPECT_EQ(result, 0);
    // Passing true generates the missing list. PIDs 0 to 399 give starts at 0, 128, 256 and 384,
    // hence 4 positions.
    std::shared_ptr<std::vector<Position>> generated = locations.getLocationPositions(true);
    ASSERT_EQ(generated->size(), 4u);
    std::string text = written(book, locations, result);
    ASSERT_EQ(result, 0);
    LocationMap map;
    ASSERT_EQ(LocationMapCreator(&book).createLocationMap(map, fragtest::textFragment(text)), 0)
        << text;
    ASSERT_EQ(map.count(qzSymbol("default")), 1u);
    std::vector<Position> const& read = *map.at(qzSymbol("default"));
    ASSERT_EQ(read.size(), generated->size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        unsigned a = 0, b = 0;
        ASSERT_EQ(info.getPIDForPosition(read[i], a), 0);
        ASSERT_EQ(info.getPIDForPosition((*generated)[i], b), 0);
        EXPECT_EQ(a, b);
        // Positions are compared through their PIDs, and entry i must also be the i-th multiple of
        // the location size: 0, 128, 256, 384.
        EXPECT_EQ(a, i * LocationInfo::kPidsPerLocation);
    }

    // An empty list is refused with 1. The replacement after it holds one position and takes the
    // place of the four generated ones.
    EXPECT_EQ(locations.setLocationPositions(std::make_shared<std::vector<Position>>()), 1);
    auto replaced = std::make_shared<std::vector<Position>>(
        std::vector<Position>{Position(2, ElementOffset::scalar(4))});
    ASSERT_EQ(locations.setLocationPositions(replaced), 0);
    unsigned count = 0;
    ASSERT_EQ(locations.getNumberOfLocations(count), 0);
    EXPECT_EQ(count, 1u);

    TestBook pids;
    addWholeBookMap(pids, 150, 400);
    pids.addTextFragment(qzSymbol("qz.location_pid_map"), pids.symbol("lpm"),
                         "[{locations: [0, 99, 300]}]");
    BookPositionInfo pidInfo(&pids);
    LocationInfo stored(&pids, &pidInfo);
    // Used directly, a LocationInfo has to load the stored list before it can be written; the
    // first half of this test shows that writing without locations produces no text.
    ASSERT_EQ(stored.loadStored(), 0);
    text = written(pids, stored, result);
    ASSERT_EQ(result, 0);
    LocationPIDMap pidMap;
    ASSERT_EQ(
        LocationPIDMapCreator(&pids).createLocationPIDMap(pidMap, fragtest::textFragment(text)), 0)
        << text;
    // A list loaded as PIDs is written as PIDs again, not turned into positions. The stored struct
    // had no name, so it comes back under `default`.
    EXPECT_EQ(*pidMap.at(qzSymbol("default")), (std::vector<unsigned>{0, 99, 300}));
    EXPECT_NE(text.find("location_pid_map"), std::string::npos) << text;
}

TEST(Locations, BookWithoutStoredListLoadsNothingDirectly) {
    TestBook book;
    addWholeBookMap(book, 150, 400);
    BookPositionInfo info(&book);
    LocationInfo locations(&book, &info);
    // Loading directly reports the missing list and does not generate one.
    EXPECT_NE(locations.loadStored(), 0);
    TestBook empty;
    empty.addTextFragment(qzSymbol("location_map"), empty.symbol("lm"), "[]");
    BookPositionInfo none(&empty);
    LocationInfo emptyList(&empty, &none);
    // The fragment exists here but has no entry for any reading order, which ends with 1.
    EXPECT_EQ(emptyList.loadStored(), 1);
    unsigned count = 0;
    // Without PIDs there is nothing to count either.
    EXPECT_EQ(none.getNumberOfLocations(count), 13);
}

}  // namespace
}  // namespace qzsdk
