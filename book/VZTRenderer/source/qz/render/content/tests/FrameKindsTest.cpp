// Fixed frames and vector content: the fit and crop rules, the size limits of a frame, the
// reading of vector scenes into shapes, reloading a scene, and a scene drawn against the same
// drawing made directly in cairo.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "qz/graphics/CairoCanvas.h"
#include "qz/graphics/CairoResources.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/content/FrameFit.h"
#include "qz/render/content/ImageMinWidth.h"
#include "qz/render/kinds/ImageContent.h"
#include "qz/render/kinds/VectorContent.h"
#include "qz/render/kinds/VectorShapes.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/content/tests/StyleTestSupport.h"
#include "qz/render/content/RendererProperties.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/tree/tests/ContentOnlyBook.h"
#include "model/Resource.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/BookFactory.h"
#include "model/Structure.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using testing::newList;
using testing::px;
using testing::set;
using testing::symbol;

// Builds a list value whose items share one number kind. The flag matters to the path readers
// below, which take the kind of a list's second item for the whole list. With asFloats false the
// cast drops the fraction, so 2.5 would be stored as 2; paths given in fractions of a size must
// therefore pass true.
PropertyValue numbers(std::initializer_list<float> values, bool asFloats) {
    std::vector<PropertyValue> items;
    for (float v : values) {
        items.push_back(asFloats ? PropertyValue::fromFloat(v, PropertyValue::px)
                                 : PropertyValue::fromInt(static_cast<int>(v), PropertyValue::px));
    }
    return PropertyValue::fromList(items);
}

PropertyValue integer(int v) {
    return PropertyValue::fromInt(v, PropertyValue::px);
}

// Builds a bare style list from name and value pairs for tests that need no book or render
// context. The property tables are initialised here, before the list is made, so a test can use
// this helper without a set-up of its own. An empty argument gives an empty list, which stands for
// an element without a path.
std::shared_ptr<qzsdk::__PropertyList> element(
    std::initializer_list<std::pair<const char*, PropertyValue>> values) {
    testing::initPropertyTables();
    auto list = std::make_shared<qzsdk::__PropertyList>(nullptr);
    for (const auto& [name, value] : values) {
        list->setProperty(testing::symbol(name).asUnsignedInt(), value);
    }
    return list;
}

// The request holds the natural size, the target size, whether width and height were given, and
// whether stretching is allowed. For 100 x 50 in 300 x 200 the ratios are 3 and 4. Stretching uses
// both as they are, while otherwise the smaller one serves both axes. When one side alone is
// given, its ratio decides and the other target is ignored: a width of 150 gives 1.5 although the
// target height is 10.
TEST(FrameFit, ScalesFollowTheGivenSides) {
    struct Case {
        const char* name;
        FitRequest request;
        float sx, sy;
    };
    const Case cases[] = {
        {"both given, stretching", {100, 50, 300, 200, true, true, true}, 3.0f, 4.0f},
        {"both given, no stretching", {100, 50, 300, 200, true, true, false}, 3.0f, 3.0f},
        {"neither given", {100, 50, 300, 200, false, false, false}, 3.0f, 3.0f},
        {"width only", {100, 50, 150, 10, true, false, false}, 1.5f, 1.5f},
        {"height only", {100, 50, 10, 150, false, true, true}, 3.0f, 3.0f},
        {"zero natural width keeps the scales", {0, 50, 300, 200, true, true, true}, 0.5f, 0.25f},
        {"zero natural height keeps the scales", {100, 0, 300, 200, false, false, false}, 0.5f, 0.25f},
    };
    for (const Case& c : cases) {
        // The second argument is the pair of scales to fall back on. A natural width or height of
        // 0 has no ratio, so these values come back untouched; 0.5 and 0.25 differ from each other
        // and from the computed results, which makes a swapped or recomputed pair visible.
        const auto [sx, sy] = fitScales(c.request, {0.5f, 0.25f});
        EXPECT_FLOAT_EQ(sx, c.sx) << c.name;
        EXPECT_FLOAT_EQ(sy, c.sy) << c.name;
    }
}

TEST(FrameFit, CropComesNearestToTheTargetAspectWithinTheAllowance) {
    // The allowance says how much of the picture may be cut, as a percentage per edge, with the
    // two sides first. 10 on each side of a 1000 px picture lets 100 px go at the left and 100 px
    // at the right.
    const CropAllowance sides{10, 10, 0, 0};
    const CropAllowance all{50, 50, 50, 50};
    struct Case {
        const char* name;
        float w, h, tw, th;
        const CropAllowance* allowance;
        Rectangle crop;
    };
    // A square target for a 1000 x 500 picture would need a crop of 500 x 500. With 10 percent at
    // the sides the width can shrink no further than 1000 - 200 = 800, so the crop stays wider
    // than the target. With 50 percent the full 500 px go, 250 from either side. An absent
    // allowance or a target side of 0 answers with an empty rectangle.
    const Case cases[] = {
        {"cut at the sides", 1000, 500, 800, 800, &sides, {100, 0, 800, 500}},
        {"same aspect keeps the whole picture", 1000, 500, 1000, 500, &sides, {0, 0, 1000, 500}},
        {"no allowance", 1000, 500, 800, 800, nullptr, {0, 0, 0, 0}},
        {"zero target", 1000, 500, 0, 800, &sides, {0, 0, 0, 0}},
        {"everything may go", 1000, 500, 800, 800, &all, {250, 0, 500, 500}},
    };
    for (const Case& c : cases) {
        const Rectangle r = computeCropRect(c.w, c.h, c.tw, c.th, c.allowance);
        EXPECT_NEAR(r.x, c.crop.x, 0.01f) << c.name;
        EXPECT_NEAR(r.y, c.crop.y, 0.01f) << c.name;
        EXPECT_NEAR(r.width, c.crop.width, 0.01f) << c.name;
        EXPECT_NEAR(r.height, c.crop.height, 0.01f) << c.name;
        // The target aspect is a quotient, so a target side of 0 must be caught before the
        // division; otherwise an infinity or a NaN could travel on into the drawing.
        EXPECT_TRUE(std::isfinite(r.width) && std::isfinite(r.height)) << c.name;
    }
}

// The limits are multiples of the intrinsic width, here 300. Without own values the factors are
// 0.2 and 1, giving 60 and 300. A growth factor of 0 does not mean a width of 0 but no upper
// limit, reported as infinity. Own factors of 0.5 and 2 give 150 and 600.
TEST(FixedFrameSizing, IntrinsicSizeSetsTheShrinkAndGrowLimits) {
    struct Case {
        const char* name;
        PropertyValue grow;
        PropertyValue shrink;
        float minWidth, maxWidth;
    };
    const float unlimited = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"defaults", PropertyValue::Unset, PropertyValue::Unset, 60.0f, 300.0f},
        {"no growth limit", PropertyValue::fromInt(0, PropertyValue::px), PropertyValue::Unset,
         60.0f, unlimited},
        {"own shrink", PropertyValue::fromFloat(2.0f, PropertyValue::px),
         PropertyValue::fromFloat(0.5f, PropertyValue::px), 150.0f, 600.0f},
    };
    for (const Case& c : cases) {
        auto list = newList();
        set(*list, qzsdk::qzSymbol("fixed_width"), px(300));
        set(*list, qzsdk::qzSymbol("fixed_height"), px(200));
        // An unset value is left out of the list, so the row exercises the frame's default and not
        // the reading of a stored empty property.
        if (!c.grow.isUnset()) set(*list, qzsdk::qzSymbol("max_auto_grow"), c.grow);
        if (!c.shrink.isUnset()) set(*list, qzsdk::qzSymbol("min_auto_shrink"), c.shrink);
        ImageContent frame(list);
        EXPECT_EQ(frame.getIntrinsicSize(), std::make_pair(300.0f, 200.0f)) << c.name;
        EXPECT_FLOAT_EQ(frame.getMinWidth(0, nullptr), c.minWidth) << c.name;
        EXPECT_FLOAT_EQ(frame.getMaxWidth(0, nullptr), c.maxWidth) << c.name;
        // No layout has run at this point, so the scales are still 1 and the limits above come
        // from the style values alone.
        EXPECT_EQ(frame.getSizePair(), std::make_pair(1.0f, 1.0f)) << c.name;
        EXPECT_EQ(frame.getEdgeOffsets().width, 0.0f) << c.name;
    }
}

// The available width is 250, less than the frame's own 300, so the maximum is capped at 250 in
// the first and last rows. The minimum is the shrink limit, 300 * 0.2 = 60, until a width is
// given. 50 percent then means 250 * 0.5 = 125, and a fixed 100 px is taken as it stands. The
// percentage row is the one whose maximum may exceed the available width.
TEST(FixedFrameSizing, IntrinsicWidthsForTablesAndFloats) {
    struct Case {
        const char* name;
        PropertyValue width;
        float minimum, maximum;
    };
    const Case cases[] = {
        {"no width", PropertyValue::Unset, 60.0f, 250.0f},
        {"half the width", testing::pct(50), 125.0f, 500.0f},
        {"a fixed width", px(100), 100.0f, 250.0f},
    };
    for (const Case& c : cases) {
        auto list = newList();
        set(*list, qzsdk::qzSymbol("fixed_width"), px(300));
        set(*list, qzsdk::qzSymbol("fixed_height"), px(200));
        ImageContent frame(list);
        frame.setWidthValue(c.width);
        // Index 0 of the result is the minimum and index 1 the maximum. The width to measure
        // against comes from the context, not from an earlier layout of the frame.
        const IntrinsicWidths widths = frame.computeIntrinsicWidths(nullptr, MeasureContext(list, 250), 0);
        EXPECT_FLOAT_EQ(widths.getWidth(0), c.minimum) << c.name;
        EXPECT_FLOAT_EQ(widths.getWidth(1), c.maximum) << c.name;
    }
}

// A frame of 200 x 100 whose border path is the triangle (0, top) (1, 1) (0, 1) over
// fractions of its size, laid out at its own size.
struct PathFrame {
    // Declared before the frame, so the frame is destroyed first and its style list is still there
    // while it goes.
    std::shared_ptr<RenderPropertyList> list = newList();
    std::unique_ptr<ImageContent> frame;

    // Runs the frame from its style to a finished layout, so a test can read the edges, scales and
    // margins at once. In the path list 0 starts a move, 1 a line and 4 closes, which gives move
    // (0, top), line (1, 1), line (0, 1), close. The numbers have to be floats: as integers a top
    // of -0.25 would become 0 and the path would no longer rise above the frame.
    explicit PathFrame(float top) {
        set(*list, qzsdk::qzSymbol("fixed_width"), px(200));
        set(*list, qzsdk::qzSymbol("fixed_height"), px(100));
        set(*list, qzsdk::qzSymbol("qz.border_path"), numbers({0, 0, top, 1, 1, 1, 1, 0, 1, 4}, true));
        frame = std::make_unique<ImageContent>(list);
        frame->applyProperties(nullptr, nullptr);
        frame->setAvailableDimensions(400, 400);
        BoxLayoutOutcome outcome;
        frame->performLayout(outcome, 400, 400, 0);
        frame->doLayout(nullptr, nullptr);
    }
};

TEST(FixedFrameShape, TheBorderPathBecomesTheOutlineTextWrapsAround) {
    PathFrame shaped(0.0f);
    ASSERT_FALSE(shaped.frame->getBorderPath().empty());
    // A reference to the edges the frame itself stores, in the frame's own coordinates. The edges
    // run from top to bottom, so the first one holds the tip of the triangle and the last one its
    // base.
    const std::vector<ShapeEdge>& laid = shaped.frame->getKnockoutEdges().edges();
    ASSERT_FALSE(laid.empty());
    // The triangle widens from nothing at the top to the whole width at the bottom.
    EXPECT_NEAR(laid.front().y, 0.0f, 0.01f);
    EXPECT_NEAR(laid.back().y + laid.back().height, 100.0f, 0.01f);
    EXPECT_NEAR(laid.back().rightBottom - laid.back().leftBottom, 200.0f, 0.01f);
    // Placed in its parent, the outline moves with the frame's content box.
    shaped.frame->setPositionOffset(30, 40);
    // The region is added to a list of the caller's. Since laid still refers to the frame's stored
    // edges when the two are compared, the differences of 40 and 30 also prove that the move
    // leaves the stored edges alone; shifting them in place would make both sides equal.
    ShapeEdgeList edges;
    EXPECT_TRUE(shaped.frame->addKnockoutRegion(edges));
    ASSERT_EQ(edges.edges().size(), laid.size());
    EXPECT_NEAR(edges.edges().front().y, laid.front().y + 40.0f, 0.01f);
    EXPECT_NEAR(edges.edges().back().leftBottom, laid.back().leftBottom + 30.0f, 0.01f);

    // A path reaching a quarter of the height above the frame: frame and path share the
    // 100 px (the frame scales to 80), and the top margin holds the 20 px above.
    PathFrame rising(-0.25f);
    // The path covers 1 + 0.25 = 1.25 of the frame's height, so fitting both into 100 px gives a
    // scale of 100 / 1.25 / 100 = 0.8. The part above the frame is then 80 * 0.25 = 20 px.
    EXPECT_NEAR(rising.frame->getSizePair().second, 0.8f, 1e-4f);
    EXPECT_NEAR(rising.frame->getBoxModel().margin().getNumber(BoxEdges::kTop), 20.0f, 0.01f);
    // The margin made for the rising path is taken off the height offered to the frame: 400 - 20 =
    // 380.
    EXPECT_NEAR(rising.frame->getAvailableHeight(), 380.0f, 0.01f);

    // Without a path the frame knocks out its box as any container does.
    auto plainList = newList();
    set(*plainList, qzsdk::qzSymbol("fixed_width"), px(200));
    ImageContent plain(plainList);
    plain.applyProperties(nullptr, nullptr);
    EXPECT_TRUE(plain.getBorderPath().empty());
    ShapeEdgeList box;
    // A plain box is described by a single edge, since its left and right sides do not change
    // between top and bottom.
    plain.addKnockoutRegion(box);
    EXPECT_EQ(box.edges().size(), 1u);
}

// A book content holding one resource, named "image", whose style gives its size.
struct StyledResourceContent : qzsdk::IBookContent {
    // Answers 0 when the resource was found and 1 otherwise, and leaves out untouched in the
    // second case. A content whose resource has not been set yet fails in the same way as a wrong
    // name.
    int getResource(std::shared_ptr<qzsdk::IResource>& out, qzsdk::SymbolID id) override {
        if (id != qzsdk::qzSymbol("image") || !resource) return 1;
        out = resource;
        return 0;
    }
    std::shared_ptr<qzsdk::IResource> resource;
};

TEST(FixedFrameShape, TheResourceLendsItsStyleUnderTheFramesOwn) {
    // The book stands on the stack and the style lists below receive its plain address, so it is
    // declared first and outlives the frames that look up their resource through it.
    qztest::ContentOnlyBook<StyledResourceContent> book;
    testing::initPropertyTables();
    auto resourceStyle = std::make_shared<qzsdk::__PropertyList>(nullptr);
    resourceStyle->setProperty(qzsdk::qzSymbol("resource_width"), px(640));
    resourceStyle->setProperty(qzsdk::qzSymbol("resource_height"), px(480));
    resourceStyle->setProperty(qzsdk::qzSymbol("max_auto_grow"), px(3));
    // The resource's style has max_auto_grow too, with 3 against the frame's 2. That one property
    // shows which side wins, while the width and height, absent from the frame's own list, show
    // that missing values are filled in.
    book.content->resource = std::make_shared<qzsdk::Resource>(qzsdk::qzSymbol("image"), resourceStyle,
                                                              nullptr);
    auto list = std::make_shared<RenderPropertyList>(&book);
    set(*list, qzsdk::qzSymbol("resource_name"), symbol("image"));
    set(*list, qzsdk::qzSymbol("max_auto_grow"), px(2));
    ImageContent frame(list);
    frame.applyProperties(nullptr, nullptr);
    frame.applyProperties(nullptr, nullptr);  // a second pass changes nothing
    EXPECT_EQ(frame.getIntrinsicSize(), std::make_pair(640.0f, 480.0f));
    EXPECT_FLOAT_EQ(frame.getMaxAutoGrow(), 2.0f) << "the frame's own value wins";
    // The merge must write into a list of the frame's own. The resource's style belongs to the
    // resource, and writing the frame's 2 into it would change what another frame showing the same
    // resource reads.
    EXPECT_EQ(resourceStyle->getProperty(qzsdk::qzSymbol("max_auto_grow")).asFloat(), 3.0f)
        << "the resource's own style is left as it was";

    // A frame naming a resource the book does not hold keeps its own style.
    auto other = std::make_shared<RenderPropertyList>(&book);
    set(*other, qzsdk::qzSymbol("resource_name"), symbol("text"));
    // The lookup of "text" answers 1, so no style is merged and the width stays unset;
    // applyProperties has to get through this without a resource to read from.
    ImageContent missing(other);
    missing.applyProperties(nullptr, nullptr);
    EXPECT_TRUE(missing.getOrientedProperties().getProperty(qzsdk::qzSymbol("resource_width")).isUnset());
}

// A symbol table that knows the text of one name only.
class OneNameTable : public qzsdk::ISymbolTable {
  public:
    qzsdk::SymbolID stringToSymbol(char const*, int) override { return 0; }
    qzsdk::SymbolID registerSymbol(char const*, int) override { return 0; }
    // The length may be asked for or not, hence the check. It is set to 0 together with the null
    // result, so a caller that goes by the length has nothing to read.
    char const* symbolToString(qzsdk::SymbolID const&, unsigned* length) override {
        if (length != nullptr) *length = 0;
        return nullptr;
    }
    // The id is compared with the number of the one known symbol, so the table needs no storage
    // and no registration of names. Other ids get no text, which is the case of a name the book
    // cannot spell.
    std::string getSymbolString(qzsdk::SymbolID id) override {
        return id == symbol("image").asUnsignedInt() ? "image" : "";
    }
    void print() override {}
    _ion_symbol_table* accessIonSymbolTable() override { return nullptr; }
    ionsdk::SymbolTable* getIonSdkSymbolTable() override { return nullptr; }
};

class NamedResourceBook : public qztest::ContentOnlyBook<StyledResourceContent> {
  public:
    // Hands out the address of a member, so the table lives exactly as long as the book and a
    // caller must not keep the pointer beyond that or delete it.
    qzsdk::ISymbolTable* getSymbolTable() override { return &table; }
    OneNameTable table;
};

// A laid-out frame hands the text of the resource it draws to the layout result; a frame
// without a resource name, or one whose name the book cannot spell, adds nothing.
TEST(FixedFrameShape, ALaidOutFrameNamesItsResourceInTheResult) {
    // No resource is put into this book, so a lookup of "image" finds none. The name still has to
    // reach the result, because it is taken from the frame's resource_name through the symbol
    // table.
    NamedResourceBook book;
    testing::initPropertyTables();
    const struct {
        const char* resource;
        std::vector<std::string> names;
    } cases[] = {{"image", {"image"}}, {"text", {}}, {nullptr, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource != nullptr ? c.resource : "none");
        auto list = std::make_shared<RenderPropertyList>(&book);
        set(*list, qzsdk::qzSymbol("resource_width"), px(64));
        set(*list, qzsdk::qzSymbol("resource_height"), px(48));
        if (c.resource != nullptr) set(*list, qzsdk::qzSymbol("resource_name"), symbol(c.resource));
        ImageContent frame(list);
        frame.applyProperties(nullptr, nullptr);
        const LayoutResult result = frame.doLayout(nullptr, nullptr);
        std::vector<std::string> names;
        // The names are copied with their length into plain strings, which lets whole lists be
        // compared, the empty one included; one stray entry would fail the second and third rows.
        for (const auto& name : result.getNames()) names.emplace_back(name.cstring(), name.length());
        EXPECT_EQ(names, c.names);
    }
}

TEST(FixedFrameShape, ACoverPageFillsItsFrame) {
    ASSERT_EQ(registerRendererPropertyNames(), 0);
    qzsdk::BookFactory::terminate();  // balances the registration's start
    // The same 120 px style is used with and without the cover mark. Without it the width stays
    // 120 and the height unset. With it the width becomes 100 in a different kind of unit and the
    // height gets a value as well, so the style's own width is overridden.
    for (bool cover : {false, true}) {
        auto list = newList();
        set(*list, qzsdk::qzSymbol("width"), px(120));
        if (cover) set(*list, RendererProperty::isCoverPage, PropertyValue::True);
        ImageContent frame(list);
        frame.applyProperties(nullptr, nullptr);
        frame.applyBoxSplit(nullptr);
        // Read after both applyProperties and applyBoxSplit have run, so the value is the one a
        // layout following these steps would find.
        const PropertyValue width = frame.getWidthValue();
        EXPECT_EQ(width.getKind() == 258, cover);
        EXPECT_FLOAT_EQ(width.asFloat(), cover ? 100.0f : 120.0f);
        EXPECT_EQ(frame.getHeightValue().isUnset(), !cover);
    }
}

// The cap is the available 400 less whatever surrounds the box that the width describes, and the
// result is the smaller of cap and width. Margins of 20 leave 380, so a width of 390 becomes 380
// while 300 stays. A content box also loses 10 of padding and 6 of borders, giving 364; a padding
// box loses the borders alone, giving 374. For the margin box the whole 400 is available.
TEST(FixedFrameShape, AnImageInATextFlowFitsTheAvailableWidth) {
    struct Case {
        const char* name;
        float width;
        const char* bounds;  // sizing_bounds, or null
        bool borders;
        float minWidth;
    };
    // Available width 400; margins 10 a side, paddings 5 a side, border weights 3 pt (3 px at
    // the list's 72 dpi).
    const Case cases[] = {
        {"fits: its own width", 300, nullptr, false, 300},
        {"too wide with its margins", 390, nullptr, false, 380},
        {"content box adds paddings and borders", 380, "content_bounds", true, 400 - 20 - 10 - 6},
        {"padding box adds borders", 380, "padding_bounds", true, 400 - 20 - 6},
        {"borders count only with a style", 380, "padding_bounds", false, 380},
        {"margin box adds nothing", 400, "margin_bounds", true, 400},
    };
    // One structure serves the whole table, because its type is what matters here; the widths and
    // edges are read from the list made for the row.
    auto image = std::make_shared<qzsdk::Structure>(nullptr, 0);
    image->setType(qzsdk::qzSymbol("image"));
    for (const Case& c : cases) {
        auto list = newList();
        set(*list, qzsdk::qzSymbol("width"), px(c.width));
        set(*list, qzsdk::qzSymbol("margin_left"), px(10));
        set(*list, qzsdk::qzSymbol("margin_right"), px(10));
        set(*list, qzsdk::qzSymbol("padding_left"), px(5));
        set(*list, qzsdk::qzSymbol("padding_right"), px(5));
        if (c.bounds) set(*list, qzsdk::qzSymbol("sizing_bounds"), symbol(c.bounds));
        if (c.borders) {
            set(*list, qzsdk::qzSymbol("border_style_left"), symbol("solid"));
            set(*list, qzsdk::qzSymbol("border_style_right"), symbol("solid"));
        }
        // The list is both the source of the measurements and the place where the result goes:
        // min_width is written into it, while the given width is not what the check reads.
        capImageMinWidth(*image, MeasureContext(list, 400), *list);
        EXPECT_NEAR(list->getProperty(qzsdk::qzSymbol("min_width")).asFloat(), c.minWidth, 0.01f)
            << c.name;
    }
    // Only images are capped.
    auto text = std::make_shared<qzsdk::Structure>(nullptr, 0);
    text->setType(qzsdk::qzSymbol("text"));
    auto list = newList();
    set(*list, qzsdk::qzSymbol("width"), px(900));
    // A width of 900 is far beyond the available 400, so min_width would certainly be set if the
    // type were not looked at first.
    capImageMinWidth(*text, MeasureContext(list, 400), *list);
    EXPECT_TRUE(list->getProperty(qzsdk::qzSymbol("min_width")).isUnset());
}

// A path value is a flat list in which command codes and coordinates alternate. The codes are
// small whole numbers in either case, so the kind of the second item, the first coordinate,
// settles how the whole list is read.
TEST(VectorPathData, NumbersReadAsTheSecondOneIs) {
    std::vector<float> out;
    ASSERT_TRUE(readZRVPathValue(numbers({0, 1.5f, 2.5f, 1, 3.75f, 4}, true), out));
    EXPECT_EQ(out, (std::vector<float>{0, 1.5f, 2.5f, 1, 3.75f, 4}));
    // The second item is an integer here and the third a float, so 2.5 is read as an integer and
    // arrives as 2. The rule works on the list as a whole and does not look at each item's own
    // kind.
    std::vector<PropertyValue> mixed{integer(0), integer(1),
                                     PropertyValue::fromFloat(2.5f, PropertyValue::px), integer(1)};
    // The vector still holds the six numbers of the previous read. The result has four, so reading
    // replaces the old content and does not append to it.
    ASSERT_TRUE(readZRVPathData(mixed, out));
    EXPECT_EQ(out, (std::vector<float>{0, 1, 2, 1})) << "integers when the second is one";
    EXPECT_FALSE(readZRVPathValue(numbers({0, 1, 2}, false), out)) << "fewer than four";
    EXPECT_FALSE(readZRVPathValue(PropertyValue::Unset, out));
    EXPECT_FALSE(readZRVPathValue(integer(4), out));
}

// Records what a replay adds to a path.
class CountingPath : public AbstractPath {
  public:
    void moveTo(float, float) override { ++commands; }
    void lineTo(float, float) override { ++commands; }
    // Counted apart from the drawing commands: a replay may or may not begin a new path, and that
    // must not change the number the cases compare.
    void newPath() override { ++newPaths; }
    void closePath() override { ++commands; }
    void quadTo(float, float, float, float) override { ++commands; }
    void curveTo(float, float, float, float, float, float) override { ++commands; }
    int commands = 0;
    int newPaths = 0;
};

// Moves and lines take two numbers after their code, a cubic takes six and a close none. The
// replay has to check that a command's numbers are present before it runs the command, or it would
// read past the end of the list.
TEST(VectorPathData, ReplayStopsAtUnknownCodesAndAtCommandsCutShort) {
    struct Case {
        const char* name;
        std::vector<float> values;
        int commands;
    };
    // The first row splits into 0,0,0 then 1,10,0 then 1,10,10 then 4, which makes four commands.
    // After code 7 the line that follows is not run either, since the length of an unknown command
    // cannot be known. A cubic with three of its six numbers is dropped whole, as is a move with
    // one of two.
    const Case cases[] = {
        {"whole path", {0, 0, 0, 1, 10, 0, 1, 10, 10, 4}, 4},
        {"code 7 ends it", {0, 0, 0, 7, 1, 10, 0}, 1},
        {"cubic cut short", {0, 0, 0, 3, 1, 2, 3}, 1},
        {"move cut short", {0, 5}, 0},
    };
    for (const Case& c : cases) {
        CountingPath path;
        // The count is passed along with the data, and it is what bounds the replay in the rows
        // that are cut short.
        runPathCommands(c.values.data(), c.values.size(), path, 1.0f, 1.0f);
        EXPECT_EQ(path.commands, c.commands) << c.name;
    }
}

// Which paint a shape gets follows from the properties that are present. Without any colour or
// stroke it is filled in black; a stroke width alone turns filling off; both together fill and
// stroke. A colour given as 0x00ff0000 has no alpha and becomes 0xffff0000, because a shape that
// names a colour would otherwise be invisible.
TEST(VectorShapes, StyleOfShapeElements) {
    // Four corners joined at right angles and closed. The builder recognises this as a rectangle
    // whatever its paint is, which the loop checks for each row.
    const PropertyValue square = numbers({0, 0, 0, 1, 10, 0, 1, 10, 10, 1, 0, 10, 4}, false);
    struct Case {
        const char* name;
        std::shared_ptr<qzsdk::__PropertyList> element;
        int paintMode;
        uint32_t fill, stroke;
    };
    const Case cases[] = {
        {"no colours: filled in the text colour", element({{"path", square}}), kPaintFillNonZero,
         0xff000000u, 0xff000000u},
        {"stroke width only: stroked, not filled",
         element({{"path", square}, {"stroke_width", integer(2)}}), kPaintStroke, 0xffffffffu,
         0xff000000u},
        {"colour without alpha made opaque",
         element({{"path", square}, {"fill_color", integer(0x00ff0000)}}), kPaintFillNonZero,
         0xffff0000u, 0xff000000u},
        {"even-odd fill with an opaque stroke",
         element({{"path", square},
                  {"fill_color", integer(0x0000ff00)},
                  {"fill_rule", symbol("even_odd")},
                  {"stroke_width", integer(1)},
                  {"stroke_color", integer(0x000000ff)}}),
         kPaintFillEvenOddStroke, 0xff00ff00u, 0xff0000ffu},
    };
    // Left at its defaults: no theme, so the colours come out as the book gives them apart from
    // the added alpha.
    ZRVBuildContext context;
    for (const Case& c : cases) {
        auto shape = createZRVShape(qzsdk::qzSymbol("shape"), *c.element, context);
        ASSERT_NE(shape, nullptr) << c.name;
        EXPECT_EQ(shape->paintMode, c.paintMode) << c.name;
        EXPECT_EQ(shape->fillColor, c.fill) << c.name;
        EXPECT_EQ(shape->strokeColor, c.stroke) << c.name;
        EXPECT_EQ(shape->shapeType(), ZRVShape::kRectangle) << c.name;
    }
    EXPECT_EQ(createZRVShape(qzsdk::qzSymbol("shape"), *element({}), context), nullptr)
        << "a shape without path builds nothing";

    // On a dark theme a dark colour of the book is lightened to stay readable; the theme's
    // own adjustment decides by how much.
    ZRVBuildContext dark;
    // The theme and the background have to be set together, since the contrast is worked out
    // against the background colour.
    dark.theme = ColorThemeFactory::getColorTheme(eColorThemeDark);
    dark.backgroundColor = 0xff000000u;
    // Already opaque, so adding an alpha cannot account for a change: a different fill colour can
    // come from the contrast adjustment alone.
    const uint32_t navy = 0xff000040u;
    auto onDark = createZRVShape(qzsdk::qzSymbol("shape"),
                                 *element({{"path", square}, {"fill_color", integer(navy)}}), dark);
    ASSERT_NE(onDark, nullptr);
    EXPECT_EQ(onDark->fillColor, dark.theme->ensureContrast(navy, 0xff000000u));
    // Needed beside the comparison above, which would also hold if the adjustment returned navy
    // unchanged and the builder had ignored the theme.
    EXPECT_NE(onDark->fillColor, navy);
}

TEST(VectorShapes, TransformsDashesAndClipsAreRead) {
    const PropertyValue line = numbers({0, 0, 0, 1, 10, 5}, false);
    ZRVBuildContext context;
    // A transform list may be shorter than a full matrix. The single number 2 fills the first
    // place, the horizontal scale, and the vertical scale keeps its identity value of 1.
    auto scaled = createZRVShape(qzsdk::qzSymbol("shape"),
                                 *element({{"path", line}, {"transform", numbers({2}, true)}}),
                                 context);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->transform().type, kMatrixScale);
    EXPECT_EQ(scaled->transform().m00, 2.0);
    EXPECT_EQ(scaled->transform().m11, 1.0);
    // Five numbers: the identity in the first four and a shift of 5 along x, with the last place
    // left at its default. The matrix is tagged as a translation by its values, not by how many
    // numbers were given.
    auto moved = createZRVShape(
        qzsdk::qzSymbol("shape"),
        *element({{"path", line}, {"transform", numbers({1, 0, 0, 1, 5}, true)}}), context);
    EXPECT_EQ(moved->transform().type, kMatrixTranslation);

    // A book cannot make a shape allocate a dash pattern of any length.
    std::vector<PropertyValue> many(100000, PropertyValue::fromFloat(2.0f, PropertyValue::px));
    auto dashed = createZRVShape(
        qzsdk::qzSymbol("shape"),
        *element({{"path", line}, {"stroke_dasharray", PropertyValue::fromList(many)}}), context);
    ASSERT_NE(dashed->dash(), nullptr);
    // The pattern of 100000 entries is cut to the limit and not refused, so the shape keeps a dash
    // and the book's picture still appears.
    EXPECT_EQ(dashed->dash()->count, static_cast<int>(kMaxDashCount));

    std::vector<std::shared_ptr<AbstractPath>> clips{createPath(0)};
    // The context holds a plain pointer to the vector, which must stay alive while shapes are
    // built. A shape built from it shares the clip path itself, as the comparison of the pointers
    // shows.
    context.clipPaths = &clips;
    auto clipped = createZRVShape(
        qzsdk::qzSymbol("shape"), *element({{"path", line}, {"clip_path_index", integer(0)}}),
        context);
    EXPECT_EQ(clipped->clipPath, clips[0]);
    // The vector has one entry, so index 0 is the last valid one. Index 1 builds the shape without
    // a clip, where failing would lose the drawing and an unchecked access would read past the
    // vector.
    auto unclipped = createZRVShape(
        qzsdk::qzSymbol("shape"), *element({{"path", line}, {"clip_path_index", integer(1)}}),
        context);
    EXPECT_EQ(unclipped->clipPath, nullptr) << "an index past the clip paths";
}

// A scene of a red square, a yellow triangle stroked in blue, an element without path, and a
// green square clipped to the union of two rectangles.
std::shared_ptr<RenderPropertyList> sceneList() {
    // The outer list has one entry, so this is the clip path of index 0. Its own list has two
    // shapes, the rectangles 40..70 by 0..30 and 40..70 by 40..60, and the green square below must
    // show in both of them.
    const PropertyValue clip = PropertyValue::fromList(
        {PropertyValue::fromPropertyList(element(
            {{"clip_path",
              PropertyValue::fromList(
                  {PropertyValue::fromPropertyList(element(
                       {{"type", symbol("shape")},
                        {"path", numbers({0, 40, 0, 1, 70, 0, 1, 70, 30, 1, 40, 30, 4}, false)}})),
                   PropertyValue::fromPropertyList(element(
                       {{"type", symbol("shape")},
                        {"path",
                         numbers({0, 40, 40, 1, 70, 40, 1, 70, 60, 1, 40, 60, 4}, false)}}))})}}))});
    // The colours carry no alpha and rely on being made opaque. The order is the drawing order.
    // The third element has a colour but no path, which makes three shapes out of four elements.
    const PropertyValue shapes = PropertyValue::fromList({
        PropertyValue::fromPropertyList(
            element({{"type", symbol("shape")},
                     {"path", numbers({0, 5, 5, 1, 35, 5, 1, 35, 35, 1, 5, 35, 4}, false)},
                     {"fill_color", integer(0xff0000)}})),
        PropertyValue::fromPropertyList(
            element({{"type", symbol("shape")},
                     {"path", numbers({0, 5, 55, 1, 35, 55, 1, 20, 40, 4}, false)},
                     {"stroke_width", integer(3)},
                     {"stroke_color", integer(0x0000ff)},
                     {"fill_color", integer(0xffff00)}})),
        PropertyValue::fromPropertyList(element({{"type", symbol("shape")},
                                                  {"fill_color", integer(0x00ff00)}})),
        PropertyValue::fromPropertyList(
            element({{"type", symbol("shape")},
                     {"path", numbers({0, 40, 0, 1, 75, 0, 1, 75, 75, 1, 40, 75, 4}, false)},
                     {"fill_color", integer(0x00ff00)},
                     {"clip_path_index", integer(0)}})),
    });
    auto list = newList();
    set(*list, qzsdk::qzSymbol("shape_list"), shapes);
    set(*list, qzsdk::qzSymbol("clip_path_list"), clip);
    return list;
}

// A book content that knows nothing: the scene needs none of its bundles.
class EmptyBookContent : public qzsdk::IBookContent {};

// A content may be loaded more than once, so loading has to begin by dropping what the previous
// load built; otherwise three shapes would become six and be painted twice.
TEST(VectorContentScene, ReloadingReplacesTheShapes) {
    auto list = sceneList();
    ZRVContent content(list);
    EmptyBookContent book;
    ASSERT_TRUE(content.loadZRVFrom(*list->getProperties(), &book, nullptr));
    EXPECT_EQ(content.childCount(), 3) << "the element without path builds nothing";
    ASSERT_TRUE(content.loadZRVFrom(*list->getProperties(), &book, nullptr));
    EXPECT_EQ(content.childCount(), 3) << "a reload does not append";
    EXPECT_NE(content.getClipPath(0), nullptr);
    // Read after the second load: with one clip path in the scene, an entry at index 1 would mean
    // that the clip paths had been appended.
    EXPECT_EQ(content.getClipPath(1), nullptr);
    // The scene itself needs nothing from the book, yet a missing book content is refused at the
    // start and reported as false.
    EXPECT_FALSE(content.loadZRVFrom(*list->getProperties(), nullptr, nullptr))
        << "no book content";
}

TEST(VectorContentScene, BundlePathsAreSharedThroughTheCache) {
    // Paths are kept under a bundle name and an index, here 7 and 2. Because the entry is put in
    // beforehand, the reference can be resolved without a book that holds the bundle.
    ZRVPathCache cache;
    auto shared = std::shared_ptr<ZRVShape>(makeRectangle(0, 0, 5, 5));
    cache.insert({7, 2}, shared);
    ZRVBuildContext context;
    context.pathCache = &cache;
    auto bundle = element({{"index", integer(2)}});
    bundle->setProperty(4, PropertyValue::fromSymbol(7));  // the bundle's `name`
    const auto reference = PropertyValue::fromPropertyList(bundle);
    // The path is a property list here and not a list of numbers, which is how a reference to a
    // bundle is told from a path written out in place.
    auto first = createZRVShape(qzsdk::qzSymbol("shape"), *element({{"path", reference}}), context);
    auto second = createZRVShape(qzsdk::qzSymbol("shape"), *element({{"path", reference}}), context);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get()) << "each use has its own styling group";
    // The cast relies on a referenced path being wrapped in a group. The group carries the styling
    // of one use, while the child inside it is the cached shape itself, so styling must go to the
    // group and not to the shared child.
    EXPECT_EQ(static_cast<ZRVGroup&>(*first).children().front(), shared);
    EXPECT_EQ(static_cast<ZRVGroup&>(*second).children().front(), shared);
}

// A source without a position of its own is moved so that its line's baseline lands on the shape's
// origin. One that has a top value is already placed, and moving it as well would shift it twice.
TEST(VectorContentScene, AContainerShapeOfOneLineStandsOnItsBaseline) {
    for (bool placed : {false, true}) {
        auto sourceStyle = newList();
        if (placed) set(*sourceStyle, qzsdk::qzSymbol("top"), px(4));
        StandardContainer source(sourceStyle);
        auto* line = new TextLine(newList());
        line->setSize(100, 15);
        line->baseline = 12;
        source.addChild(line);
        ZRVContent content(newList());
        // The shape receives the addresses of the source and the content; both are declared before
        // it and therefore outlive it.
        ShapeContainer shape(&source, &content);
        shape.place();
        // The line's baseline (12) less its height (15): up by 3, unless the source is placed.
        EXPECT_DOUBLE_EQ(shape.transform().m21, placed ? 0.0 : -3.0) << placed;
    }
}

// The same scene drawn directly in cairo.
void drawSceneDirectly(cairo_t* cr) {
    // The white ground matches the fill of the canvas in the comparing test, so pixels outside the
    // shapes agree.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_rectangle(cr, 5, 5, 30, 30);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_fill(cr);
    cairo_move_to(cr, 5, 55);
    cairo_line_to(cr, 35, 55);
    cairo_line_to(cr, 20, 40);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 0);
    // Keeps the path for the stroke that follows. A plain fill would clear it, and the triangle
    // would lose its blue outline.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_set_line_width(cr, 3);
    // Cairo's own default is 10. The sharpest corners here are 45 degrees, with a miter ratio of 1
    // / sin(22.5) or about 2.6, so with a limit of 4 the corners are still drawn pointed.
    cairo_set_miter_limit(cr, 4);
    cairo_stroke(cr);
    // Both rectangles of the clip path show the green square.
    cairo_rectangle(cr, 40, 0, 30, 30);
    cairo_rectangle(cr, 40, 40, 30, 20);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_fill(cr);
}

// Counts the pixels in which a colour channel differs by more than 8 of 255, which passes over
// small rounding differences at smoothed edges. Size and stride are read from the first surface
// alone, so both must be image surfaces of the same size and format.
int differingPixels(cairo_surface_t* a, cairo_surface_t* b) {
    // Cairo may hold back drawing, so a surface has to be flushed before its bytes are read
    // directly.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int h = cairo_image_surface_get_height(a), stride = cairo_image_surface_get_stride(a);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    const unsigned char* pb = cairo_image_surface_get_data(b);
    int differing = 0;
    for (int i = 0; i < h * stride; i += 4) {
        // A pixel takes four bytes in this format and the fourth is unused, so it is not compared.
        // The break counts a pixel once even when several channels differ.
        for (int k = 0; k < 3; ++k) {
            if (std::abs(pa[i + k] - pb[i + k]) > 8) {
                ++differing;
                break;
            }
        }
    }
    return differing;
}

TEST(VectorContentScene, DrawsAsTheSameDrawingMadeInCairo) {
    auto list = sceneList();
    ZRVContent content(list);
    EmptyBookContent book;
    ASSERT_TRUE(content.loadZRVFrom(*list->getProperties(), &book, nullptr));
    // Same size and pixel format as the surface below, as the byte comparison requires.
    __CairoCanvas canvas(80, 80, kBufferRGB24, nullptr, 0);
    canvas.fillWithColor(1, 1, 1, 1);
    content.getSurface().draw(canvas, ZRVDrawContext{});

    cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 80, 80);
    cairo_t* cr = cairo_create(expected);
    drawSceneDirectly(cr);
    // The surface has its own reference and survives the end of its drawing context.
    cairo_destroy(cr);
    // 20 of 6400 pixels leaves room for edges smoothed in another way, but not for a missing or
    // displaced shape: the red square alone covers 900. As an EXPECT it lets the surface be
    // released below even when it fails.
    EXPECT_LE(differingPixels(canvas.surface(), expected), 20);
    cairo_surface_destroy(expected);
}

}  // namespace
}  // namespace qz
