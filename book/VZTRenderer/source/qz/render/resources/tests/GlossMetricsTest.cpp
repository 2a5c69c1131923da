// Gloss sizes from the settings and the default font, and fitting text to a height, which
// ends even for a text whose height never grows.
#include <gtest/gtest.h>

#include <memory>

#include "qz/render/resources/GlossMetrics.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextWrapper.h"

namespace qz {
namespace {

// A wrapper whose laid-out height is base + slope x font size.
class MeasuredWrapper : public __TextWrapper {
  public:
    // With base 0 and slope 2, a font size of 15 measures 30 high. With slope 0 the height stays
    // at the base whatever the size.
    MeasuredWrapper(float base, float slope) : base_(base), slope_(slope) {}
    void setSize(double, double, int) override {}
    void setSizeFromValues(const qzsdk::PropertyValue&, const qzsdk::PropertyValue&, int) override {
    }
    // Of the setters only this one has an effect; the others are empty because the measured size
    // depends on nothing else.
    void setFontSize(double size) override { size_ = size; }
    void setText(const char*, int) override {}
    void setProperty(qzsdk::PropertyName, const qzsdk::PropertyValue&) override {}
    void addStyleEvent(const std::shared_ptr<qzsdk::__PropertyList>&, int, int) override {}
    void setRangeProperty(qzsdk::PropertyName, const qzsdk::PropertyValue&, int, int) override {}
    void setProperties(const std::shared_ptr<qzsdk::__PropertyList>&) override {}
    qzds::IStringTable* getStringTable() override { return nullptr; }
    // Counts the layouts, so that the test can put a bound on the number of tries.
    void layout() override { ++layouts; }
    std::shared_ptr<__TextIterator> getTextIterator() override { return nullptr; }
    std::shared_ptr<RenderParagraph> getRenderParagraph() override { return nullptr; }
    void draw(__AbstractCanvas&, bool) override {}
    void drawAt(__AbstractCanvas&, float, float, bool, bool) override {}
    // The width is four times the font size, which lets the test tell which size was measured
    // last.
    void getSize(float* width, float* height) override {
        *width = static_cast<float>(size_) * 4.0f;
        *height = base_ + slope_ * static_cast<float>(size_);
    }
    void setColorTheme(const std::shared_ptr<IColorTheme>&) override {}
    bool usedFontFallback() override { return false; }
    int layouts = 0;

  private:
    float base_;
    float slope_;
    double size_ = 0.0;
};

TEST(GlossFitting, GrowsToTheTargetHeightAndStopsWhenTheHeightNeverGrows) {
    // A start of 0 means 8: with slope 1 the sizes 8 to 12 are tried and 12 reaches the target.
    // From 10 with slope 2 the heights run 20, 22 and on to 30 at size 15. A flat height uses up
    // all the steps, and as the first try is 8 the last is 8 + kMaxFitSteps - 1.
    const struct {
        const char* name;
        float base, slope, target;
        uint32_t start;
        bool reached;
        uint32_t size;  // the last size tried
    } cases[] = {
        {"from the default 8", 0, 1, 12, 0, true, 12},
        {"already tall enough", 0, 1, 5, 9, true, 9},
        {"from a given size", 0, 2, 30, 10, true, 15},
        {"a height that never grows", 3, 0, 10, 0, false, 8 + kMaxFitSteps - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuredWrapper wrapper(c.base, c.slope);
        // The size goes in as the starting point and comes back as the last one tried, even when
        // the target is not reached.
        uint32_t size = c.start;
        float width = 0, height = 0;
        EXPECT_EQ(fitTextWrapperToHeight(wrapper, c.target, size, width, height), c.reached);
        EXPECT_EQ(size, c.size);
        // The width must belong to the returned size, for the failed fit as well.
        EXPECT_FLOAT_EQ(width, 4.0f * static_cast<float>(c.size));
        EXPECT_LE(wrapper.layouts, static_cast<int>(kMaxFitSteps));
    }
}

TEST(GlossMetrics, SizesFollowTheDefaultFontWithFloorsInPoints) {
    LayoutSettings settings;
    settings.dpi = 144;  // 2 pixels a point
    // An ascent of 40 gives 0.55 x 40 = 22 and 0.07 x 40 = 2.8. An ascent of 4 would give 2.2 and
    // 0.28, so the floors of 5.5 x 2 = 11 and 0.5 x 2 = 1 pixels apply. For Chinese only the font
    // grows, 22 x 1.5 = 33; the gap stays 2.8.
    const struct {
        const char* language;
        float ascent, fontSize, gap;
    } cases[] = {
        {"en", 40, 22, 2.8f},  // 0.55 and 0.07 of the ascent
        {"en", 4, 11, 1},      // the floors: 5.5 pt and 0.5 pt
        {"zh", 40, 33, 2.8f},  // Chinese glosses are half again as large
    };
    for (const auto& c : cases) {
        settings.locale.language = c.language;
        const TalvenMetrics m = computeTalvenMetrics(settings, c.ascent);
        EXPECT_FLOAT_EQ(m.fontSize, c.fontSize) << c.language << " " << c.ascent;
        EXPECT_FLOAT_EQ(m.gap, c.gap) << c.language << " " << c.ascent;
        EXPECT_FLOAT_EQ(m.lineOffset, 0.35f * c.fontSize);
        // The extra line height is worked out from the same font size and gap: in the first case
        // 22 x 1.35 + 6 x 2.8 = 46.5.
        EXPECT_FLOAT_EQ(computeTalvenLineExtra(settings, c.ascent),
                        c.fontSize * 1.35f + 6.0f * c.gap);
    }
}

}  // namespace
}  // namespace qz
