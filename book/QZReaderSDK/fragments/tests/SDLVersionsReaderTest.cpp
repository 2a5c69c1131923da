// The reader of the SDL-version fragment: (name, number) pairs appended to the caller's list.
#include <gtest/gtest.h>

#include <string>

#include "FragmentIon.h"
#include "TestBook.h"
#include "fragments/SDLVersionCreator.h"
#include "storage/BookFactory.h"

namespace {

using qzsdk::SDLVersionCreator;
using qzsdk::SDLVersionList;

// Reads a list of structs into pairs of a string index and a number. New pairs go behind those the
// caller's list already holds, while a failed read empties the list. The book library is
// initialised before each test and terminated after it.
class SDLVersionsReaderTest : public ::testing::Test {
  protected:
    void SetUp() override { qzsdk::BookFactory::initialize(); }
    void TearDown() override { qzsdk::BookFactory::terminate(); }
    // Names are compared by their index in the book's string table, the same form the reader
    // stores.
    qzstl::StringID text(char const* t) {
        return book.getStringTable()->findStringIndex(t, -1, true);
    }
    fragtest::TestBook book;
};

TEST_F(SDLVersionsReaderTest, PairsAreAppendedAndOddFieldsPassedOver) {
    // The existing pair shows that reading appends.
    SDLVersionList versions = {{77, 1}};
    ASSERT_EQ(SDLVersionCreator(&book).readSDLVersions(
                  fragtest::textFragment("[{major_version: \"sdl.a\", minor_version: 2},"
                                         " {minor_version: 3},"
                                         " {major_version: \"sdl.b\", minor_version: 4.75e0},"
                                         " {major_version: sdl_symbol, minor_version: \"7\"},"
                                         " {other: 1, major_version: \"sdl.c\"}]"),
                  versions),
              0);
    // A missing or mistyped half becomes 0 and the pair is kept: a symbol is no name, "7" is no
    // number, and 4.75 is cut to 4.
    SDLVersionList expected = {{77, 1}, {text("sdl.a"), 2}, {0, 3}, {text("sdl.b"), 4},
                               {0, 0},  {text("sdl.c"), 0}};
    EXPECT_EQ(versions, expected);
}

TEST_F(SDLVersionsReaderTest, UnreadableFragmentsEmptyTheList) {
    // The second list breaks off after a complete pair, and that pair is discarded too.
    for (std::string const& ion : {std::string(""), std::string("[{major_version: \"a\"}, 5")}) {
        SDLVersionList versions = {{77, 1}};
        EXPECT_EQ(SDLVersionCreator(&book).readSDLVersions(fragtest::textFragment(ion), versions),
                  4)
            << ion;
        EXPECT_TRUE(versions.empty()) << ion;
    }
    SDLVersionList versions = {{77, 1}};
    EXPECT_EQ(SDLVersionCreator(&book).readSDLVersions(nullptr, versions), 4);
    EXPECT_TRUE(versions.empty());
}

}  // namespace
