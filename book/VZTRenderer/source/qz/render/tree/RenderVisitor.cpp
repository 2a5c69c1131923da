// The render visitor: the renderer class of each visited container class.
#include "qz/render/tree/RenderVisitor.h"

#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qz/render/tree/TextLineRenderer.h"

namespace qz {

// Draws a container by double dispatch. renderContainer builds a visitor and passes it to the
// container's accept, which selects a visit overload; the overload names a renderer class, and
// this template builds that renderer on the stack, runs it and stores its code for getResult.
// Container::renderLayer is the entry that starts with a new pass context.
template <typename Renderer, typename Kind>
void ContainerVisitorRender::run(const Kind& container) {
    Renderer renderer(container);
    result_ = renderer.render(canvas_, options_, context_);
}

void ContainerVisitorRender::visit(const Container& c) {
    run<ContainerRenderer>(c);
}
// Drop caps are drawn by their text line.
void ContainerVisitorRender::visit(const DropcapContainer&) {}
void ContainerVisitorRender::visit(const FixedFrameContent& c) {
    run<FixedFrameContentRenderer>(c);
}
void ContainerVisitorRender::visit(const NoteComponentContainer& c) {
    run<NoteComponentContainerRenderer>(c);
}
void ContainerVisitorRender::visit(const TableCell& c) {
    run<TableCellRenderer>(c);
}
void ContainerVisitorRender::visit(const TableRow& c) {
    run<TableRowRenderer>(c);
}
void ContainerVisitorRender::visit(const TextLine& c) {
    run<TextLineRenderer>(c);
}
void ContainerVisitorRender::visit(const ButtonContainer& c) {
    run<ButtonContainerRenderer>(c);
}
void ContainerVisitorRender::visit(const IconContent& c) {
    run<IconContentRenderer>(c);
}
void ContainerVisitorRender::visit(const ImageContent& c) {
    run<ImageContentRenderer>(c);
}
void ContainerVisitorRender::visit(const ZRVContent& c) {
    run<ZRVContentRenderer>(c);
}
void ContainerVisitorRender::visit(const PluginContent& c) {
    run<PluginContentRenderer>(c);
}
void ContainerVisitorRender::visit(const RenderDocPage& c) {
    run<RenderDocPageRenderer>(c);
}
void ContainerVisitorRender::visit(const VirtualPanelContentView& c) {
    run<VirtualPanelContentViewRenderer>(c);
}
void ContainerVisitorRender::visit(const TableContent& c) {
    run<TableContentRenderer>(c);
}
void ContainerVisitorRender::visit(const TextContent& c) {
    run<TextContentRenderer>(c);
}

// The visitor holds references to the canvas and options and lives only for this call, so both
// need to outlast nothing more than the drawing itself.
int renderContainer(const Container& container, __AbstractCanvas& canvas,
                    const RenderOptions& options, const RenderPassContext& context) {
    ContainerVisitorRender visitor(canvas, options, context);
    container.accept(visitor);
    // When the chosen overload runs no renderer, as for a drop cap, this is still the initial
    // kRenderDone.
    return visitor.getResult();
}

int Container::renderLayer(__AbstractCanvas& canvas, const RenderOptions& options,
                           int renderMode) const {
    // Each call starts from a default context in which only the mode is set, so nothing carries
    // over from an earlier layer.
    RenderPassContext context;
    context.renderMode = renderMode;
    return renderContainer(*this, canvas, options, context);
}

}  // namespace qz
