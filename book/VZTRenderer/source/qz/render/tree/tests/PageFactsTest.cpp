// Facts a page keeps about itself: the insets of its main content and the missing resources
// that clear once the book has them.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ContainerFixture.h"
#include "InfoBook.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

using qzsdk::PropertyValue;
using qztest::ContainerTest;

// Checks two results a page derives on request: the distances from its edges to the main content,
// and the set of resources it still lacks. The insets exist only after computeContentInsets has
// run with a content container present, so the test computes them both before and after adding
// one. The missing set is compared with the book's current states at each query, so changing a
// state is enough to alter the next answer.
TEST_F(ContainerTest, ContentInsetsMeasureTheMainContentFromThePageEdges) {
    struct Case {
        const char* name;
        float scale;
        std::array<float, 4> insets;
    } cases[] = {
        {"unscaled", 1.0f, {0, 0, 200, 200}},
        {"scaled by half", 0.5f, {0, 0, 400, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qztest::InfoBook book;
        auto page = book.make<RenderDocPage>();
        page->setSize(600, 800);
        std::array<float, 4> insets{};
        page->computeContentInsets();
        EXPECT_FALSE(page->getContentInsets(insets)) << "no content container";
        EXPECT_EQ(page->getFirstChild(), nullptr);
        // A first child with an aspect ratio carries the content of a reflowable page.
        auto* content =
            qztest::adopt(*page, book.make({{qzsdk::qzSymbol("qz.max_aspect_ratio"),
                                             PropertyValue::fromFloat(1.5f, PropertyValue::px)}}));
        content->setSize(400, 600);
        // Scaling counts towards the insets: 400 by 600 at half size covers 200 by 300, leaving
        // 600 - 200 = 400 and 800 - 300 = 500.
        if (c.scale != 1.0f) content->setLinearTransform(c.scale, 0, 0, c.scale);
        ASSERT_EQ(page->getFirstContentContainer(), content);
        EXPECT_EQ(page->getFirstChild(), content);
        page->computeContentInsets();
        ASSERT_TRUE(page->getContentInsets(insets));
        EXPECT_EQ(insets, c.insets);
    }
}

TEST_F(ContainerTest, MissingResourcesClearOnceTheBookHasThem) {
    qztest::InfoBook book;
    // State 1 means still missing and 0 available; 7 is neither, so that name stays listed until
    // its state becomes 0.
    book.states = {{"cover.jpg", 1}, {"map.png", 1}, {"odd.png", 7}};
    auto page = book.make<RenderDocPage>();
    for (const char* name : {"cover.jpg", "map.png", "odd.png"}) {
        RenderDocPage::reportMissingResource(page->getMissingQueue(), name);
    }
    EXPECT_FALSE(page->isWaitingForResource("")) << "nothing arrived yet";
    EXPECT_TRUE(page->hasMissingResources());
    book.states["map.png"] = 0;
    EXPECT_TRUE(page->isWaitingForResource("")) << "a name of the set is available now";
    EXPECT_EQ(page->listMissingResources(), (std::vector<std::string>{"cover.jpg", "odd.png"}))
        << "an answer other than 0 or 1 neither reports nor clears";
    // The name has left the set by now, so the page no longer waits for it.
    EXPECT_FALSE(page->isWaitingForResource("map.png"));
    book.states["cover.jpg"] = 0;
    book.states["odd.png"] = 0;
    EXPECT_FALSE(page->hasMissingResources());
}

}  // namespace
}  // namespace qz
