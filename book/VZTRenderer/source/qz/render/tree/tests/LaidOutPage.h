// A page for the layout-tree checks: paragraphs laid out by a text content over the device
// fonts, placed in boxes on a page container.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/tests/RunFixture.h"
#include "qz/render/text/tests/StoryFlow.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/SymbolIDs.h"

namespace qztest {

using StyleFn = std::function<void(qzsdk::__PropertyList&)>;

// A section whose document may declare nested spans.
class NestingSection : public qz::RenderDocSection {
  public:
    bool nestedSpans = false;
    bool isDocumentFeatureEnabled(std::string_view key) const override {
        return nestedSpans && key == "nested_span";
    }
};

class LaidOutPage : public qz::testing::RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        settings = std::make_shared<qz::LayoutSettings>();
        settings->dpi = 167;
        settings->pageWidth.assign(400);
        settings->pageHeight.assign(300);
        section->setOwnLayoutSettings(settings);
        auto base = qzsdk::createNewPropertyList(nullptr);
        base->setProperty(qzsdk::qzSymbol("font_size"), qz::testing::px(20));
        section->setPropertyList(std::make_shared<qz::RenderPropertyList>(section.get(), base));
    }
    void TearDown() override {
        flow.paragraphs.clear();
        RunFixture::TearDown();
    }

    // A text content of the given size holding the paragraphs, each styled by style.
    std::unique_ptr<qz::TextContent> layOut(
        const std::vector<std::string>& texts, const StyleFn& paragraphStyle, float width,
        float height, const std::function<void(qz::RenderPropertyList&)>& contentStyle = {},
        uint32_t firstElement = 100) {
        flow.paragraphs.clear();
        flow.item = 0;
        flow.charIndex = 0;
        uint32_t element = firstElement;
        for (const std::string& text : texts) {
            flow.paragraphs.push_back(
                qz::testing::makeStoryParagraph(text, element++, section, paragraphStyle));
        }
        auto s = style(20);
        if (contentStyle) contentStyle(*s);
        auto content = qz::TextContent::create(s);
        content->setSize(width, height);
        content->doLayout(nullptr, &flow);
        return content;
    }

    // The lines of a laid-out content, in child order.
    static std::vector<const qz::TextLine*> linesOf(const qz::Container& content) {
        std::vector<const qz::TextLine*> out;
        for (const qz::Container* c : content.getChildren()) {
            if (c != nullptr && c->getContentType() == 19)
                out.push_back(static_cast<const qz::TextLine*>(c));
        }
        return out;
    }

    // Makes child a child of parent at (x, y) of the parent's content box.
    template <typename Kind>
    static Kind* place(qz::Container& parent, std::unique_ptr<Kind> child, float x, float y) {
        child->setParent(&parent);
        child->setPositionOffset(x, y);
        return static_cast<Kind*>(parent.adoptChild(std::move(child)));
    }

    std::shared_ptr<NestingSection> section = std::make_shared<NestingSection>();
    std::shared_ptr<qz::LayoutSettings> settings;
    qz::testing::StoryFlow flow;
};

}  // namespace qztest
