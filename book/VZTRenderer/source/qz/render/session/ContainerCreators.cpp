// The session's table of content types and the containers made for them.
#include "qz/render/session/ContainerCreators.h"

#include <memory>

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/RenderComponent.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using PropertiesRef = const std::shared_ptr<const RenderPropertyList>&;

// The creator of a kind whose own factory hands the new container over as its owner.
template <typename Kind>
Container* createThroughKind(PropertiesRef properties) {
    return Kind::create(properties).release();
}

struct CreatorEntry {
    qzsdk::SymbolID type;
    ContainerFactory::Creator creator;
};

constexpr CreatorEntry kContainerCreators[] = {
    {qzsdk::qzSymbol("container"), createLayoutContainer},
    {qzsdk::qzSymbol("sidebar"), createLayoutContainer},
    {qzsdk::qzSymbol("knockout"), createKnockoutContainer},
    {qzsdk::qzSymbol("zoom_target"), createZoomTargetContainer},
    {qzsdk::qzSymbol("horizontal_rule"), ContainerFactory::createHorizontalRule},
    {qzsdk::qzSymbol("header"), createNoContainer},
    {qzsdk::qzSymbol("body"), createNoContainer},
    {qzsdk::qzSymbol("footer"), createNoContainer},
    {qzsdk::qzSymbol("text"), createThroughKind<TextContent>},
    {qzsdk::qzSymbol("component"), createComponentContent},
    {qzsdk::qzSymbol("list"), createThroughKind<ListContent>},
    {qzsdk::qzSymbol("listitem"), createThroughKind<ListItem>},
    {qzsdk::qzSymbol("table"), TableContainer::create},
    {qzsdk::qzSymbol("table_row"), TableRow::create},
    {qzsdk::qzSymbol("zrv"), ZRVContent::create},
    {qzsdk::qzSymbol("image"), ImageContent::create},
    {qzsdk::qzSymbol("plugin"), PluginContent::create},
};

}  // namespace

void registerContainerCreators() {
    for (const CreatorEntry& entry : kContainerCreators) {
        ContainerFactory::registerCreator(entry.type, entry.creator);
    }
    // Component containers lay out the document's components of their name.
    ComponentContent::setComponentLayout(&RenderComponent::layoutNamedComponent);
}

}  // namespace qz
