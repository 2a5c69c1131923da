// Fixed-format pages: each style-6 decoration with a payload becomes a plug-in child over the
// whole page, in the source's order; other records are refused.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "qz/render/kinds/PluginContent.h"
#include "qz/render/content/tests/StyleTestSupport.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/resources/PageDecorator.h"
#include "qz/render/resources/Payloads.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {
namespace {

// Has the signature the factory expects of a creator, so it can be registered under the "plugin"
// symbol.
Container* makeDecoratorPlugin(const std::shared_ptr<const RenderPropertyList>& style) {
    return new PluginContent(style);
}

// Hands out its records, filtered by style.
class FixedRecords : public IContentDecorationDataProvider {
  public:
    // The two positions are ignored; the style filter alone selects, and a filter of 0 lets every
    // record through. The array is allocated here and belongs to the caller until it comes back
    // through releaseDecorations.
    size_t getDecorations(const qzsdk::Position&, const qzsdk::Position&, uint32_t filter,
                          PositionSpan** out) override {
        std::vector<PositionSpan> kept;
        for (const PositionSpan& r : records) {
            if (filter == 0 || r.styleId == filter) kept.push_back(r);
        }
        *out = nullptr;
        // With nothing kept, the caller gets a null array and a count of 0.
        if (kept.empty()) return 0;
        *out = new PositionSpan[kept.size()];
        for (size_t i = 0; i < kept.size(); ++i) (*out)[i] = kept[i];
        return kept.size();
    }
    ReleaseFunction getReleaseFunction() override { return {}; }
    void setListener(IContentDecorationListener*) override {}
    // Frees the array made with new[] in getDecorations and counts the return, so the test can
    // tell that the records were handed back.
    void releaseDecorations(PositionSpan* spans, size_t) override {
        delete[] spans;
        ++released;
    }
    std::vector<PositionSpan> records;
    int released = 0;
};

TEST(FixedFormatDecorations, StyleSixNotesBecomeFullPagePlugins) {
    // The creator must be registered before decorating, because the plug-in children are made
    // through the factory. The registration is static and outlives this test, hence the
    // unregistering at the end.
    ContainerFactory::registerCreator(qzsdk::qzSymbol("plugin"), makeDecoratorPlugin);
    auto style = testing::newList();
    testing::set(*style, qzsdk::qzSymbol("fixed_width"), testing::px(300));
    testing::set(*style, qzsdk::qzSymbol("fixed_height"), testing::px(400));
    StandardContainer page(style);
    FixedRecords source;
    const qzsdk::Position at(7, qzsdk::ElementOffset::scalar(0));
    // Of the four records, two should become children. The second has the right style but no
    // payload, and the third has a payload but style 1.
    source.records = {{std::make_shared<NotesPayload>("widget:a"), at, at, 6},
                      {nullptr, at, at, 6},
                      {std::make_shared<NotesPayload>("underlined"), at, at, 1},
                      {std::make_shared<NotesPayload>("widget:b"), at, at, 6}};
    decorateFixedFormatContainer(page, &source, nullptr);
    EXPECT_EQ(source.released, 1) << "the records go back";
    ASSERT_EQ(page.getChildren().size(), 2u) << "the record without payload is refused";
    const char* names[] = {"widget:a", "widget:b"};
    for (size_t i = 0; i < 2; ++i) {
        auto* plugin = dynamic_cast<PluginContent*>(page.getChildren()[i]);
        ASSERT_NE(plugin, nullptr);
        // The plug-in id must be of the dynamic kind, with the text of the note as its id.
        // Comparing by index also checks that the source's order is kept.
        const auto* id = dynamic_cast<const DynamicPluginId*>(plugin->getPluginId().get());
        ASSERT_NE(id, nullptr);
        EXPECT_STREQ(id->getText(), names[i]);
        // The children carry the element id of the page they cover.
        EXPECT_EQ(plugin->getElementId(), page.getElementId());
    }
    FixedFormatFullpageDecorator decorator(&page, nullptr);
    // The frame comes from the page's fixed_width and fixed_height, here 300 by 400 pixels.
    const Rectangle frame = decorator.getDecorationFrame();
    EXPECT_EQ(frame.width, 300.0f);
    EXPECT_EQ(frame.height, 400.0f);
    // These calls go past the source and its filter, so the decorator itself has to refuse a
    // missing payload and a style other than 6.
    EXPECT_EQ(decorator.createDecorationContainer({nullptr, at, at, 6}), nullptr);
    EXPECT_EQ(decorator.createDecorationContainer({std::make_shared<NotesPayload>("x"), at, at, 1}),
              nullptr);

    // The page still holds the two children from the first run, so an unchanged count of 2 means
    // that nothing was added.
    decorateFixedFormatContainer(page, nullptr, nullptr);
    EXPECT_EQ(page.getChildren().size(), 2u) << "no source, nothing added";
    ContainerFactory::unregisterCreator(qzsdk::qzSymbol("plugin"));
}

}  // namespace
}  // namespace qz
