// The Ion form of serialized positions, read through the position reader.
#include <gtest/gtest.h>

#include "FragmentIon.h"
#include "TestBook.h"
#include "fragments/PositionReaderUtils.h"
#include "qzsdk/FormatSymbolTables.h"

namespace {

using qzsdk::ElementOffset;
using qzsdk::Position;
using qzsdk::PositionReaderUtils;

// A field that is neither the id nor the offset, here `pid`, ends up in the properties of the
// position, under `kPositionPid`.
TEST(PositionReader, ElementOffsetAndProperties) {
    // No `TestBook` is made in these tests, so each calls this itself before it reads a position.
    fragtest::initBookLibrary();
    Position position;
    ASSERT_EQ(PositionReaderUtils::deserializePosition(
                  fragtest::textFragment("{id: 42, offset: 7, pid: 9}"), position),
              0);
    EXPECT_EQ(position.getElementID(), 42u);
    EXPECT_EQ(position.getElementOffset().kind(), ElementOffset::Scalar);
    EXPECT_EQ(position.getElementOffset().value(), 7u);
    ASSERT_TRUE(position.getProperties());
    EXPECT_TRUE(position.getProperties()->hasProperty(qzsdk::kPositionPid));
}

TEST(PositionReader, ComplexOffsetsAndFloats) {
    fragtest::initBookLibrary();
    Position position;
    // The id is given as a float and its fraction is dropped, not rounded: 3.9 becomes 3. A struct
    // as offset makes the offset `Complex`.
    ASSERT_EQ(PositionReaderUtils::deserializePosition(
                  fragtest::textFragment("{id: 3.9e0, offset: {x: 1, y: [2, 3]}}"), position),
              0);
    EXPECT_EQ(position.getElementID(), 3u);
    EXPECT_EQ(position.getElementOffset().kind(), ElementOffset::Complex);
    auto const* holder = position.getElementOffset().storage().complex();
    // Fatal, because the next line dereferences the holder.
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(PositionReaderUtils::isValidComplexPositionValue(holder->data(), true));
}

TEST(PositionReader, BrokenInputLeavesThePosition) {
    fragtest::initBookLibrary();
    // An empty stream, a struct cut before its close, and a top value that is not a struct.
    for (char const* ion : {"", "{id: 4", "5"}) {
        // Made anew for each input with a known id. In "{id: 4" the id can be read before the
        // input breaks off, yet 11 must remain, so nothing may be stored until the whole struct
        // has been read.
        Position position(11, ElementOffset::scalar(2));
        EXPECT_EQ(PositionReaderUtils::deserializePosition(fragtest::textFragment(ion), position),
                  4)
            << ion;
        EXPECT_EQ(position.getElementID(), 11u);
    }
    Position untouched;
    // A missing stream gives the same code, 4, as broken input.
    EXPECT_EQ(PositionReaderUtils::deserializePosition(nullptr, untouched), 4);
}

}  // namespace
