// Icon buttons take their icon's drawn size and grow their touch area about the centre; text
// elements lay their wrapper out, take its size and let go of the wrapper they replace.
#include <gtest/gtest.h>

#include "qz/render/content/Icon.h"
#include "qz/render/kinds/Button.h"
#include "qz/render/text/TextWrapper.h"

namespace {

class SquareIcon : public qz::Icon {
  public:
    explicit SquareIcon(double side) { setNaturalSize(side, side); }
    void draw(qz::__AbstractCanvas&, float, float) override {}
};

// Reports a zero size until layout() has run, so an element that asked for the size first would
// end up with an empty rectangle and fail the test.
class FixedSizeText : public qz::__TextWrapper {
  public:
    FixedSizeText(float w, float h) : w_(w), h_(h) {}
    void setSize(double, double, int) override {}
    void setSizeFromValues(const qzsdk::PropertyValue&, const qzsdk::PropertyValue&, int) override {
    }
    void setFontSize(double) override {}
    void setText(const char*, int) override {}
    void setProperty(qzsdk::PropertyName, const qzsdk::PropertyValue&) override {}
    void addStyleEvent(const std::shared_ptr<qzsdk::__PropertyList>&, int, int) override {}
    void setRangeProperty(qzsdk::PropertyName, const qzsdk::PropertyValue&, int, int) override {}
    void setProperties(const std::shared_ptr<qzsdk::__PropertyList>&) override {}
    qzds::IStringTable* getStringTable() override { return nullptr; }
    void layout() override { laidOut = true; }
    std::shared_ptr<qz::__TextIterator> getTextIterator() override { return nullptr; }
    std::shared_ptr<qz::RenderParagraph> getRenderParagraph() override { return nullptr; }
    void draw(qz::__AbstractCanvas&, bool) override {}
    void drawAt(qz::__AbstractCanvas&, float, float, bool, bool) override {}
    void getSize(float* width, float* height) override {
        *width = laidOut ? w_ : 0.0f;
        *height = laidOut ? h_ : 0.0f;
    }
    void setColorTheme(const std::shared_ptr<qz::IColorTheme>&) override {}
    bool usedFontFallback() override { return false; }

    bool laidOut = false;

  private:
    float w_, h_;
};

void expectRect(const qz::Rectangle& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

TEST(Button, TakesTheIconsDrawnSizeAndResetsTheHitRectangle) {
    qz::Button button(std::make_shared<SquareIcon>(24.0));
    expectRect(button.getRect(), 0, 0, 24, 24);
    button.setPosition(10, 20);
    // The scale doubles the size from 24 to 48 but leaves the position alone. The hit rectangle
    // follows the frame, and the icon itself carries the new scale.
    button.setScale(2.0);
    expectRect(button.getRect(), 10, 20, 48, 48);
    expectRect(button.getHitRect(), 10, 20, 48, 48);
    EXPECT_DOUBLE_EQ(button.getIcon()->getScale(), 2.0);
}

TEST(Button, GrowsItsTouchAreaAboutTheCentre) {
    struct Case {
        double factor;
        qz::Rectangle hit;
    };
    // The frame runs from 100 to 140 on both axes, so its centre is 120. Factor 1.5 gives a side
    // of 60 and an origin of 120 - 30 = 90; factor 0.5 gives a side of 20 and an origin of 110.
    const Case cases[] = {
        {1.5, {90, 90, 60, 60}},
        {1.0, {100, 100, 40, 40}},
        {0.5, {110, 110, 20, 20}},
    };
    for (const auto& c : cases) {
        // A new button for each case keeps one factor from carrying over into the next.
        qz::Button button(std::make_shared<SquareIcon>(40.0));
        button.setPosition(100, 100);
        const qz::Point origin = button.scaleAboutCentre(c.factor);
        expectRect(button.getHitRect(), c.hit.x, c.hit.y, c.hit.width, c.hit.height);
        EXPECT_FLOAT_EQ(origin.x, c.hit.x);
        EXPECT_FLOAT_EQ(origin.y, c.hit.y);
        expectRect(button.getRect(), 100, 100, 40, 40);  // the frame stays
    }
}

TEST(Button, WithoutAnIconItHasNoSizeAndDrawsNothing) {
    qz::Button builtin(qz::Icon::kBuiltinCount);  // past the table: no icon
    EXPECT_EQ(builtin.getIcon(), nullptr);
    // Scaling must be harmless without an icon: there is no size to multiply, so the rectangle
    // stays empty.
    builtin.setScale(3.0);
    expectRect(builtin.getRect(), 0, 0, 0, 0);
    EXPECT_EQ(qz::Icon::getBuiltinIcon(1000, 0), nullptr);
}

TEST(UITextElement, LaysTheTextOutTakesItsSizeAndLetsGoOfTheOldOne) {
    qz::UITextElement element;
    expectRect(element.getRect(), 0, 0, 0, 0);
    auto first = std::make_shared<FixedSizeText>(30, 12);
    element.setText(first);
    EXPECT_TRUE(first->laidOut);
    expectRect(element.getRect(), 0, 0, 30, 12);
    // The weak pointer watches the first wrapper without keeping it alive. Once the test drops its
    // own reference, the element is the one expected owner, so expiry after the next setText shows
    // that the element released it.
    std::weak_ptr<FixedSizeText> old = first;
    first.reset();
    element.setText(std::make_shared<FixedSizeText>(50, 14));
    EXPECT_TRUE(old.expired());
    expectRect(element.getRect(), 0, 0, 50, 14);
    // A null wrapper is accepted and takes the size back to zero, rather than leaving the 50 by 14
    // of the previous text.
    element.setText(nullptr);
    expectRect(element.getRect(), 0, 0, 0, 0);
}

}  // namespace
