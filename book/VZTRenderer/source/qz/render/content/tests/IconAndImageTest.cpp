// Icons, background images, plug-in placements and pictures: the vector icon format, rotation
// and anchors, built-in icons from resource books (copies per caller), the placement of a
// background image, plug-in identities, and a missing picture drawn as its placeholder.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/ZRVObjects.h"
#include "qz/render/resources/AbstractImageLoader.h"
#include "qz/render/resources/BackgroundImageFill.h"
#include "qz/render/content/IconKinds.h"
#include "qz/render/content/IconResourceBooks.h"
#include "qz/render/kinds/ImageContent.h"
#include "qz/render/kinds/PluginContent.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/SelectionHandleIcon.h"
#include "qz/render/content/tests/SizedImageRenderer.h"
#include "qz/render/content/tests/StyleTestSupport.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/text/tests/SourceFolder.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "storage/BookFactory.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using testing::newList;
using testing::pct;
using testing::px;
using testing::set;
using testing::symbol;

// The text gives width, height and number of paths, one number a line. For a path there follow the
// stroke colour and the fill colour in hex, a further number, the count of values and the values
// themselves. A colour of 0 means that this paint is not used, and a colour without alpha is made
// opaque, while 80000000 keeps its half transparency.
TEST(VectorIconFormat, PicturesAndCounts) {
    struct Case {
        const char* name;
        std::string text;
        bool read;
        int paintMode;
        uint32_t fill, stroke;
    };
    // The counts come from the text and decide how much is read and stored, so they are checked
    // first: 0, negative numbers and 99999999 paths or 2000000000 values are refused outright, and
    // no partial picture is returned. In the first row the count of 4 covers the move 0, 1, 1 and
    // the close 4.
    const Case cases[] = {
        {"filled path", "24\n24\n1\n0\nff0000\n2\n4\n0\n1\n1\n4\n", true, kPaintFillNonZero,
         0xffff0000u, 0},
        {"translucent stroke stays", "24\n24\n1\n80000000\n0\n2\n3\n0\n1\n1\n", true, kPaintStroke,
         0xffffffffu, 0x80000000u},
        {"stroke without alpha made opaque, with fill", "8\n8\n1\n00ff00\n0000ff\n1\n3\n0\n1\n1\n",
         true, kPaintFillNonZeroStroke, 0xff0000ffu, 0xff00ff00u},
        {"no paths", "24\n24\n0\n", false, 0, 0, 0},
        {"negative path count", "24\n24\n-3\n", false, 0, 0, 0},
        {"path count past the limit", "24\n24\n99999999\n", false, 0, 0, 0},
        {"value count past the limit", "24\n24\n1\n0\nff\n1\n2000000000\n", false, 0, 0, 0},
        {"negative value count", "24\n24\n1\n0\nff\n1\n-5\n", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto picture = readVectorIconPicture(c.text.data(), c.text.size());
        ASSERT_EQ(picture != nullptr, c.read) << c.name;
        // Refused rows have been checked by the line above and have no picture to look into.
        if (!picture) continue;
        ASSERT_EQ(picture->childCount(), 1) << c.name;
        // The shape belongs to the picture, so this pointer is good until the picture goes at the
        // end of the round.
        const ZRVShape* shape = picture->childAt(0);
        EXPECT_EQ(shape->paintMode, c.paintMode) << c.name;
        // A 0 in the table means that the colour is not compared, not that 0 is expected.
        if (c.fill != 0) {
            EXPECT_EQ(shape->fillColor, c.fill) << c.name;
        }
        if (c.stroke != 0) {
            EXPECT_EQ(shape->strokeColor, c.stroke) << c.name;
        }
    }
    const std::string first = cases[0].text;
    VectorIcon icon(readVectorIconPicture(first.data(), first.size()));
    EXPECT_EQ(icon.getWidth(), 24.0);
    EXPECT_EQ(icon.getKind(), 1);
}

TEST(IconGeometry, RotationTagsSizesAndAnchors) {
    const std::string text = "24\n24\n1\n0\nff\n0\n4\n0\n1\n1\n4\n";
    VectorIcon icon(readVectorIconPicture(text.data(), text.size()));
    // The transform's type is worked out from the rotation. Half a turn is a scale by -1 on both
    // axes; since the sine of pi is about 1.2e-16 in double arithmetic, that tiny remainder has to
    // be treated as 0 for the type to be a scale and not a general matrix.
    const struct {
        double degrees;
        int type;
    } rotations[] = {{0, kMatrixIdentity}, {180, kMatrixScale}, {90, kMatrixAffine}};
    for (const auto& r : rotations) {
        icon.setRotation(r.degrees);
        EXPECT_EQ(icon.getTransform().type, r.type) << r.degrees;
    }
    // Setting the width sets the one scale of the icon: 48 / 24 = 2. The height follows with 24 *
    // 2 = 48, so the proportions are kept.
    icon.setWidth(48);
    EXPECT_EQ(icon.getScale(), 2.0);
    EXPECT_EQ(icon.getHeight(), 48.0);

    // Made without a picture, so its natural width is 0 and the division that turns a width into a
    // scale must not take place. The two anchors differ, which makes the exchange after a quarter
    // turn visible.
    NonScalableIcon handle(nullptr, 5.0f, 7.0f);
    handle.setWidth(48);  // a natural width of 0 changes nothing
    handle.setScale(2.0);
    EXPECT_EQ(handle.getScale(), 1.0) << "the scale stays";
    EXPECT_EQ(handle.getAnchorX(), 5.0);
    EXPECT_EQ(handle.getAnchorY(), 7.0);
    handle.setRotation(90);
    EXPECT_EQ(handle.getAnchorX(), 7.0);
    EXPECT_EQ(handle.getAnchorY(), 5.0);
}

// The icon resource book of the tree, and a second one written here.
class BuiltinIconsTest : public ::testing::Test {
  protected:
    // Starts the icons anew for each test and makes an empty place for the books it writes. The
    // tests depend on this: two of them begin by expecting that no resource book has been added.
    void SetUp() override {
        // The factory stays up for the whole program: ending it ends the tables of the other
        // checks' property lists.
        static const bool factory = [] {
            qzsdk::BookFactory::initialize();
            return true;
        }();
        (void)factory;
        initialiseIcons();
        dir_ = std::filesystem::temp_directory_path() /
               ("icons-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(dir_);
    }
    // Runs after a failed assertion too, so the books added by one test do not reach the next. The
    // folder goes after the icons have been ended.
    void TearDown() override {
        terminateIcons();
        std::filesystem::remove_all(dir_);
    }
    static std::string treeBook() {
        return (qz::testing::sourceFolderOf(__FILE__).parent_path() / "icons" / "icons.book")
            .string();
    }
    // Writes a picture and a book that names it, and returns the path of the book. The file names
    // are fixed, so a second call overwrites the first book; a test removes the old book before it
    // writes another. The location is relative and is found beside the book. Both streams are
    // temporaries that close at the end of their statement, so the files are complete on return.
    std::string writeBook(const std::string& resource, const std::string& mime,
                          const std::string& picture) {
        std::ofstream(dir_ / "pic.zrv") << picture;
        std::ofstream(dir_ / "book.txt")
            << "\n QuorinDigitalBook\nexternal_resource::{resource_name: " << resource
            << ", location: \"pic.zrv\", mime: \"" << mime << "\"}\n";
        return (dir_ / "book.txt").string();
    }
    std::filesystem::path dir_;
};

TEST_F(BuiltinIconsTest, IconsComeFromTheNewestBookAndEachCallerGetsItsOwn) {
    EXPECT_EQ(Icon::getBuiltinIcon(15, 0), nullptr) << "no resource book yet";
    ASSERT_TRUE(Icon::addResourceBook(treeBook().c_str(), true));
    // Goes through every built-in index, so a name added to the table without a picture in the
    // book shows up here by its name.
    for (uint32_t index = 0; index < Icon::kBuiltinCount; ++index) {
        auto icon = Icon::getBuiltinIcon(index, 0);
        ASSERT_NE(icon, nullptr) << builtinIconName(index);
        EXPECT_EQ(icon->getKind(), 1) << builtinIconName(index);
        EXPECT_GT(icon->getWidth(), 0.0) << builtinIconName(index);
    }
    // Indices come from callers as plain numbers; one past the table gives no icon instead of a
    // read beyond it.
    EXPECT_EQ(Icon::getBuiltinIcon(29, 0), nullptr);
    EXPECT_EQ(Icon::getBuiltinIcon(1000, 0), nullptr);

    // Two holders of one built-in icon: one's changes do not reach the other.
    auto first = Icon::getBuiltinIcon(15, 0);
    auto second = Icon::getBuiltinIcon(15, 0);
    ASSERT_NE(first, second);
    first->setScale(3.0);
    first->setRotation(90);
    EXPECT_EQ(second->getScale(), 1.0);
    EXPECT_EQ(second->getTransform().type, kMatrixIdentity);
    EXPECT_EQ(Icon::getBuiltinIcon(15, 0)->getScale(), 1.0);

    // A book added last supplies the picture; an unknown mime gives no icon.
    ASSERT_TRUE(Icon::addResourceBook(writeBook("close_icn", "RES/ZRV", "48\n48\n1\n0\nff\n0\n3\n0\n1\n1\n").c_str(), true));
    // The tree's book has the same icon 24 wide. A width of 48 proves that the book added last is
    // asked first, and also that the earlier requests for this index left no answer behind that
    // hides the new book.
    EXPECT_EQ(Icon::getBuiltinIcon(15, 0)->getWidth(), 48.0);
    // Books are removed by their path; a path that was not added is reported as false and leaves
    // the others in place.
    EXPECT_FALSE(removeResourceBook((dir_ / "none.txt").string().c_str()));
    EXPECT_TRUE(removeResourceBook((dir_ / "book.txt").string().c_str()));
    // With the newer book gone the tree's picture of 24 is found again, so removal must also undo
    // whatever was read from that book.
    EXPECT_EQ(Icon::getBuiltinIcon(15, 0)->getWidth(), 24.0);
    ASSERT_TRUE(Icon::addResourceBook(writeBook("plus_icn", "text/plain", "x").c_str(), true));
    // The tree's book has a usable picture for this index, as the loop above showed. The newest
    // book that names the icon decides nevertheless: its unknown mime gives null and there is no
    // return to the older picture.
    EXPECT_EQ(Icon::getBuiltinIcon(17, 0), nullptr);
}

// Without a picture in a book, four indices get an icon drawn in code: 0 and 20 as start handles,
// 1 and 21 as end handles, each 22 x 42. The cast tells the drawn icon from one read from a book
// and gives null for a missing icon as well.
TEST_F(BuiltinIconsTest, SelectionHandlesAreDrawnInCodeWithoutAPictureInTheBooks) {
    const struct {
        uint32_t index;
        bool endHandle;
    } handles[] = {{0, false}, {1, true}, {20, false}, {21, true}};
    for (const auto& h : handles) {
        SCOPED_TRACE(h.index);
        const auto icon =
            std::dynamic_pointer_cast<SelectionHandleIcon_iOS>(Icon::getBuiltinIcon(h.index, 0));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->isEndHandle(), h.endHandle);
        EXPECT_EQ(icon->getNaturalWidth(), 22.0);
        EXPECT_EQ(icon->getNaturalHeight(), 42.0);
    }
    EXPECT_EQ(Icon::getBuiltinIcon(2, 0), nullptr) << "the middle handle has no such picture";
    // A book's picture of a handle wins once the book is there.
    ASSERT_TRUE(Icon::addResourceBook(treeBook().c_str(), true));
    // Index 0 does have an icon once this book is added, as the loop over the built-in icons
    // shows, so a failed cast here means that the book's picture took the place of the drawn
    // handle.
    EXPECT_EQ(std::dynamic_pointer_cast<SelectionHandleIcon_iOS>(Icon::getBuiltinIcon(0, 0)),
              nullptr);
}

TEST_F(BuiltinIconsTest, AnIconDrawsItsPicture) {
    ASSERT_TRUE(Icon::addResourceBook(treeBook().c_str(), true));
    auto icon = Icon::getBuiltinIcon(17, 0);  // plus
    ASSERT_NE(icon, nullptr);
    icon->setScale(2.0);
    __CairoCanvas canvas(60, 60, kBufferRGB24, nullptr, 0);
    canvas.fillWithColor(1, 1, 1, 1);
    // Drawn at (6, 6) with scale 2, so a canvas pixel p lies (p - 6) / 2 units into the icon.
    // Pixel 30 is unit 12 and pixel 14 is unit 4, which gives the points read below.
    icon->draw(canvas, 6.0f, 6.0f);
    cairo_surface_flush(canvas.surface());
    // Adds the three colour bytes of a pixel, so white is 765 and a dark stroke stays under 200.
    // Rows are found by the stride, which may be larger than four times the width.
    const auto pixel = [&](int x, int y) {
        const unsigned char* p = cairo_image_surface_get_data(canvas.surface()) +
                                 y * cairo_image_surface_get_stride(canvas.surface()) + x * 4;
        return p[0] + p[1] + p[2];
    };
    EXPECT_LT(pixel(30, 30), 200) << "the centre of the plus, at twice its size";
    EXPECT_LT(pixel(14, 30), 200) << "its left arm";
    EXPECT_EQ(pixel(14, 14), 3 * 255) << "beside the arms";
}

// The start is the origin moved back by whole tiles until it is at or before 0, and the count is
// what it takes from there to cover the area. For origin 50, tile 40 and area 200 the start goes
// 50, 10, -30; six tiles reach 210, while five would end at 170. A tile size of 0 or less gives
// one tile at the origin, without a division.
TEST(BackgroundTiles, RepeatFromTheOriginAndNeverDivideByZero) {
    struct Case {
        float origin, tile, area;
        int count;
        float start;
    };
    const Case cases[] = {
        {0, 100, 300, 3, 0}, {100, 100, 300, 3, 0}, {-30, 100, 300, 4, -30},
        {50, 40, 200, 6, -30}, {0, 0, 300, 1, 0}, {10, -5, 300, 1, 10},
    };
    for (const Case& c : cases) {
        const auto [count, start] = repeatTiles(c.origin, c.tile, c.area);
        EXPECT_EQ(count, c.count) << c.origin << " " << c.tile;
        EXPECT_FLOAT_EQ(start, c.start) << c.origin << " " << c.tile;
    }
    // A crop record left at its defaults counts as no crop, and the copy has to keep that state.
    BackgroundImageFill emptyCrop(1, 1, {10, 10}, {1, 1}, {0, 0}, 0, ImageCropRecord{});
    const BackgroundImageFill copy(emptyCrop);
    EXPECT_FALSE(copy.hasCrop());
}

TEST(BackgroundImagePlacement, SizePositionAndRepeat) {
    // The renderer gives the image's natural size, 100 x 50. It is declared before the section
    // that points to it, and the section before the lists that point to the section, so the
    // pointers stay valid throughout.
    imagetesting::SizedImageRenderer renderer({100, 50});
    RenderDocSection section(newList());
    section.setRenderer(&renderer);
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, PropertyValue>> style;
        std::pair<float, float> size, origin, scale;
        int across, down;
    };
    // In an area of 300 x 200 the natural tile repeats 3 by 4 times. A position of 50 percent is
    // half of the free space, (300 - 100) / 2 = 100; with repetition that is moved back by one
    // tile to 0, without it the one tile stays at 100. A width of 150 alone scales both axes by
    // 1.5 to 150 x 75, and 200 / 75 is rounded up to 3 rows.
    const Case cases[] = {
        {"natural size", {}, {100, 50}, {0, 0}, {1, 1}, 3, 4},
        {"half way across", {{"background_positionx", pct(50)}}, {100, 50}, {0, 0}, {1, 1}, 3, 4},
        {"no repeat", {{"background_positionx", pct(50)}, {"background_repeat", symbol("no_repeat")}},
         {100, 50}, {100, 0}, {1, 1}, 1, 1},
        {"width given", {{"background_sizex", px(150)}}, {150, 75}, {0, 0}, {1.5f, 1.5f}, 2, 3},
        {"both given, stretched", {{"background_sizex", px(150)}, {"background_sizey", px(150)}},
         {150, 150}, {0, 0}, {1.5f, 3}, 2, 2},
    };
    for (const Case& c : cases) {
        auto list = newList();
        // The list reaches the renderer, and with it the image's size, through this context, so it
        // has to be set before the fill is resolved.
        list->setRenderContext(&section);
        set(*list, qzsdk::qzSymbol("background_image"), PropertyValue::fromSymbol(4321));
        for (const auto& [name, value] : c.style) set(*list, symbol(name).asUnsignedInt(), value);
        BackgroundImageFill fill;
        ASSERT_TRUE(fill.resolve({300, 200}, list.get(), 0, false, qzsdk::qzSymbol("border_bounds")))
            << c.name;
        EXPECT_EQ(fill.getSize(), c.size) << c.name;
        EXPECT_EQ(fill.getOrigin(), c.origin) << c.name;
        EXPECT_EQ(fill.getScale(), c.scale) << c.name;
        EXPECT_EQ(fill.getTilesAcross(), c.across) << c.name;
        EXPECT_EQ(fill.getTilesDown(), c.down) << c.name;
    }
    auto unnamed = newList();
    unnamed->setRenderContext(&section);
    BackgroundImageFill none;
    // Without a background image the answer is false, which tells a caller not to use the sizes
    // and tile counts.
    EXPECT_FALSE(none.resolve({300, 200}, unnamed.get(), 0, false, 0)) << "no image named";
}

TEST(PluginPlacementRecord, IdentityAndPagePoint) {
    auto list = newList();
    // The texts as a book stores them, untouched by the style setter.
    list->getProperties()->setProperty(qzsdk::ElementTypeExt{qzsdk::qzSymbol("mime")},
                                       testing::text("application/x-widget"));
    list->getProperties()->setProperty(qzsdk::ElementTypeExt{qzsdk::qzSymbol("manifest")},
                                       testing::text("not a symbol"));
    set(*list, qzsdk::qzSymbol("resource_name"), PropertyValue::fromSymbol(77));
    PluginContent plugin(list);
    // The state before loading: a scale of 1 and an empty crop, so a placement that is used early
    // neither shrinks nor cuts the content.
    EXPECT_EQ(plugin.getPlacement().getScale(), 1.0);
    EXPECT_EQ(plugin.getPlacement().getCrop().width, 0.0f);
    // Loading succeeds even though the manifest is a text and not a symbol. That id is then left
    // at 0, while the resource name still supplies 77 as the second one.
    ASSERT_TRUE(plugin.loadResource());
    EXPECT_STREQ(plugin.getPlacement().getMimeText(), "application/x-widget");
    EXPECT_EQ(plugin.getPlacement().getPrimaryId(), 0u) << "a string manifest";
    EXPECT_EQ(plugin.getPlacement().getSecondaryId(), 77u);
    // A width of 0 offers nothing to derive a scale from, so the scale must stay at 1 and not turn
    // into 0 or an infinity.
    plugin.computePagePlacement();
    EXPECT_EQ(plugin.getPlacement().getScale(), 1.0) << "a placement width of 0";

    // Identities order by type, then by key.
    const ContentPluginId three(3), five(5);
    // Its key of 1 is smaller than 3 and 5, yet it sorts after both, which shows that the type is
    // compared before the key. An ordering by key alone would mix the two sorts of identity.
    const DynamicPluginId dynamic(1, nullptr);
    EXPECT_TRUE(three.isLess(five));
    EXPECT_FALSE(five.isLess(three));
    EXPECT_TRUE(five.isLess(dynamic)) << "content identities come first";
    EXPECT_FALSE(dynamic.isLess(three));
    EXPECT_EQ(dynamic.getText(), nullptr);
    ASSERT_NE(plugin.getPluginId(), nullptr);
    EXPECT_EQ(plugin.getPluginId()->getType(), 0);
}

// The frame is 40 x 30 on a canvas of 50 x 40, so there is a strip outside it to test. With no
// loader to ask, the placeholder is drawn and the answer is 1002, so a caller can tell it from an
// ordinary drawing.
TEST(ImageContentDrawing, AMissingPictureDrawsItsPlaceholder) {
    auto list = newList();
    set(*list, qzsdk::qzSymbol("fixed_width"), px(40));
    set(*list, qzsdk::qzSymbol("fixed_height"), px(30));
    set(*list, qzsdk::qzSymbol("resource_name"), PropertyValue::fromSymbol(4321));
    ImageContent image(list);
    __CairoCanvas canvas(50, 40, kBufferRGB24, nullptr, 0);
    canvas.fillWithColor(1, 1, 1, 1);
    RenderOptions options{RenderSettings()};
    EXPECT_EQ(image.draw(canvas, options, nullptr), 1002) << "no loader without an image manager";
    cairo_surface_flush(canvas.surface());
    const unsigned char* p = cairo_image_surface_get_data(canvas.surface());
    const int stride = cairo_image_surface_get_stride(canvas.surface());
    // One byte of the pixel is enough, since the ground is white and the placeholder's lines are
    // clearly darker in each channel.
    const auto grey = [&](int x, int y) { return p[y * stride + x * 4] < 200; };
    EXPECT_TRUE(grey(20, 15)) << "the diagonals cross in the middle";
    EXPECT_TRUE(grey(0, 15)) << "the frame";
    EXPECT_FALSE(grey(45, 35)) << "outside the picture";

    // Colour comes from the loader's picture.
    EXPECT_FALSE(image.usesColor()) << "no loader";
    class ColourLoader : public AbstractImageLoader {
      public:
        bool isGray() const override { return false; }
    };
    image.setLoader(std::make_shared<ColourLoader>());
    EXPECT_TRUE(image.usesColor());
    // Visibility comes first: a picture that is not seen needs no colour, even though its loader
    // still reports a coloured one.
    image.setStateFlag(Container::kVisible, false);
    EXPECT_FALSE(image.usesColor());
}

// A frame that shows a viewport of its own to the containers below it.
class ViewportBlock : public ImageContent {
  public:
    using ImageContent::ImageContent;
    // A new context is made at each call, with the fixed size of 100 x 100, so a caller may change
    // its copy without affecting the next answer.
    std::shared_ptr<ViewportContext> getViewportContext() const override {
        auto viewport = std::make_shared<ViewportContext>();
        viewport->width = 100.0f;
        viewport->height = 100.0f;
        return viewport;
    }
};

// Two different checks can skip a picture: the switch in the settings, and its position outside
// the viewport. The second applies while the pass does not clip; with clipping on, the picture at
// 500 is drawn all the same. A skipped picture answers 1001, a drawn placeholder 1002.
TEST(ImageContentDrawing, SwitchedOffOrOutOfSightPicturesAreNotDrawn) {
    const struct {
        const char* name;
        bool imagesOn;
        bool clip;
        float offset;  // of the picture in the viewport block
        int answer;
        bool drawn;
    } cases[] = {
        {"shown", true, false, 10.0f, 1002, true},
        {"pictures switched off", false, false, 10.0f, 1001, false},
        {"outside the viewport", true, false, 500.0f, 1001, false},
        {"outside, but the pass clips", true, true, 500.0f, 1002, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewportBlock block(newList());
        auto list = newList();
        set(*list, qzsdk::qzSymbol("resource_name"), PropertyValue::fromSymbol(4321));
        // The block owns the picture from here on. The cast is sound because the object was made
        // as an ImageContent in the same statement, and the pointer is good while the block lives.
        auto* image = static_cast<ImageContent*>(block.adoptChild(std::make_unique<ImageContent>(list)));
        // The viewport is found by way of the parent, so without this link the offset of 500 would
        // have nothing to be compared with.
        image->setParent(&block);
        image->setIntrinsicSize(40.0f, 30.0f);
        image->setSizePair(1.0f, 1.0f);
        // The shift matters for the visibility check alone. The drawing itself begins at the
        // canvas origin, which is why the crossing is looked for at (20, 15) in all the rows, even
        // with an offset of 500.
        image->addRelativeShift(c.offset, c.offset);
        __CairoCanvas canvas(50, 40, kBufferRGB24, nullptr, 0);
        canvas.fillWithColor(1, 1, 1, 1);
        RenderSettings settings;
        settings.renderSwitch3 = c.imagesOn;
        RenderOptions options{settings};
        options.setClipEnabled(c.clip);
        EXPECT_EQ(image->draw(canvas, options, nullptr), c.answer);
        cairo_surface_flush(canvas.surface());
        const unsigned char* p = cairo_image_surface_get_data(canvas.surface());
        const int stride = cairo_image_surface_get_stride(canvas.surface());
        EXPECT_EQ(p[15 * stride + 20 * 4] < 200, c.drawn) << "the placeholder's crossing";
    }
}

// A picture of one colour that records how often it was drawn.
class FlatPicture : public IRenderableResource {
  public:
    int width() const override { return 40; }
    int height() const override { return 30; }
    bool bufferSize(int*, int*) const override { return false; }
    // Ignores the point and the number it is given and fills the same 40 x 30 that width and
    // height report, which is also the size the tests give their frames.
    void draw(__AbstractCanvas* canvas, const Point*, int) override {
        ++draws;
        canvas->setColor(0xff0000ffu);
        canvas->newPath();
        canvas->addRectangle(0.0f, 0.0f, 40.0f, 30.0f);
        canvas->fill();
    }
    int draws = 0;
};

// A loader that has its picture at once: the exact one unless a pass is quick.
class ReadyLoader : public AbstractImageLoader {
  public:
    // Both requests return the same picture, so the counters are the one way to tell which of them
    // a pass made. This one stands for the best picture available now, the other for waiting until
    // the exact one is there.
    std::shared_ptr<IRenderableResource> getImage(Preloader::AsyncLoader*, bool, bool) override {
        ++bestRequests;
        return picture;
    }
    std::shared_ptr<IRenderableResource> getImageWaiting(Preloader::AsyncLoader*, bool) override {
        ++exactRequests;
        return picture;
    }
    std::shared_ptr<FlatPicture> picture = std::make_shared<FlatPicture>();
    int bestRequests = 0;
    int exactRequests = 0;
};

// Render mode 0 waits for the exact picture and mode 1 takes what is there. A measuring canvas
// ends the pass with 1001 before the loader is asked, and a lost selection owner ends it with
// 1002, also without a request. The one-off pass draws like an ordinary one and lets go of the
// loader afterwards.
TEST(ImageContentDrawing, WhatAPassMayDrawAndWhatItKeeps) {
    const struct {
        const char* name;
        bool measuringOnly;
        bool lostOwner;
        bool oneOff;  // render flag 3
        int renderMode;
        int answer;
        int draws;
        bool keepsLoader;
        int exact, best;  // picture requests
    } cases[] = {
        {"an ordinary pass takes the exact picture", false, false, false, 0, 1001, 1, true, 1, 0},
        {"a quick pass takes the best there is now", false, false, false, 1, 1001, 1, true, 0, 1},
        {"a canvas that only measures", true, false, false, 0, 1001, 0, true, 0, 0},
        {"the selection owner has gone", false, true, false, 0, 1002, 0, true, 0, 0},
        {"a one-off pass drops the loader", false, false, true, 0, 1001, 1, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = newList();
        set(*list, qzsdk::qzSymbol("resource_name"), PropertyValue::fromSymbol(4321));
        // The page the picture is on holds the selection owner.
        RenderDocPage page(newList());
        auto& image =
            static_cast<ImageContent&>(*page.adoptChild(std::make_unique<ImageContent>(list)));
        image.setParent(&page);
        image.setIntrinsicSize(40.0f, 30.0f);
        image.setSizePair(1.0f, 1.0f);
        // The test keeps a reference of its own, so the counters can still be read in the row
        // where the picture drops its loader.
        auto loader = std::make_shared<ReadyLoader>();
        image.setLoader(loader);
        auto owner = std::make_shared<int>(1);
        page.setSelectionOwner(owner);
        // This was the one strong reference, so the owner is destroyed here. The page must hold it
        // weakly; a strong reference in the page would keep it alive and the loss could not be
        // noticed.
        if (c.lostOwner) owner.reset();
        __CairoCanvas canvas(50, 40, kBufferRGB24, nullptr, 0);
        canvas.fillWithColor(1, 1, 1, 1);
        canvas.setMeasuringOnly(c.measuringOnly);
        RenderOptions options{RenderSettings()};
        options.setRenderFlag3(c.oneOff);
        EXPECT_EQ(image.draw(canvas, options, nullptr, c.renderMode), c.answer);
        EXPECT_EQ(loader->picture->draws, c.draws);
        EXPECT_EQ(loader->exactRequests, c.exact);
        EXPECT_EQ(loader->bestRequests, c.best);
        EXPECT_EQ(image.getImageLoader() != nullptr, c.keepsLoader);
    }
    // A tree never given a selection owner has none to lose.
    RenderDocPage plain(newList());
    EXPECT_FALSE(plain.hasLostSelectionOwner());
}

// Drawn with its page, a picture still being loaded says so to the page; one that cannot be
// drawn shows its placeholder and the pictures after it are drawn all the same.
TEST(ImageContentDrawing, APagesPassHearsOfPicturesMissingOrStillLoading) {
    // Its picture could be had at once, but it reports that it is still waiting. The waiting state
    // alone therefore has to turn the page's answer into 1004.
    class LoadingLoader : public ReadyLoader {
      public:
        bool isWaitingForResource() override { return true; }
    };
    const struct {
        const char* name;
        // The first picture's loader (null: none) and whether a ready picture follows.
        std::shared_ptr<AbstractImageLoader> first;
        bool sibling;
        int answer;
        int siblingDraws;
    } cases[] = {
        {"two ready pictures", std::make_shared<ReadyLoader>(), true, 1001, 1},
        {"a picture without loader", nullptr, true, 1001, 1},
        {"a picture still being loaded", std::make_shared<LoadingLoader>(), false, 1004, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RenderDocPage page(newList());
        // Adds a picture that is ready to be painted without a layout: size, scale and the paint
        // flag are set by hand. The page owns it, so the reference is needed no longer than this
        // call.
        auto addPicture = [&page](const std::shared_ptr<AbstractImageLoader>& loader) {
            auto& image = static_cast<ImageContent&>(
                *page.adoptChild(std::make_unique<ImageContent>(newList())));
            image.setParent(&page);
            image.setIntrinsicSize(40.0f, 30.0f);
            image.setSizePair(1.0f, 1.0f);
            image.setLoader(loader);
            image.setStateFlag(Container::kPaints, true);
        };
        addPicture(c.first);
        // Made in every row, though added to the page in two of them, so the count of its drawings
        // can be read without a special case and is 0 where it was left out.
        auto after = std::make_shared<ReadyLoader>();
        if (c.sibling) addPicture(after);
        __CairoCanvas canvas(50, 40, kBufferRGB24, nullptr, 0);
        canvas.fillWithColor(1, 1, 1, 1);
        // A picture without a loader does not change the page's answer, which stays 1001 as for
        // two ready pictures. The sibling's count shows that the pass went on behind it.
        EXPECT_EQ(page.render(canvas, RenderOptions{RenderSettings()}), c.answer);
        EXPECT_EQ(after->picture->draws, c.siblingDraws);
    }
}

// The content flag says whether the picture may be drawn: a loader with a zoom sets it, a
// loader without one or no loader at all clears it.
TEST(ImageContentDrawing, UpdatingBackgroundsSetsTheContentFlagFromTheLoader) {
    class UnzoomedLoader : public ReadyLoader {
      public:
        float getScale() override { return 0.0f; }
    };
    const struct {
        const char* name;
        std::shared_ptr<AbstractImageLoader> loader;
        bool flag;
    } cases[] = {
        {"a loader with a zoom", std::make_shared<ReadyLoader>(), true},
        {"a loader whose zoom is 0", std::make_shared<UnzoomedLoader>(), false},
        {"no loader", nullptr, false},
    };
    for (const auto& c : cases) {
        // Starting from both states shows that the flag is really written: with one start alone, a
        // row could pass because the flag already had the right value.
        for (const bool before : {false, true}) {
            ImageContent image(newList());
            image.setLoader(c.loader);
            image.setStateFlag(Container::kPaints, before);
            image.updateBackgrounds();
            EXPECT_EQ((image.getStateFlags() & Container::kPaints) != 0, c.flag)
                << c.name << (before ? ", flag set before" : ", flag clear before");
        }
    }
}

TEST(ImageContentDrawing, TheLoaderHearsOfActivationAndSelection) {
    auto list = newList();
    ImageContent image(list);
    auto loader = std::make_shared<ReadyLoader>();
    image.setLoader(loader);
    image.setActive(true);
    EXPECT_TRUE(loader->isActive());
    image.setActive(false);
    EXPECT_FALSE(loader->isActive());
    // Outside a page nothing reports a selection mode: the state is cleared either way.
    loader->setRenderState(3, true);
    // Asked to pass on a selection mode, the picture finds no page to take it from and leaves the
    // loader's state as it is. With false the state is reset to 0, for which no page is needed.
    image.refreshLoader(true);
    EXPECT_EQ(loader->getSelectionStateMode(), 3) << "no page, no mode to pass on";
    image.refreshLoader(false);
    EXPECT_EQ(loader->getSelectionStateMode(), 0);
    EXPECT_FALSE(loader->isOutsideSelection());

    // A section that refuses selection overrides the picture's style.
    RenderDocSection section(newList());
    auto refusing = newList();
    // Ties the style to the section, so the picture can ask the section first. The refusal is read
    // at the time of the question: the same picture answers differently before and after the
    // switch.
    refusing->setRenderContext(&section);
    ImageContent inSection(refusing);
    EXPECT_TRUE(inSection.isSelectionEnabled());
    section.setRefusesSelection(true);
    EXPECT_FALSE(inSection.isSelectionEnabled());
}

// The frame is 200 x 100 throughout. A quarter turn exchanges the sides to 100 x 200, half a turn
// leaves them as they are, since the factors of -1 must not lead to negative sizes, and a scale of
// 2 doubles both.
TEST(ImageContentGeometry, OrientedSizeFitScaleAndVisiblePart) {
    auto list = newList();
    set(*list, qzsdk::qzSymbol("resource_name"), PropertyValue::fromSymbol(4321));
    ImageContent image(list);
    image.setIntrinsicSize(200.0f, 100.0f);
    // Turned and scaled by the content's transform.
    const struct {
        float a, b, c, d;
        float w, h;
    } turned[] = {{1, 0, 0, 1, 200, 100},
                  {0, 1, -1, 0, 100, 200},
                  {-1, 0, 0, -1, 200, 100},
                  {2, 0, 0, 2, 400, 200}};
    for (const auto& t : turned) {
        SCOPED_TRACE(t.w);
        // A reference into the picture's own transform, so the values set here take effect without
        // being handed back.
        TransformRecord& m = image.getMutableTransform();
        m.a = t.a, m.b = t.b, m.c = t.c, m.d = t.d;
        const auto [w, h] = image.orientedSize(200.0f, 100.0f);
        EXPECT_FLOAT_EQ(w, t.w);
        EXPECT_FLOAT_EQ(h, t.h);
    }
    TransformRecord& identity = image.getMutableTransform();
    // Puts the identity back, so the doubling of the last row does not carry over into the checks
    // that follow.
    identity.a = 1, identity.b = 0, identity.c = 0, identity.d = 1;
    // A landscape picture in a portrait frame is fitted as if the frame were turned.
    const struct {
        float frameW, frameH, fit;
    } frames[] = {{300, 400, 2.0f}, {400, 300, 2.0f}, {400, 100, 1.0f}, {0, 100, 1.0f}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frameW);
        image.setFrameSize(f.frameW, f.frameH);
        EXPECT_FLOAT_EQ(image.fitScale(), f.fit);
    }
    // Without a parent the frame shows, in picture pixels.
    image.setFrameSize(100.0f, 50.0f);
    image.setSizePair(0.5f, 0.5f);
    // The frame's size is divided by the scale to get picture pixels: 100 / 0.5 = 200 and 50 / 0.5
    // = 100, which is the whole picture.
    const Rectangle shown = image.visibleRect();
    EXPECT_FLOAT_EQ(shown.width, 200.0f);
    EXPECT_FLOAT_EQ(shown.height, 100.0f);
    // The picture's range is its own position with a coordinate-pair length.
    EXPECT_EQ(image.getPositionRange().second.getElementOffset().kind(),
              qzsdk::ElementOffset::Point);
}

TEST(ImageContentGeometry, LoaderStatesAreReadFromTheLoader) {
    auto list = newList();
    ImageContent image(list);
    // Starts as true and must still be true after the waiting loader has been asked, so a call
    // that cleared it would be noticed.
    bool pending = true;
    EXPECT_TRUE(image.takeLoaderState(pending)) << "no loader: idle";
    // Without a loader the picture counts as idle, yet it matches no state here: the two questions
    // treat a missing loader differently, and callers should not use one in place of the other.
    EXPECT_FALSE(image.matchesLoaderState(2)) << "no loader: no state";
    class WaitingLoader : public AbstractImageLoader {
      public:
        int getLoadState() const override { return 1; }
        bool isWaitingForResource() override { return true; }
    };
    image.setLoader(std::make_shared<WaitingLoader>());
    EXPECT_FALSE(image.takeLoaderState(pending));
    EXPECT_TRUE(pending);
    EXPECT_TRUE(image.matchesLoaderState(1));
    EXPECT_FALSE(image.matchesLoaderState(0));
    // A loader in state 1 answers to 2 as well as to 1, so 2 is no exact comparison; state 0 is
    // the one of the three that it does not match.
    EXPECT_TRUE(image.matchesLoaderState(2));
    image.setStateFlag(Container::kVisible, false);
    // 0 was refused a moment ago for the same loader. Hiding the picture turns the answer to true,
    // so something waiting for its pictures is not held up by one that nobody sees.
    EXPECT_TRUE(image.matchesLoaderState(0)) << "an unseen picture matches any state";
}

}  // namespace
}  // namespace qz
