// The union of a decoration's rectangles and its outline path, the outline and fills drawn on
// a canvas, and style ids of custom decorations.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qz/render/decorations/DecorationOutline.h"
#include "qz/render/decorations/DecorationRender.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/tree/tests/RecordingCanvas.h"
#include "qzsdk/PropertyList.h"

namespace qz {
namespace {

// Each entry is built from its rectangle alone, so the tests depend on no other field of RectInfo.
std::vector<RectInfo> rectInfos(const std::vector<Rectangle>& rects) {
    std::vector<RectInfo> out;
    for (const Rectangle& r : rects) out.emplace_back(r);
    return out;
}

// Reduces the entries to their rectangles, so that comparisons look at geometry only.
std::vector<Rectangle> rectanglesOf(const std::vector<RectInfo>& infos) {
    std::vector<Rectangle> out;
    for (const RectInfo& i : infos) out.push_back(i.rect);
    return out;
}

// Coordinates agree to a hundredth; kinds exactly.
void expectSameOutline(const std::vector<PathSegment>& got, const std::vector<PathSegment>& want) {
    // The size check must come first and be fatal, because the loop indexes both lists by the
    // length of got. It leaves only this helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, want[i].kind) << i;
        EXPECT_NEAR(got[i].x, want[i].x, 0.01f) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 0.01f) << i;
    }
}

void expectSameRects(const std::vector<Rectangle>& got, const std::vector<Rectangle>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        // On a mismatch the message gives the index and the rectangle that was actually produced.
        EXPECT_TRUE(got[i].nearlyEquals(want[i], 0.01f))
            << i << ": " << got[i].x << " " << got[i].y << " " << got[i].width << " "
            << got[i].height;
    }
}

// The point of a move is absolute, while the points of lineBy are steps from the current position.
// In each outline expected from mergeRectangles the steps of a loop add up to zero, so it ends
// where it began.
PathSegment moveTo(float x, float y) {
    return {x, y, PathSegment::kMoveTo};
}
PathSegment lineBy(float x, float y) {
    return {x, y, PathSegment::kLineBy};
}

TEST(DecorationOutline, RectanglesMergeIntoBandsAndOneTracedOutline) {
    // In the two-piece case the path starts at (100, 0), goes down to (100, 20), left to (50, 20),
    // down to (50, 40), right to (500, 40), up to (500, 0) and back. Both pieces end at x = 500,
    // so the right side is a single step of -40. Start point and direction are compared too: a
    // single band is walked downwards first, the two loops to the right first.
    const struct {
        const char* name;
        std::vector<Rectangle> input;
        std::vector<Rectangle> merged;
        std::vector<PathSegment> outline;
    } cases[] = {
        {"one wide rectangle",
         {{10, 20, 100, 15}},
         {{10, 20, 100, 15}},
         {moveTo(10, 20), lineBy(0, 15), lineBy(100, 0), lineBy(0, -15), lineBy(-100, 0)}},
        {"two line pieces: the shared edge only where they differ",
         {{100, 0, 400, 20}, {50, 20, 450, 20}},
         {{100, 0, 400, 20}, {50, 20, 450, 20}},
         {moveTo(100, 0), lineBy(0, 20), lineBy(-50, 0), lineBy(0, 20), lineBy(450, 0),
          lineBy(0, -40), lineBy(-400, 0)}},
        {"edges closer than the tolerance are aligned",
         {{100, 0, 400, 20}, {100, 20, 400.0004f, 20}},
         {{100, 0, 400, 20}, {100, 20, 400.0004f, 20}},
         {moveTo(100, 0), lineBy(0, 40), lineBy(400, 0), lineBy(0, -40), lineBy(-400, 0)}},
        {"overlapping pieces of one line are one band",
         {{0, 0, 30, 10}, {20, 0, 30, 10}},
         {{0, 0, 50, 10}},
         {moveTo(0, 0), lineBy(0, 10), lineBy(50, 0), lineBy(0, -10), lineBy(-50, 0)}},
        {"apart rectangles give two loops",
         {{0, 0, 10, 10}, {20, 0, 10, 10}},
         {{0, 0, 10, 10}, {20, 0, 10, 10}},
         {moveTo(0, 0), lineBy(10, 0), lineBy(0, 10), lineBy(-10, 0), lineBy(0, -10), moveTo(20, 0),
          lineBy(10, 0), lineBy(0, 10), lineBy(-10, 0), lineBy(0, -10)}},
        {"a rectangle without width adds nothing", {{5, 5, 0, 10}}, {}, {}},
        {"nothing in, nothing out", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<RectInfo> items = rectInfos(c.input);
        // The container list runs parallel to the items and needs one entry for each. The entries
        // may be null, as here; the test on left-out items shows what a shorter list does.
        const std::vector<const Container*> containers(items.size(), nullptr);
        std::vector<RectInfo> merged;
        std::vector<PathSegment> outline;
        mergeRectangles(items, containers, &merged, &outline);
        expectSameRects(rectanglesOf(merged), c.merged);
        expectSameOutline(outline, c.outline);

        // Each output alone is the same as when both are asked for.
        std::vector<PathSegment> alone;
        // Either output pointer may be null, and leaving one out must not change the other.
        mergeRectangles(items, containers, nullptr, &alone);
        expectSameOutline(alone, c.outline);
        std::vector<RectInfo> onlyMerged;
        mergeRectangles(items, containers, &onlyMerged, nullptr);
        // The count is enough here, since the rectangles themselves were compared above.
        EXPECT_EQ(onlyMerged.size(), c.merged.size());
    }
}

// The length of the container list decides, not its contents: the first item has a null entry and
// is kept, the second has no entry and is dropped.
TEST(DecorationOutline, ItemsWithoutAContainerAreLeftOut) {
    const std::vector<RectInfo> items = rectInfos({{0, 0, 10, 10}, {20, 0, 10, 10}});
    const std::vector<const Container*> one{nullptr};
    std::vector<RectInfo> merged;
    mergeRectangles(items, one, &merged, nullptr);
    EXPECT_EQ(rectanglesOf(merged), (std::vector<Rectangle>{{0, 0, 10, 10}}));
}

TEST(DecorationRender, FillsThenStrokesTheOutlineOrEachRectangle) {
    const std::vector<Rectangle> rects{{0, 0, 10, 10}, {20, 0, 10, 10}};
    const std::vector<PathSegment> twoLoops{moveTo(0, 0), lineBy(10, 0), moveTo(20, 0),
                                            lineBy(10, 0)};
    // The outline has two moves and two relative lines, and each must reach the canvas once.
    // Without an outline the two rectangles are added for the fill and again for the stroke, which
    // makes 4.
    const struct {
        const char* name;
        float border;
        const std::vector<PathSegment>* outline;
        int moves, relLines, rectangles, strokes;
    } cases[] = {
        {"no border: the fill only", 0.0f, &twoLoops, 0, 0, 2, 0},
        {"a negative border: the fill only", -1.0f, nullptr, 0, 0, 2, 0},
        {"outline: two loops in one stroke", 2.0f, &twoLoops, 2, 2, 2, 1},
        {"no outline: each rectangle again", 2.0f, nullptr, 0, 0, 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto canvas = std::make_shared<qztest::RecordingCanvas>();
        DecorationRender render;
        render.setCanvas(canvas);
        // The rectangles are passed as a begin and end pointer, so the vector must stay alive and
        // unchanged during the call.
        render.drawRects(rects.data(), rects.data() + rects.size(), 0x66FFFF00u,
                         GenericMatrix33<double>::identity(), c.border, 0xFF000000u, c.outline);
        const std::vector<std::string> names = canvas->names();
        auto count = [&names](const char* n) { return std::count(names.begin(), names.end(), n); };
        EXPECT_EQ(count("moveTo"), c.moves);
        EXPECT_EQ(count("relLineTo"), c.relLines);
        EXPECT_EQ(count("addRectangle"), c.rectangles);
        // Both rectangles go into one fill, whatever the border; a fill for each would count 2.
        EXPECT_EQ(count("fill"), 1);
        EXPECT_EQ(count("stroke"), c.strokes);
        // Saves and restores must balance, or the canvas would come back to its owner with changed
        // state.
        EXPECT_EQ(count("save"), count("restore"));
    }
}

TEST(DecorationStyles, TwoHighlightsOfOneKindKeepTheirOwnIdsAndStyles) {
    StyleStorage storage;
    auto yellow = qzsdk::createNewPropertyList(nullptr);
    yellow->setProperty(qzsdk::qzSymbol("text_background_color"),
                        qzsdk::PropertyValue::fromUnsignedInt(0xFFFFFF00u), true);
    auto blue = qzsdk::createNewPropertyList(nullptr);
    blue->setProperty(qzsdk::qzSymbol("text_background_color"),
                      qzsdk::PropertyValue::fromUnsignedInt(0xFF0000FFu), true);
    // Two styles of the same kind must get different ids, or the second would replace the first.
    // Resolving either id leads back to the shared kind, while reading by the id itself finds the
    // style's own colour.
    const uint32_t first = storage.defineStyle(yellow, StyleStorage::kHighlightKind);
    const uint32_t second = storage.defineStyle(blue, StyleStorage::kHighlightKind);
    EXPECT_NE(first, second);
    EXPECT_EQ(StyleStorage::resolveStyleId(storage, first), StyleStorage::kHighlightKind);
    EXPECT_EQ(StyleStorage::resolveStyleId(storage, second), StyleStorage::kHighlightKind);
    EXPECT_EQ(DecorationStyle::read(storage, first).backgroundColor, 0xFFFFFF00u);
    EXPECT_EQ(DecorationStyle::read(storage, second).backgroundColor, 0xFF0000FFu);

    // A style from an empty list: transparent colours and no border; the underline and frame
    // records have their own defaults.
    const auto empty = qzsdk::createNewPropertyList(nullptr);
    const DecorationStyle plain = DecorationStyle::fromProperties(*empty);
    // The three colours are joined with OR, so the result is zero only when each of them is zero.
    EXPECT_EQ(plain.backgroundColor | plain.textColor | plain.borderColor, 0u);
    EXPECT_EQ(plain.borderWidth, 0.0f);
    // Here the defaults part ways: an underline without properties is opaque black with weight 1,
    // a frame has weight 0.
    EXPECT_EQ(UnderlineStyle(*empty).color, 0xFF000000u);
    EXPECT_EQ(UnderlineStyle(*empty).weight, 1.0f);
    EXPECT_EQ(FrameStyle(*empty).weight, 0.0f);

    // Updating an id that was never defined stores nothing.
    EXPECT_FALSE(storage.updateStyle(StyleStorage::kHighlightKind | 0xFFFF, blue));
    EXPECT_EQ(storage.getStyle(StyleStorage::kHighlightKind | 0xFFFF), nullptr);
    // An update replaces the style under the same id: the first highlight, yellow until now, reads
    // back as blue.
    EXPECT_TRUE(storage.updateStyle(first, blue));
    EXPECT_EQ(DecorationStyle::read(storage, first).backgroundColor, 0xFF0000FFu);
}

}  // namespace
}  // namespace qz
