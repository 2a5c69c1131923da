// What the container tree asks of the content kinds: button kinds, a viewer button's table,
// a page button's target, a cell's grid index, a frame's crop and resource, and the small
// matrix and image-scale helpers.
#include <cmath>

#include "ContainerFixture.h"
#include "ContentOnlyBook.h"
#include "RecordingCanvas.h"
#include "qz/render/content/BoxPainting.h"

using namespace qztest;
using namespace qz;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Checks the small questions that the container tree and the drawing code put to content kinds,
// mostly by setting one value and reading it back. Buttons, cells and plug-ins are made alone,
// while the picture tests need a book that counts lookups or a page whose transforms scale the
// picture. The helper tests pass sizes and matrices to free functions and read the calls left on a
// recording canvas, where an empty list means that nothing was changed. No test depends on
// another, as each builds its own containers, books and canvases.
TEST_F(ContainerTest, ButtonKindsTablesAndTargets) {
    EXPECT_EQ(make<ButtonContainer>()->getButtonKind(), 0);
    auto viewer = make<TableViewerButton>();
    auto page = make<TableAffordancePageButton>();
    EXPECT_EQ(viewer->getButtonKind(), 1);
    EXPECT_EQ(page->getButtonKind(), 2);
    // Through the base, as the content-node facade asks.
    const ButtonContainer& asButton = *viewer;
    EXPECT_EQ(asButton.getButtonKind(), 1);

    // 0 is the answer while no table is set; afterwards the button tells the id of the table it
    // was given.
    EXPECT_EQ(viewer->getTableElementId(), 0u);
    auto table = make<TableContainer>();
    Container::setElementId(table.get(), 42);
    viewer->setTable(table.get());
    EXPECT_EQ(viewer->getTableElementId(), 42u);

    const qzsdk::Position target(7, qzsdk::ElementOffset::scalar(3));
    page->setTargetPosition(target);
    EXPECT_EQ(page->getTargetPosition(), target);

    auto cell = make<TableCell>();
    // A new cell already answers row 0, column 0, so this value alone does not tell whether a cell
    // was placed.
    EXPECT_EQ(cell->getGridIndex(), (std::pair<uint32_t, uint32_t>{0, 0}));
    cell->setGridIndex(2, 5);
    EXPECT_EQ(cell->getGridIndex(), (std::pair<uint32_t, uint32_t>{2, 5}));
    EXPECT_TRUE(cell->getCollapsedBorderSegments().empty());

    auto vector = make<ZRVContent>();
    EXPECT_EQ(vector->getSurfaceWidth(), 0u);
    // The surface size is set directly, without any layout of the container.
    vector->setSurfaceSize(640, 480);
    EXPECT_EQ(vector->getSurfaceHeight(), 480u);
}

namespace {

// A book whose content answers one resource, counting the lookups.
struct ResourceContent : qzsdk::IBookContent {
    // Answers 0 when the resource is found and 1 when not. The count goes up before the id is
    // tested, so failed lookups count too.
    int getResource(std::shared_ptr<qzsdk::IResource>& out, qzsdk::SymbolID id) override {
        ++lookups;
        if (id != 900) return 1;
        // The address of the marker stands in for a resource, and the empty deleter keeps the
        // shared pointer from deleting a member of this struct. The pointer is good for a
        // comparison with null, not for calls through it.
        out = std::shared_ptr<qzsdk::IResource>(reinterpret_cast<qzsdk::IResource*>(&marker),
                                                [](qzsdk::IResource*) {});
        return 0;
    }
    int lookups = 0;
    int marker = 0;
};

using ResourceBook = ContentOnlyBook<ResourceContent>;

// Makes a picture whose property list belongs to the given book, which is why the tests declare
// the book before the picture. An unset value leaves the property out altogether, so the picture
// has no resource name rather than an empty one.
std::unique_ptr<ImageContent> pictureIn(ResourceBook& book, PropertyValue resource) {
    auto list = std::make_shared<RenderPropertyList>(&book);
    if (!resource.isUnset()) list->setProperty(qzSymbol("resource_name"), resource, true);
    return std::make_unique<ImageContent>(list);
}

}  // namespace

TEST_F(ContainerTest, FramesLookTheirResourceUpOnce) {
    ResourceBook book;
    auto picture = pictureIn(book, PropertyValue::fromSymbol(900));
    EXPECT_EQ(picture->getResourceName(), 900u);
    // Until an active name is set, the picture's own resource name is the answer.
    EXPECT_EQ(picture->getActiveResourceName(), 900u);
    ASSERT_NE(picture->getResolvedResource(), nullptr);
    // The second request must come from what the first one kept; a new lookup would make the count
    // below 2.
    EXPECT_NE(picture->getResolvedResource(), nullptr);
    EXPECT_EQ(book.content->lookups, 1);
    // The active name can be changed later, even to one the book does not know: 901 is accepted
    // although only 900 is found.
    picture->setActiveResourceName(901);
    EXPECT_EQ(picture->getActiveResourceName(), 901u);

    // Without a resource name: 0, and the book is never asked.
    ResourceBook other;
    // A second book, so its count starts at 0 and shows by itself that nothing was looked up.
    auto bare = pictureIn(other, PropertyValue::Unset);
    EXPECT_EQ(bare->getResourceName(), 0u);
    EXPECT_EQ(bare->getActiveResourceName(), 0u);
    EXPECT_EQ(bare->getResolvedResource(), nullptr);
    EXPECT_EQ(other.content->lookups, 0);
    // A number is no resource name.
    auto numbered = pictureIn(other, PropertyValue::fromUnsignedInt(900));
    EXPECT_EQ(numbered->getResourceName(), 0u);

    EXPECT_EQ(bare->getEdgeOffsets(), Rectangle{});
    bare->setCrop({1, 2, 30, 40});
    EXPECT_EQ(bare->getEdgeOffsets(), (Rectangle{1, 2, 30, 40}));
    // The pair stays 1 x 1 although a crop was just set.
    EXPECT_EQ(bare->getSizePair(), (std::pair<float, float>{1.0f, 1.0f}));
}

TEST(ContentHelpersTest, RotationPointsAndImageScales) {
    struct Rotation {
        double degrees;
        int expected;
    };
    // The last two angles lie on either side of a half degree and show that the result is rounded
    // to the nearest degree, not cut off: 45.6 gives 46.
    for (const Rotation& r : {Rotation{0, 0}, Rotation{90, 90}, Rotation{180, 180},
                              Rotation{45.4, 45}, Rotation{45.6, 46}}) {
        const double a = r.degrees * M_PI / 180.0;
        // The entries are in the order cos, sin, -sin, cos, so 90 degrees is (0, 1, -1, 0) and
        // counts as a positive turn.
        const auto m = GenericMatrix33<double>::fromLinear(std::cos(a), std::sin(a), -std::sin(a),
                                                           std::cos(a));
        EXPECT_EQ(rotationDegrees(m), r.expected) << r.degrees;
    }
    // An entry just outside -1..1 from rounding still gives an angle.
    auto past = GenericMatrix33<double>::fromLinear(1.0000001, 0, 0, 1);
    EXPECT_EQ(rotationDegrees(past), 0);

    auto shift = GenericMatrix33<double>::translation(5, 6);
    // The shift is added to the point: 1 + 5 = 6 and 2 + 6 = 8.
    EXPECT_EQ(transformPointF({1, 2}, shift), (Point{6, 8}));

    RecordingCanvas same;
    // The sizes differ by about one part in ten million. That counts as equal, so the answer is
    // false and the canvas gets no call.
    EXPECT_FALSE(scaleToDrawnSize({100, 50}, {100.00001f, 50}, same));
    EXPECT_TRUE(same.calls.empty());
    RecordingCanvas scaled;
    // The scale is drawn size over natural size on each axis: 200 / 100 = 2 and 25 / 50 = 0.5.
    EXPECT_TRUE(scaleToDrawnSize({100, 50}, {200, 25}, scaled));
    EXPECT_EQ(scaled.calls, (std::vector<std::string>{"scale(2,0.5)"}));
    RecordingCanvas empty;
    // A width of 0 would be a division by zero, so the function answers false and leaves the
    // canvas alone.
    EXPECT_FALSE(scaleToDrawnSize({0, 50}, {200, 25}, empty));
    EXPECT_TRUE(empty.calls.empty());

    // At the identity an image of 10.5 x 20 pixels is stretched to 11 x 20.
    RecordingCanvas snapped;
    snapScaleToPixels({10.5f, 20}, snapped);
    ASSERT_EQ(snapped.calls.size(), 1u);
    EXPECT_EQ(snapped.calls[0], "scale(1.04762,1)");  // 11 / 10.5
    RecordingCanvas whole;
    // Both sides are whole pixels already, so no scale is sent.
    snapScaleToPixels({10, 20}, whole);
    EXPECT_TRUE(whole.calls.empty());
}

namespace {

// A recording canvas that answers a set matrix.
struct MatrixCanvas : RecordingCanvas {
    // Set by the test before the call. The override below hands it to the snapping code, which
    // works with the product of this matrix and the given size.
    GenericMatrix33<double> m;
    GenericMatrix33<double> matrix() const override { return m; }
};

}  // namespace

TEST(ContentHelpersTest, SnappingToPixelsAsATable) {
    struct Case {
        const char* what;
        GenericMatrix33<double> matrix;
        // The image's size before the matrix is applied.
        std::pair<float, float> scale;
        // An empty list means that the canvas must stay untouched.
        std::vector<std::string> calls;
    };
    // The size in pixels is rounded and the canvas scaled by the ratio. In the first case 1.0 *
    // 1.5 = 1.5 becomes 2, and 2 / 1.5 = 1.33333. The third shows that the tolerance also applies
    // at the half: 2.49995 goes up to 3, giving 3 / 2.49995 = 1.20002. In the last, 0.25 would
    // round to 0, but one pixel is kept, so the scale is 1 / 0.25 = 4.
    const Case cases[] = {
        {"a device scale of 1.5 becomes 2",
         GenericMatrix33<double>::fromLinear(1.5, 0, 0, 1.5),
         {1.0f, 1.0f},
         {"scale(1.33333,1.33333)"}},
        {"within 1e-4 of whole is left alone",
         GenericMatrix33<double>::fromLinear(1, 0, 0, 1),
         {10.00005f, 20.0f},
         {}},
        {"half a pixel past the tolerance rounds up",
         GenericMatrix33<double>::fromLinear(1, 0, 0, 1),
         {2.49995f, 3.0f},
         {"scale(1.20002,1)"}},
        {"a translated canvas is not snapped",
         GenericMatrix33<double>::translation(3, 4),
         {10.5f, 20.0f},
         {}},
        {"a quarter turn has no extent to snap",
         GenericMatrix33<double>::fromLinear(0, 1, -1, 0),
         {10.5f, 20.0f},
         {}},
        {"less than half a pixel keeps one pixel",
         GenericMatrix33<double>::fromLinear(1, 0, 0, 1),
         {0.25f, 1.0f},
         {"scale(4,1)"}},
    };
    for (const Case& c : cases) {
        MatrixCanvas canvas;
        canvas.m = c.matrix;
        snapScaleToPixels(c.scale, canvas);
        EXPECT_EQ(canvas.calls, c.calls) << c.what;
    }
}

namespace {

// A picture whose natural size the test sets.
class SizedPicture : public ImageContent {
  public:
    using ImageContent::ImageContent;
    // 0 x 0 stands for a picture without a natural size, the state the scale test begins with.
    std::pair<float, float> natural{0.0f, 0.0f};
    std::pair<float, float> getIntrinsicSize() const override { return natural; }
};

}  // namespace

TEST_F(ContainerTest, PictureScalesOnThePage) {
    auto page = make<RenderDocPage>();
    auto* block = page->adoptChild(make());
    // The link upward is set here as well, because the display scale takes in the transforms of
    // the picture's ancestors.
    block->setParent(page.get());
    // adoptChild gives back the base type. The cast holds because the object was made as a
    // SizedPicture on this very line.
    auto* picture = static_cast<SizedPicture*>(block->adoptChild(make<SizedPicture>()));
    picture->setParent(block);
    picture->setSize(200, 50);

    // -1 is no scale the code would give, so finding it unchanged proves that nothing was written.
    float limited = -1.0f;
    // No natural size: scale 1, and nothing written.
    EXPECT_FLOAT_EQ(picture->getDisplayScale(), 1.0f);
    EXPECT_FLOAT_EQ(picture->getLimitedScale(limited), 1.0f);
    EXPECT_FLOAT_EQ(limited, -1.0f);

    // Laid out at 200 x 50 from 100 x 100: the larger axis scale is 2.
    picture->natural = {100, 100};
    EXPECT_FLOAT_EQ(picture->getDisplayScale(), 2.0f);
    // The returned scale is capped at 1, while the argument receives the uncapped 2.
    EXPECT_FLOAT_EQ(picture->getLimitedScale(limited), 1.0f);
    EXPECT_FLOAT_EQ(limited, 2.0f);

    // An ancestor's transform counts; a quarter turn keeps the lengths.
    block->setLinearTransform(0.5f, 0, 0, 3);
    EXPECT_FLOAT_EQ(picture->getDisplayScale(), 1.5f);  // max(200 * 0.5, 50 * 3) / 100
    block->setLinearTransform(0, 1, -1, 0);
    EXPECT_FLOAT_EQ(picture->getDisplayScale(), 2.0f);

    // Squashed to nothing: the limited scale answers 0.
    block->setLinearTransform(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(picture->getLimitedScale(limited), 0.0f);
    // Here the argument is written, unlike in the case without a natural size, where it kept its
    // old value.
    EXPECT_FLOAT_EQ(limited, 0.0f);
}

TEST_F(ContainerTest, PluginPlacementDefaultsAndCrop) {
    auto plugin = make<PluginContent>();
    // A reference taken once. The later checks read through it what was set by way of the plug-in,
    // so both must be the same object.
    const PluginPlacement& p = plugin->getPlacement();
    EXPECT_STREQ(p.getMimeText(), "");
    EXPECT_STREQ(p.getTargetText(), "");
    EXPECT_EQ(p.getPrimaryId(), 0u);
    EXPECT_EQ(p.getSecondaryId(), 0u);
    EXPECT_DOUBLE_EQ(p.getScale(), 1.0);
    EXPECT_EQ(p.getCrop(), Rectangle{});
    plugin->getPlacement().setTexts("application/x-widget", "main");
    // The first id is left at 0 and the second is set, so a swap of the two would show.
    plugin->getPlacement().setIds(0, 321);
    plugin->getPlacement().setCrop({1, 2, 3, 4});
    EXPECT_STREQ(p.getMimeText(), "application/x-widget");
    EXPECT_STREQ(p.getTargetText(), "main");
    EXPECT_EQ(p.getSecondaryId(), 321u);
    EXPECT_EQ(p.getCrop(), (Rectangle{1, 2, 3, 4}));
    EXPECT_EQ(p.getPageRect(), plugin->getPlacement().getPageRect());  // by address
}
