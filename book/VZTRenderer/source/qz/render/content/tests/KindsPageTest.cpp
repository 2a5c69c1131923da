// A page with a picture, a vector drawing and a framed box, laid out as fixed frames and drawn
// through the render tree, compared with its golden picture.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/CairoResources.h"
#include "qz/render/resources/AbstractImageLoader.h"
#include "qz/render/kinds/ImageContent.h"
#include "qz/render/kinds/VectorContent.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/content/tests/StyleTestSupport.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/text/tests/GoldenText.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/tree/tests/ContentOnlyBook.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;
using testing::px;
using testing::symbol;

// Builds a list value from plain ints, each tagged with the px unit, in the order given. The tests
// use it for shape paths, where the order of the numbers carries the meaning.
PropertyValue pageInts(std::initializer_list<int> values) {
    std::vector<PropertyValue> items;
    for (int v : values) items.push_back(PropertyValue::fromInt(v, PropertyValue::px));
    return PropertyValue::fromList(items);
}

// Builds a nested property list from name and value pairs. Each name goes through symbol() to get
// the integer key that setProperty takes, so a misspelt name becomes a different key rather than a
// compile error.
PropertyValue pageElement(std::initializer_list<std::pair<const char*, PropertyValue>> values) {
    auto list = std::make_shared<qzsdk::__PropertyList>(nullptr);
    for (const auto& [name, value] : values) list->setProperty(symbol(name).asUnsignedInt(), value);
    return PropertyValue::fromPropertyList(list);
}

class PageBookContent : public qzsdk::IBookContent {};

// A picture made here: four coloured quarters, 40 x 20.
std::shared_ptr<IRenderableResource> quartersPicture() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 20);
    cairo_t* cr = cairo_create(surface);
    const double colours[4][3] = {{0.9, 0.2, 0.2}, {0.2, 0.7, 0.2}, {0.2, 0.3, 0.9}, {0.9, 0.8, 0.1}};
    for (int q = 0; q < 4; ++q) {
        cairo_set_source_rgb(cr, colours[q][0], colours[q][1], colours[q][2]);
        // The quarter index splits into column q % 2 and row q / 2, so q = 3 starts at (20, 10),
        // the bottom right. Four 20 x 10 blocks cover the 40 x 20 surface exactly.
        cairo_rectangle(cr, (q % 2) * 20, (q / 2) * 10, 20, 10);
        cairo_fill(cr);
    }
    // Only the drawing context is released here; the surface must stay alive because the image
    // returned below is built on it.
    cairo_destroy(cr);
    return std::make_shared<__CairoImage>(surface);
}

// A loader that has its picture at once.
class ReadyPicture : public AbstractImageLoader {
  public:
    // Ignores its arguments and hands out the same shared picture on each call, so nothing is
    // loaded or awaited.
    std::shared_ptr<IRenderableResource> getImage(Preloader::AsyncLoader*, bool, bool) override {
        return picture;
    }
    bool isReady() const override { return true; }
    std::shared_ptr<IRenderableResource> picture = quartersPicture();
};

// Takes one container through parenting, styling, layout and placing, in that order. The 300 x 200
// space matches the page size in the first test. The page does not own the container yet, so the
// caller must keep both alive.
void layOut(Container& c, Container& page, float x, float y) {
    c.setParent(&page);
    c.applyProperties(&page, nullptr);
    AvailableSize available;
    available.width = 300;
    available.height = 200;
    c.layout(300, 200, available, nullptr, 0, Rectangle{}, nullptr);
    c.doLayout(nullptr, nullptr);
    c.setPositionOffset(x, y);
}

TEST(ContentKindsPage, APictureAVectorDrawingAndAFramedBoxAreDrawn) {
    qztest::ContentOnlyBook<PageBookContent> book;
    // Makes a fresh property list per call, with the property tables set up first. The lists are
    // given the book's address, so the book is declared before them and outlives them.
    const auto list = [&book] {
        testing::initPropertyTables();
        return std::make_shared<RenderPropertyList>(&book);
    };
    auto page = std::make_unique<RenderDocPage>(list());
    page->setSize(300, 200);

    // The picture: natural 40 x 20, given 120 wide.
    auto pictureStyle = list();
    testing::set(*pictureStyle, qzSymbol("fixed_width"), px(40));
    testing::set(*pictureStyle, qzSymbol("fixed_height"), px(20));
    // Only the width is set, so the height has to follow from the natural proportions: 120 / 40 =
    // 3, and 20 * 3 = 60.
    testing::set(*pictureStyle, qzSymbol("width"), px(120));
    auto picture = std::make_unique<ImageContent>(pictureStyle);
    picture->setLoader(std::make_shared<ReadyPicture>());

    // The vector drawing: natural 50 x 50, shown at its own size.
    auto vectorStyle = list();
    testing::set(*vectorStyle, qzSymbol("fixed_width"), px(50));
    testing::set(*vectorStyle, qzSymbol("fixed_height"), px(50));
    // Two shapes, one with only a fill and one with only a stroke, so both ways of painting reach
    // the golden picture. They also account for the child count of 2 checked below.
    testing::set(*vectorStyle, qzSymbol("shape_list"),
                 PropertyValue::fromList(
                     {pageElement({{"type", symbol("shape")},
                                   {"path", pageInts({0, 25, 2, 1, 48, 48, 1, 2, 48, 4})},
                                   {"fill_color", PropertyValue::fromInt(0x2060c0, PropertyValue::px)}}),
                      pageElement({{"type", symbol("shape")},
                                   {"path", pageInts({0, 5, 40, 3, 15, 10, 35, 10, 45, 40})},
                                   {"stroke_width", PropertyValue::fromInt(3, PropertyValue::px)},
                                   {"stroke_color", PropertyValue::fromInt(0xc02020, PropertyValue::px)},
                                   {"stroke_linecap", symbol("round")}})}));
    auto vector = std::make_unique<ZRVContent>(vectorStyle);

    // The framed box: a rounded, filled border box.
    auto boxStyle = list();
    // Border properties are set per side, with the key built at run time from a prefix and the
    // side, such as "border_style_top".
    for (const char* side : {"top", "left", "bottom", "right"}) {
        testing::set(*boxStyle, symbol((std::string("border_style_") + side).c_str()).asUnsignedInt(),
                     symbol("solid"));
        testing::set(*boxStyle, symbol((std::string("border_weight_") + side).c_str()).asUnsignedInt(),
                     px(4));
        testing::set(*boxStyle, symbol((std::string("border_color_") + side).c_str()).asUnsignedInt(),
                     PropertyValue::fromUnsignedInt(0x404040));
    }
    // Only this corner is given a radius; the other three are left unset.
    testing::set(*boxStyle, qzSymbol("border_radius_top_left"), px(12));
    testing::set(*boxStyle, qzSymbol("fill_color"), PropertyValue::fromUnsignedInt(0xf0e0a0));
    testing::set(*boxStyle, qzSymbol("width"), px(100));
    testing::set(*boxStyle, qzSymbol("height"), px(60));
    auto box = std::make_unique<StandardContainer>(boxStyle);

    // The offsets keep the frames apart: the picture spans x 10 to 130 and y 10 to 70, the drawing
    // starts at x 160, and the box starts at y 100.
    layOut(*picture, *page, 10, 10);
    layOut(*vector, *page, 160, 10);
    layOut(*box, *page, 10, 100);
    // The pair holds the horizontal and vertical scale, not a size in pixels.
    EXPECT_EQ(picture->getSizePair(), std::make_pair(3.0f, 3.0f)) << "the width given";
    EXPECT_EQ(picture->getWidth(), 120.0f);
    EXPECT_EQ(picture->getHeight(), 60.0f);
    EXPECT_EQ(vector->getSizePair(), std::make_pair(1.0f, 1.0f));
    EXPECT_EQ(vector->childCount(), 2);
    box->mutableBoxModel().setFillOpacity(1.0f);
    // Ownership moves to the page here and the local pointers become null, so the checks and the
    // opacity change must come before this.
    page->adoptChild(std::move(picture));
    page->adoptChild(std::move(vector));
    page->adoptChild(std::move(box));

    __CairoCanvas canvas(300, 200, kBufferRGB24, nullptr, 0);
    // Paints an opaque white background first, so areas that no child covers have a known colour
    // in the comparison.
    canvas.fillWithColor(1, 1, 1, 1);
    // Draws the children directly, in the page's child order, without rendering the page itself.
    for (const Container* child : page->getChildren()) {
        child->renderLayer(canvas, RenderOptions(RenderSettings()));
    }
    qz::testing::expectGoldenPicture(
        qz::testing::sourceFolderOf(__FILE__) / "golden" / "kinds_page.png",
        canvas.surface(), 24, 40);
}

TEST(ContentKindsPage, ASectionCanLeaveAVectorSceneToItsFirstUse) {
    qztest::ContentOnlyBook<PageBookContent> book;
    testing::initPropertyTables();
    auto section = std::make_shared<RenderDocSection>(std::make_shared<RenderPropertyList>(&book));
    auto settings = std::make_shared<LayoutSettings>();
    // The section gets this settings object once; each pass of the loop then changes the flag in
    // place, before its vector is laid out.
    section->setOwnLayoutSettings(settings);
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred" : "during layout");
        settings->deferredLoading = deferred;
        auto page = std::make_unique<RenderDocPage>(std::make_shared<RenderPropertyList>(&book));
        auto style = std::make_shared<RenderPropertyList>(&book);
        // The style is what ties the vector to the section, and so to its deferredLoading flag;
        // layOut passes no settings. It takes a raw pointer, so the section has to outlive the
        // style.
        style->setRenderContext(section.get());
        testing::set(*style, qzSymbol("fixed_width"), px(50));
        testing::set(*style, qzSymbol("fixed_height"), px(50));
        testing::set(*style, qzSymbol("shape_list"),
                     PropertyValue::fromList({pageElement(
                         {{"type", symbol("shape")},
                          {"path", pageInts({0, 0, 0, 1, 10, 0, 1, 10, 10, 1, 0, 10, 4})}})}));
        // A local that the page never adopts. Being declared after the page, it is destroyed
        // before its parent.
        ZRVContent vector(style);
        layOut(vector, *page, 0, 0);
        // Asking for the count does not build the scene, which is why a deferred vector still
        // reports 0 here.
        EXPECT_EQ(vector.childCount(), deferred ? 0 : 1) << "after layout";
        // This call must stay between the two counts: in the deferred pass it takes the count from
        // 0 to 1, and in the other pass the count has to stay 1, with no second build.
        EXPECT_TRUE(vector.hasPlainBorders()) << "one square";
        EXPECT_EQ(vector.childCount(), 1) << "the first question builds the scene";
    }
}

}  // namespace
}  // namespace qz
