// Tests of the font creator: face and data location, defaults, nesting, locations outside
// the book, and failures.
#include <gtest/gtest.h>

#include "MoreFragmentsBook.h"
#include "fragments/FontCreator.h"
#include "model/EmbeddedFontRecord.h"

namespace moretest {
namespace {

using qzsdk::EmbeddedFontRecord;
using qzsdk::FontCreator;
using qzsdk::qzSymbol;

// Skips cstring() when the length is 0, since building a std::string from a null pointer is
// undefined behaviour.
std::string text(qzds::ImmutableString const& s) {
    return s.length() ? std::string(s.cstring(), s.length()) : std::string();
}

class FontCreatorTest : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    // The record is filled in place through the reference and not handed over at the end. That is
    // why fields read before an error stay in it, as FailureKeepsWhatWasRead expects.
    int read(std::string const& ion, EmbeddedFontRecord& record) {
        return FontCreator(&book).createEmbeddedFont(record, book.fragment(GetParam(), ion));
    }

    RecordingBook book;
};

TEST_P(FontCreatorTest, FaceAndData) {
    // The resource is stored under the same path that the location field names, and before the
    // read, so that the creator can find the data.
    book.storage().addResource("fonts/serif.ttf", {0, 1, 0, 0});
    EmbeddedFontRecord record;
    ASSERT_EQ(read("{font_family: \"Serif\", font_style: italic, font_weight: bold,"
                   " location: \"fonts/serif.ttf\", version_info: {version: {major_version: 1}}}",
                   record),
              0);
    EXPECT_EQ(text(record.family), "Serif");
    EXPECT_EQ(record.style, qzSymbol("italic"));
    EXPECT_EQ(record.weight, qzSymbol("bold"));
    // font_stretch is not in the fragment, so it shows the default next to the two values that
    // were read.
    EXPECT_EQ(record.stretch, qzSymbol("normal"));
    EXPECT_EQ(text(record.location), "fonts/serif.ttf");
    EXPECT_TRUE(record.data);
    // The path is the book's directory followed by the location: /books/one/ and fonts/serif.ttf.
    EXPECT_EQ(text(record.resolvedPath), "/books/one/fonts/serif.ttf");
}

TEST_P(FontCreatorTest, DefaultsWithoutLocation) {
    EmbeddedFontRecord record;
    // "heavy" is a string where a symbol is expected; neither it nor the unknown list and number
    // make the read fail.
    ASSERT_EQ(read("{font_weight: \"heavy\", other: [1], more: 5}", record), 0);
    EXPECT_EQ(text(record.location), "");
    EXPECT_EQ(text(record.resolvedPath), "");
    EXPECT_FALSE(record.data);
    // Face fields that are no symbols keep their defaults.
    for (auto symbol : {record.style, record.weight, record.stretch}) {
        EXPECT_EQ(symbol, qzSymbol("normal"));
    }
}

TEST_P(FontCreatorTest, NestedStructsAreReadAsTheTopLevel) {
    EmbeddedFontRecord record;
    // The family sits one struct down and the stretch two, yet both land in the same record. The
    // names of the enclosing fields, face and deeper, play no part.
    ASSERT_EQ(read("{face: {font_family: \"Inner\", deeper: {font_stretch: condensed}}}", record),
              0);
    EXPECT_EQ(text(record.family), "Inner");
    EXPECT_EQ(record.stretch, qzSymbol("condensed"));
}

TEST_P(FontCreatorTest, LocationsOutsideTheBookGetNoFileName) {
    // An empty fileName means that no path is expected. In fonts/../../f.ttf the first .. only
    // undoes fonts, and the second one leaves the book's directory, so it is refused like
    // ../other/f.ttf.
    struct Case {
        char const* location;
        char const* fileName;
    } cases[] = {
        {"f.ttf", "/books/one/f.ttf"},
        {"/etc/fonts/f.ttf", ""},
        {"../other/f.ttf", ""},
        {"fonts/../../f.ttf", ""},
        {"", ""},
    };
    for (auto const& tc : cases) {
        EmbeddedFontRecord record;
        // A refused location is not an error: the result is 0 and the location is kept as written,
        // while only the resolved path stays empty.
        ASSERT_EQ(read(std::string("{location: \"") + tc.location + "\"}", record), 0);
        EXPECT_EQ(text(record.location), tc.location);
        EXPECT_EQ(text(record.resolvedPath), tc.fileName) << tc.location;
        // This test adds no resource, so f.ttf has a path but no data; the path does not depend on
        // the data being found.
        EXPECT_FALSE(record.data) << tc.location;
    }
}

TEST_P(FontCreatorTest, UnboundedNestingEndsInAnError) {
    std::string ion;
    for (int i = 0; i < 5000; ++i) ion += "{a: ";
    ion += "{font_family: \"x\"}";
    // Closes the 5000 structs opened above, so the text is well formed and only its depth can
    // cause the error.
    for (int i = 0; i < 5000; ++i) ion += "}";
    EmbeddedFontRecord record;
    EXPECT_EQ(read(ion, record), 4);
}

TEST_P(FontCreatorTest, FailureKeepsWhatWasRead) {
    EmbeddedFontRecord record;
    // The family is read before the nested struct fails. The error passes up from the inner level
    // and is returned as 4, but the record is not reset.
    EXPECT_EQ(read("{font_family: \"Kept\", inner: {bad: vzt_id::\"\"}}", record), 4);
    EXPECT_EQ(text(record.family), "Kept");
    EmbeddedFontRecord empty;
    EXPECT_EQ(read("", empty), 4);
}

INSTANTIATE_TEST_SUITE_P(BothForms, FontCreatorTest, ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) { return formName(info.param); });

}  // namespace
}  // namespace moretest
