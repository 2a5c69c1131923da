// The parameters of a first indexed layout pass and the order of page indexes.
#include <gtest/gtest.h>

#include <string>

#include "qz/render/document/ContentLayoutParams.h"
#include "qz/render/document/ContentProvider.h"

namespace qz {
namespace {

// Checks what the layout parameter builder hands back for sound and unsound inputs, and how page
// indexes compare. Both tests walk a table of cases, with a trace that names the failing row. The
// builder test captures standard output while the parameters are built and compares the whole
// text, so these messages have to match to the last character, newline included, and in the order
// they are printed.
constexpr const char* kBothEmpty =
    "IContentLayoutParams: Initialized with invalid start and end positions\n";
constexpr const char* kNoLimit =
    "IContentLayoutParams: fMaxPageCountFromBeginning is initialized with an invalid value\n";
constexpr const char* kInvalid =
    "IContentLayoutParams: Initialized with invalid inputs for ContentProvider\n";

// One position, start or end, together with a limit above 0 is enough. Each missing input logs its
// own message, positions before limit, and the summary line comes last, so "neither" expects all
// three.
TEST(ContentLayoutParamsTest, OnlySoundInputsBuildValidParameters) {
    const qzsdk::Position somewhere(42, qzsdk::ElementOffset::scalar(3));
    const struct {
        const char* name;
        qzsdk::Position start;
        qzsdk::Position end;
        uint32_t limit;
        bool valid;
        std::string log;
    } cases[] = {
        {"start and limit", somewhere, {}, 1, true, ""},
        {"end and limit", {}, somewhere, 5, true, ""},
        {"no positions", {}, {}, 3, false, std::string(kBothEmpty) + kInvalid},
        {"no limit", somewhere, {}, 0, false, std::string(kNoLimit) + kInvalid},
        {"neither", {}, {}, 0, false, std::string(kBothEmpty) + kNoLimit + kInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so the check below compares pointers: sound parameters must
        // hand back this very object, not an equal one.
        auto data = std::make_shared<AdditionalComputedLayoutData>();
        ::testing::internal::CaptureStdout();
        const IContentLayoutParams params = IContentLayoutParams::Builder()
                                                .withStartPosition(c.start)
                                                .withEndPosition(c.end)
                                                .withMaxPageCountFromBeginning(c.limit)
                                                .withAdditionalComputedLayoutData(data)
                                                .build();
        // Fetching the text also ends the capture, which has to happen before the next case starts
        // another.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.log);
        EXPECT_EQ(params.isValid(), c.valid);
        // Unsound input is dropped as a whole. In "no positions" the limit 3 was acceptable, yet
        // the getter returns 0 and the data is null.
        EXPECT_EQ(params.getStartPosition(), c.valid ? c.start : qzsdk::Position());
        EXPECT_EQ(params.getEndPosition(), c.valid ? c.end : qzsdk::Position());
        EXPECT_EQ(params.getMaxPageCountFromBeginning(), c.valid ? c.limit : 0u);
        EXPECT_EQ(params.getAdditionalComputedLayoutData(), c.valid ? data : nullptr);
    }
}

TEST(PageIndexTest, IndexesCompareBySectionThenPageAndInvalidOnesFirst) {
    using Layout::IPageIndex;
    const IPageIndex invalid;
    // Section 2 and page 4 are filled in, but with key 0 the index still counts as invalid; b,
    // with a nonzero key, is valid even at page -1.
    const IPageIndex placeholder{0, 2, 4};
    const IPageIndex a{7, 1, 5};
    const IPageIndex b{7, 2, -1};
    const IPageIndex bOtherKey{9, 2, -1};
    const struct {
        IPageIndex first;
        IPageIndex second;
        Layout::PageOrder order;
    } cases[] = {
        {a, b, Layout::Before},
        {b, a, Layout::After},
        {b, bOtherKey, Layout::After},  // the key is not ordered, but they differ
        {a, a, Layout::Same},
        {a, invalid, Layout::OnlyFirstValid},
        {placeholder, a, Layout::OnlySecondValid},
        {placeholder, invalid, Layout::NeitherValid},
    };
    // For a and b the section decides, 1 before 2, although a's page 5 is greater than b's -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.first.sectionIndex << "/" << c.first.pageIndex << " vs "
                     << c.second.sectionIndex << "/" << c.second.pageIndex);
        EXPECT_EQ(Layout::comparePageIndexes(c.first, c.second), c.order);
    }
    EXPECT_FALSE(placeholder.isValid());
    // An invalid index does not even equal itself, much like a floating-point NaN, so use
    // isValid() rather than comparing with a default index.
    EXPECT_FALSE(invalid == invalid);
}

}  // namespace
}  // namespace qz
