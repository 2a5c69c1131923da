// The side-margin limiter as a table, and its effect on a container's layout.
#include "ContainerFixture.h"
#include "qz/render/content/LanguageStrategy.h"
#include "qz/render/text/TextLayoutServices.h"
#include "qz/render/layout/ContainerSymbols.h"

using namespace qztest;
using namespace qz;
using qzsdk::qzSymbol;

namespace {

BoxEdges sides(float left, float right) {
    BoxEdges e;
    e.setSide(BoxEdges::kLeft, left, BoxEdges::kSet);
    e.setSide(BoxEdges::kRight, right, BoxEdges::kSet);
    return e;
}

}  // namespace

TEST(MarginLimiterTest, LimitsAndAlignsAsATable) {
    const BaseLanguageStrategy* base = BaseLanguageStrategy::forLanguage(0u);
    const BaseLanguageStrategy* japanese = BaseLanguageStrategy::forLanguage(80u);
    struct Case {
        const char* what;
        float marginStart, marginEnd, paddingStart, paddingEnd;
        float lineWidth, inlineSize, fontSize;
        const BaseLanguageStrategy* strategy;
        int answer;
        float total;  // the four lengths together afterwards
    };
    // Base limits (0.9, 32, 32); Japanese (0.9, 32, 40).
    const Case cases[] = {
        {"within 0.9 of the page", 40, 40, 5, 5, 100, 100, 10, base, 2, 90},
        {"truncation keeps it within", 45.9f, 44.9f, 0, 0, 100, 100, 10, base, 2, 90.8f},
        // total 400 > 90; neither side above 320: the larger (start) is long, keep to the end;
        // min(400/10/32*100, 90) = 90 -> floor(9)*10 = 90
        {"start the larger", 300, 100, 0, 0, 100, 100, 10, base, 1, 90},
        {"end the larger", 100, 300, 0, 0, 100, 100, 10, base, 0, 90},
        // only the start above 32 em: keep to the end even though totals are close
        {"long start side", 330, 310, 0, 0, 100, 100, 10, base, 1, 90},
        {"long end side", 0, 330, 0, 0, 100, 100, 10, base, 0, 90},
        // 64/8/32*100 = 25 -> floor(25/8)*8 = 24; paddings count and shrink with the margins
        {"small font", 20, 20, 12, 12, 50, 100, 8, base, 0, 24},
        // the page width decides whether to limit; the inline size how far
        {"page wider", 50, 50, 0, 0, 200, 100, 10, base, 2, 100},
        {"page unset", 50, 50, 0, 0, 0, 100, 10, base, 0, 30},
        // Japanese divides by 40: 400/10/40*100 = 100 -> capped at 90
        {"japanese", 200, 200, 0, 0, 100, 100, 10, japanese, 0, 90},
        {"japanese narrow", 60, 60, 0, 0, 100, 100, 10, japanese, 0, 30},
        {"no font size", 300, 300, 0, 0, 100, 100, 0, base, 2, 600},
        {"null strategy", 300, 100, 0, 0, 100, 100, 10, nullptr, 1, 90},
    };
    for (const Case& c : cases) {
        BoxEdges margin = sides(c.marginStart, c.marginEnd);
        BoxEdges padding = sides(c.paddingStart, c.paddingEnd);
        MarginLimiter limiter;
        EXPECT_EQ(limiter.limit(margin, padding, c.lineWidth, c.inlineSize, c.fontSize, c.strategy),
                  c.answer)
            << c.what;
        limiter.writeBack(margin, padding);
        EXPECT_NEAR(margin.getHorizontalSides() + padding.getHorizontalSides(), c.total, 1e-3)
            << c.what;
    }
}

TEST(MarginLimiterTest, ReducesInProportionOnTheLogicalSides) {
    // A quarter turn maps the logical start and end onto the top and bottom.
    BoxEdges margin;
    margin.setSide(BoxEdges::kTop, 300, BoxEdges::kSet);
    margin.setSide(BoxEdges::kBottom, 100, BoxEdges::kSet);
    BoxEdges padding;
    MarginLimiter limiter;
    EXPECT_EQ(limiter.limit(margin, padding, 100, 100, 10, nullptr, 1), 1);
    limiter.writeBack(margin, padding);
    EXPECT_FLOAT_EQ(margin.getTop() + margin.getBottom(), 90);
    EXPECT_FLOAT_EQ(margin.getTop(), 3 * margin.getBottom());
    EXPECT_FLOAT_EQ(margin.getHorizontalSides(), 0);
}

TEST_F(ContainerTest, LayoutAlignsABoxWhoseSideMarginsWereLimited) {
    auto parent = make();
    auto* c = parent->adoptChild(make({{qzSymbol("margin_left"), px(330)},
                                       {qzSymbol("margin_right"), px(10)},
                                       {qzSymbol("font_size"), px(10)}}));
    c->setParent(parent.get());
    c->applyProperties(parent.get(), nullptr);
    AvailableSize size;
    size.width = 100;
    size.height = 100;
    c->layout(100, 100, size, nullptr, 0, Rectangle{});
    EXPECT_EQ(c->getOrientedProperties().getProperty(csym::kBoxAlign).asUnsignedInt(),
              qzSymbol("right"));
    EXPECT_EQ(c->getOrientedProperties().getProperty(csym::kTextAlignment).asUnsignedInt(),
              qzSymbol("end"));
    EXPECT_LE(c->getMarginLeft() + c->getMarginRight(), 90.0f);
}
