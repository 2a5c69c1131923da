// Small stories for layout tests and benchmarks: structures made here, a text stand-in that
// takes one 12-pixel line per 6-pixel character run of its width, an image placeholder of its
// own size, and the factory registrations that turn them into containers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/Structure.h"
#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qztest {

using StructurePtr = std::shared_ptr<qzsdk::IStructure>;

// The id of a vocabulary word named at run time; 0 for a word outside the vocabulary.
inline qzsdk::SymbolID wordId(std::string_view text) {
    for (std::size_t i = 0; i < qzsdk::kQZSymbolCount; ++i) {
        if (qzsdk::kQZSymbolNames[i] == text)
            return qzsdk::kFirstQZSymbol + static_cast<qzsdk::SymbolID>(i);
    }
    return 0;
}

inline StructurePtr structure(qzsdk::ElementID id, const char* type,
                              std::vector<StructurePtr> children = {}) {
    auto s = std::make_shared<qzsdk::Structure>(nullptr, 0);
    s->getRawPropertyList()->setProperty(qzsdk::qzSymbol("id"),
                                         qzsdk::PropertyValue::fromUnsignedInt(id));
    s->setType(wordId(type));
    for (auto& c : children) s->appendChild(c);
    return s;
}

inline StructurePtr paragraph(qzsdk::ElementID id, const std::string& text) {
    StructurePtr s = structure(id, "text");
    s->appendText(static_cast<unsigned>(text.size()),
                  reinterpret_cast<const unsigned char*>(text.data()));
    return s;
}

inline void setStructureProperty(const StructurePtr& s, const char* name,
                                 const qzsdk::PropertyValue& value) {
    s->getRawPropertyList()->setProperty(wordId(name), value);
}

// Text content as the text layout would lay it out, reduced to its height: lines of 12 pixels,
// 6 pixels a character.
class StubTextContent : public qz::TextContent {
  public:
    using qz::TextContent::TextContent;
    // Measured from its structure rather than laid out from the flow.
    qz::LayoutResult doLayout(const std::shared_ptr<qz::LayoutContext>& context,
                              const std::shared_ptr<qz::ContentFlowIterator>&) override {
        return layoutContent(context);
    }
    qz::LayoutResult layoutContent(const std::shared_ptr<qz::LayoutContext>&) override {
        unsigned chars = 0;
        if (auto s = getStructure()) {
            for (const auto& p : s->getParagraphs()) chars += p->charLength();
        }
        const float width = getWidth() > 0 ? getWidth() : 1.0f;
        const float perLine = std::max(1.0f, std::floor(width / 6.0f));
        const float lines = std::ceil(static_cast<float>(chars) / perLine);
        setSize(width, lines * 12.0f);
        qz::LayoutResult result;
        result.addElementRangeAlways(getElementId(), chars);
        return result;
    }
};

// An image of the size its style gives.
class PlaceholderImage : public qz::ImageContent {
  public:
    using qz::ImageContent::ImageContent;
    qz::LayoutResult layoutContent(const std::shared_ptr<qz::LayoutContext>&) override {
        qz::LayoutResult result;
        result.addElementRangeAlways(getElementId(), 1);
        return result;
    }
};

inline qz::Container* makeStubText(const std::shared_ptr<const qz::RenderPropertyList>& p) {
    return new StubTextContent(p);
}
inline qz::Container* makePlaceholderImage(const std::shared_ptr<const qz::RenderPropertyList>& p) {
    return new PlaceholderImage(p);
}

// Registers the structural kinds, the text stand-in and the image placeholder.
inline void registerStoryKinds() {
    using qz::ContainerFactory;
    ContainerFactory::registerCreator(qzsdk::qzSymbol("container"), qz::createLayoutContainer);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("sidebar"), qz::createLayoutContainer);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("zoom_target"),
                                      qz::createZoomTargetContainer);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("knockout"), qz::createKnockoutContainer);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("header"), qz::createNoContainer);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("body"), qz::createNoContainer);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("footer"), qz::createNoContainer);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("component"), qz::createComponentContent);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("horizontal_rule"),
                                      ContainerFactory::createHorizontalRule);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("text"), makeStubText);
    ContainerFactory::registerCreator(qzsdk::qzSymbol("image"), makePlaceholderImage);
}

}  // namespace qztest
