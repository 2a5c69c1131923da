// Fixed-format page decorators: plug-in containers made for decorations of style 6.
#include "qz/render/resources/PageDecorator.h"

#include "qz/render/kinds/PluginContent.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/base/RenderLog.h"
#include "qz/render/layout/Container.h"

namespace qz {

// Turns decoration records into plug-in containers placed at a fixed position over a fixed-format
// page. The records of one style within the container's position range are collected and passed
// one by one to a decorator, which supplies the frame. A new child gets its payload, then its
// properties, then its place in the tree, and is laid out last.
Container* PluginContainerDecorator::createDecorationContainer(const PositionSpan& record) {
    if (record.styleId != getSupportedStyle() || !record.payload) {
        logErrorf("Unsupported decoration style or missing payload: %d",
                  static_cast<int>(record.styleId));
        return nullptr;
    }
    auto style = std::make_shared<RenderPropertyList>(container_->getDigitalBook());
    // Set before the child is created, because the factory receives this style.
    style->setProperty(qzsdk::qzSymbol("position"),
                       qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("fixed")), false);
    Container* child = ContainerFactory::create(qzsdk::qzSymbol("plugin"), style);
    if (child == nullptr) return nullptr;
    // A child of another class is still added and laid out, only without payload and position
    // range.
    if (auto* plugin = dynamic_cast<PluginContent*>(child)) {
        plugin->attachPayload(record, getPluginType());
        qzsdk::Position start = record.first;
        qzsdk::Position end = record.last;
        plugin->setPositionRange(start, end);
    }
    child->applyProperties(container_, nullptr);
    container_->addChild(child);
    Container::setElementId(child, container_->getElementId());
    const Rectangle frame = getDecorationFrame();
    // The frame gives both the available size and the offset, and the outcome is kept because
    // finishLayout needs it once the child is positioned.
    const BoxLayoutOutcome outcome = child->layout(
        frame.width, frame.height, container_->getContentRectSize(), context_, 0, frame);
    child->setPositionOffset(frame.x, frame.y);
    LayoutResult result;
    child->finishLayout(result, context_, &outcome);
    return child;
}

Rectangle FixedFormatFullpageDecorator::getDecorationFrame() const {
    const OrientedPropertyList& properties = container_->getOrientedProperties();
    // The frame starts at the container's origin, so fixed sizes of 1200 and 1600 give a frame
    // from (0, 0) to (1200, 1600).
    return {0.0f, 0.0f, properties.getProperty(qzsdk::qzSymbol("fixed_width")).asFloat(),
            properties.getProperty(qzsdk::qzSymbol("fixed_height")).asFloat()};
}

void decorateFixedFormatContainer(Container& container, IContentDecorationDataProvider* provider,
                                  const std::shared_ptr<LayoutContext>& context) {
    // The style number here has to equal the decorator's supported style; otherwise
    // createDecorationContainer logs each record and returns null.
    const auto collection = std::make_shared<DecorationCollection>(
        provider, 6, container.getStartPosition(), container.getEndPosition());
    FixedFormatFullpageDecorator decorator(&container, context);
    for (const PositionSpan& record : *collection) decorator.decorate(record);
}

}  // namespace qz
