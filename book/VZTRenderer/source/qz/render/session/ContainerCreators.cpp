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

// A creator that makes a plain container of one kind over the element's style.
template <typename Kind>
Container* createKindOfContent(PropertiesRef properties) {
    return new Kind(properties);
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
    {qzsdk::qzSymbol("text"), createKindOfContent<TextContent>},
    {qzsdk::qzSymbol("component"), createComponentContent},
    {qzsdk::qzSymbol("list"), createKindOfContent<ListContent>},
    {qzsdk::qzSymbol("listitem"), createKindOfContent<ListItem>},
    {qzsdk::qzSymbol("table"), createKindOfContent<TableContainer>},
    {qzsdk::qzSymbol("table_row"), createKindOfContent<TableRow>},
    {qzsdk::qzSymbol("zrv"), createKindOfContent<ZRVContent>},
    {qzsdk::qzSymbol("image"), createKindOfContent<ImageContent>},
    {qzsdk::qzSymbol("plugin"), createKindOfContent<PluginContent>},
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
