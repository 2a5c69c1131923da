// A story of paragraphs, an image placeholder and a nested block built into containers and
// laid out at two widths, checked against a dump of container kinds and rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/tests/FlowFixture.h"

namespace {

using qztest::paragraph;
using qztest::setStructureProperty;
using qztest::structure;
using qztest::StructurePtr;

// A StandardContainer is named by its layout symbol and anything else by its content type number.
// An unlisted number is printed as it is, so type 7 gives "type7" and a mismatch shows up in the
// dump.
std::string kindOf(const qz::Container& c) {
    if (auto* s = dynamic_cast<const qz::StandardContainer*>(&c)) {
        switch (s->getLayoutSymbol()) {
            case qz::StandardContainer::kVertical:
                return "block/vertical";
            case qz::StandardContainer::kHorizontal:
                return "block/horizontal";
            case qz::StandardContainer::kFixed:
                return "block/fixed";
            default:
                return "block/other";
        }
    }
    // Reached only when the cast fails, since every case of the switch above returns.
    switch (c.getContentType()) {
        case 2:
            return "image";
        case 18:
            return "text";
        default:
            return "type" + std::to_string(c.getContentType());
    }
}

// The root is handed down unchanged, so each rectangle is relative to the root and not to the
// direct parent: text #5 prints y 104 although it is the first child of its block. Rounding to
// whole pixels keeps float noise out of the compared text.
void dumpTree(const qz::Container& c, const qz::Container& root, int depth, std::ostream& out) {
    const qz::Rectangle r = c.getMarginRect(&root, true);
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << kindOf(c) << " #" << c.getElementId()
        << " " << std::lround(r.x) << "," << std::lround(r.y) << " " << std::lround(r.width) << "x"
        << std::lround(r.height) << "\n";
    for (const qz::Container* child : c.getChildren()) {
        // A null entry in the child list is skipped, because the recursion takes a reference.
        if (child) dumpTree(*child, root, depth + 1, out);
    }
}

class StoryLayout : public qztest::FlowTest {
  protected:
    StructurePtr story() {
        StructurePtr image = structure(3, "image");
        // The placeholder's layoutContent sets no size, so the 120x80 in the dump has to come from
        // these two properties.
        setStructureProperty(image, "width",
                             qzsdk::PropertyValue::fromFloat(120, qzsdk::PropertyValue::px));
        setStructureProperty(image, "height",
                             qzsdk::PropertyValue::fromFloat(80, qzsdk::PropertyValue::px));
        StructurePtr nested =
            structure(4, "container",
                      {paragraph(5, std::string(50, 'b')), paragraph(6, std::string(10, 'c'))});
        // The dump prints margin rectangles, so this block still shows at x 0 with the full width;
        // the 20 pixels appear only in its children's x and width.
        setStructureProperty(nested, "margin_left",
                             qzsdk::PropertyValue::fromFloat(20, qzsdk::PropertyValue::px));
        return structure(1, "container",
                         {paragraph(2, std::string(100, 'a')), image, nested,
                          paragraph(7, std::string(30, 'd'))});
    }

    // Structure and container are built afresh on each call, so no size from one width can carry
    // over to the next. The results are checked with EXPECT because gtest's ASSERT macros cannot
    // be used in a function that returns a value.
    std::string layOut(float width) {
        StructurePtr root = story();
        std::unique_ptr<qz::Container> container = state->buildContainer(root, nullptr);
        qz::LayoutResult result;
        state->layoutStory(root, *container, width, 1000, result);
        EXPECT_FALSE(result.isEmpty());
        EXPECT_FALSE(result.hasStatus(qz::LayoutResult::kDoesNotFit));
        std::ostringstream out;
        dumpTree(*container, *container, 0, out);
        return out.str();
    }
};

// At 300 a line holds 50 characters, so the 100 of #2 take two lines. Inside the nested block 280
// / 6 rounds down to 46, so 50 characters take two lines as well. The heights 24 + 80 + 36 + 12
// make the root's 152.
TEST_F(StoryLayout, BuildsAndLaysOutTheTreeAtTwoWidths) {
    // 6 pixels a character, 12 a line; the nested block's texts are 20 pixels narrower.
    EXPECT_EQ(layOut(300),
              "block/vertical #1 0,0 300x152\n"
              "  text #2 0,0 300x24\n"
              "  image #3 0,24 120x80\n"
              "  block/vertical #4 0,104 300x36\n"
              "    text #5 20,104 280x24\n"
              "    text #6 20,128 280x12\n"
              "  text #7 0,140 300x12\n");
    // At 120 a line holds 20 characters and, in the nested block, 100 / 6 rounds down to 16: 50
    // characters need four lines, 48 pixels. The total is 60 + 80 + 60 + 24 = 224.
    EXPECT_EQ(layOut(120),
              "block/vertical #1 0,0 120x224\n"
              "  text #2 0,0 120x60\n"
              "  image #3 0,60 120x80\n"
              "  block/vertical #4 0,140 120x60\n"
              "    text #5 20,140 100x48\n"
              "    text #6 20,188 100x12\n"
              "  text #7 0,200 120x24\n");
}

}  // namespace
