// Tests of the gradient creator: name, type and stops, defaults, colours out of range and
// unreadable fragments.
#include <gtest/gtest.h>

#include "MoreFragmentsBook.h"
#include "fragments/GradientCreator.h"

namespace moretest {
namespace {

using qzsdk::__GradientDefinition;
using qzsdk::GradientCreator;
using qzsdk::GradientStop;
using qzsdk::qzSymbol;

// Runs each test with text and binary input; the gradient comes back through a shared pointer,
// which lets the last test check that a failed read does not replace it.
class GradientCreatorTest : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override { fragtest::initBookLibrary(); }

    int read(std::string const& ion, std::shared_ptr<__GradientDefinition>& out) {
        return GradientCreator(&book).createGradient(out, book.fragment(GetParam(), ion));
    }

    RecordingBook book;
};

TEST_P(GradientCreatorTest, NameTypeAndStops) {
    std::shared_ptr<__GradientDefinition> gradient;
    // Colours are split into bytes and divided by 255: 0x00FF0000 gives red 255 / 255 = 1.0 with
    // green and blue 0. The last stop writes its colour as the decimal 2.5e1, which is accepted as
    // 25.
    ASSERT_EQ(read("{gradient_name: g1, gradient_type: radial, gradient_stops: ["
                   "{gradient_stop: 0, fill_color: 0x00FF0000, fill_opacity: 0.5},"
                   "{gradient_stop: 0.5, fill_color: 0x7F0000FF},"
                   "{gradient_stop: 0.25},"
                   "{gradient_stop: 0.5, fill_color: 2.5e1}]}",
                   gradient),
              0);
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->name, book.symbol("g1"));
    EXPECT_EQ(gradient->gradientType, qzSymbol("radial"));
    // The stop at 0.25 comes after 0.5 and is dropped; an equal offset is kept.
    ASSERT_EQ(gradient->stops.size(), 3u);
    // The values are offset, red, green, blue and opacity. The 0.5 at the end comes from
    // fill_opacity.
    EXPECT_EQ(gradient->stops[0], (GradientStop{0.0, 1.0, 0.0, 0.0, 0.5}));
    // The alpha byte of a colour is not used by the stop.
    EXPECT_EQ(gradient->stops[1], (GradientStop{0.5, 0.0, 0.0, 1.0, 1.0}));
    // 25 fits in the lowest byte, which is blue.
    EXPECT_DOUBLE_EQ(gradient->stops[2].blue, 25.0 / 255.0);
}

TEST_P(GradientCreatorTest, Defaults) {
    std::shared_ptr<__GradientDefinition> gradient;
    // Only the empty struct makes a stop; the number and the list beside it are skipped without an
    // error.
    ASSERT_EQ(read("{gradient_stops: [{}, 5, [1]], other: [a], more: {x: 1}}", gradient), 0);
    // 0 stands for a gradient without a name.
    EXPECT_EQ(gradient->name, 0u);
    EXPECT_EQ(gradient->gradientType, qzSymbol("none"));
    ASSERT_EQ(gradient->stops.size(), 1u);
    // A stop with no fields is opaque black at offset 1.0.
    EXPECT_EQ(gradient->stops[0], (GradientStop{1.0, 0.0, 0.0, 0.0, 1.0}));
}

TEST_P(GradientCreatorTest, ColoursOutOfRangeDoNotOverflow) {
    std::shared_ptr<__GradientDefinition> gradient;
    // None of the stops has an offset, so all three get 1.0. Equal offsets are kept, so none is
    // dropped by the ordering rule.
    ASSERT_EQ(read("{gradient_stops: [{fill_color: 1e30}, {fill_color: -1}, {fill_color: nan}]}",
                   gradient),
              0);
    ASSERT_EQ(gradient->stops.size(), 3u);
    EXPECT_EQ(gradient->stops[0], (GradientStop{1.0, 0.0, 0.0, 0.0, 1.0}));
    // -1 has all bits set as an integer, so each colour byte is 255 and the stop is white. The
    // value that is too large and the one that is not a number both give black.
    EXPECT_EQ(gradient->stops[1], (GradientStop{1.0, 1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(gradient->stops[2], (GradientStop{1.0, 0.0, 0.0, 0.0, 1.0}));
}

TEST_P(GradientCreatorTest, UnreadableFragmentLeavesTheCallerAlone) {
    auto previous = std::make_shared<__GradientDefinition>();
    // The second fragment breaks off inside a stop, after the name has been read. What was built
    // up to then must not reach the caller.
    for (char const* ion : {"", "{gradient_name: g1, gradient_stops: [{gradient_stop: 1"}) {
        std::shared_ptr<__GradientDefinition> gradient = previous;
        EXPECT_EQ(read(ion, gradient), 4) << ion;
        EXPECT_EQ(gradient, previous);
    }
}

INSTANTIATE_TEST_SUITE_P(BothForms, GradientCreatorTest,
                         ::testing::Values(Form::Text, Form::Binary),
                         [](auto const& info) { return formName(info.param); });

}  // namespace
}  // namespace moretest
