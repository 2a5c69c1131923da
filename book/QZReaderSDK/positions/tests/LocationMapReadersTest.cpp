// Location maps (positions per reading order) and location pid maps.
#include <gtest/gtest.h>

#include "../../fragments/tests/support/TestBook.h"
#include "positions/LocationMapCreator.h"

namespace qzsdk {
namespace {

using fragtest::TestBook;

// The same list is read once as text and once as binary, so both encodings have to give the same
// map.
TEST(LocationMapReader, PositionsPerReadingOrder) {
    for (bool binary : {false, true}) {
        TestBook book;
        SymbolID r1 = book.symbol("r1");
        // The input mixes the cases the reader must handle: a struct without a name, which goes to
        // `default`, the unknown fields `note` and `other`, a repeated name, and a name given as a
        // string.
        std::string ion =
            "[{locations: [{id: 5, offset: 0}, {id: 5, offset: 12}], note: 1}, "
            "{reading_order_name: r1, locations: [{id: 9}], other: [1]}, "
            "{reading_order_name: r1, locations: [{id: 10}]}, "
            "{reading_order_name: \"text\"}]";
        LocationMapCreator creator(&book);
        LocationMap map;
        auto stream =
            binary ? fragtest::binaryFragment(book.storage(), ion) : fragtest::textFragment(ion);
        ASSERT_EQ(creator.createLocationMap(map, stream), 0);
        // Four structs leave two keys, `default` and r1.
        ASSERT_EQ(map.size(), 2u);
        auto const& defaults = *map.at(qzSymbol("default"));
        ASSERT_EQ(defaults.size(), 2u) << binary;
        EXPECT_EQ(defaults[0], Position(5, ElementOffset::scalar(0)));
        EXPECT_EQ(defaults[1], Position(5, ElementOffset::scalar(12)));
        // The first struct of a name stays; a struct without locations adds its key.
        ASSERT_EQ(map.at(r1)->size(), 1u);
        EXPECT_EQ(map.at(r1)->front().getElementID(), 9u);
    }
}

// The three calls share one map on purpose: a call that fails does not clear what it has read.
// Callers must look at the result code and not take a filled map for success.
TEST(LocationMapReader, FailuresKeepWhatWasAdded) {
    TestBook book;
    LocationMapCreator creator(&book);
    LocationMap map;
    EXPECT_EQ(creator.createLocationMap(map, fragtest::textFragment("")), 4);
    EXPECT_EQ(creator.createLocationMap(map, fragtest::textFragment("{a: 1}")), 4);
    // The first struct is complete and is added under `default`; the input then breaks off inside
    // the second one, so the call ends with 4 while the first list stays.
    EXPECT_EQ(creator.createLocationMap(
                  map, fragtest::textFragment("[{locations: [{id: 1}]}, {reading_order_name: "
                                              "r2, locations: [{id: ")),
              4);
    EXPECT_EQ(map.count(qzSymbol("default")), 1u);
}

// Fractions are cut off and negative numbers become 0, so 2.9 is read as 2 and -5.0 as 0, without
// failing the list or shifting its later entries.
TEST(LocationPidMapReader, NumbersPerReadingOrder) {
    TestBook book;
    SymbolID r1 = book.symbol("r1");
    LocationPIDMapCreator creator(&book);
    LocationPIDMap map;
    ASSERT_EQ(creator.createLocationPIDMap(
                  map, fragtest::textFragment("[{reading_order_name: r1, locations: [1, 2.9, "
                                              "-5.0, 7]}, {locations: []}]")),
              0);
    EXPECT_EQ(*map.at(r1), (std::vector<unsigned>{1, 2, 0, 7}));
    // An empty list still creates its key; `at` would throw if it did not.
    EXPECT_TRUE(map.at(qzSymbol("default"))->empty());
}

}  // namespace
}  // namespace qzsdk
