// Drawing a container tree: the render visitor picks the renderer of each container's class
// and runs it.
#pragma once

#include "qz/render/tree/ContainerRenderers.h"
#include "qz/render/layout/ContainerVisitor.h"

namespace qz {

// Maps each container class to the renderer that draws it and keeps the result code. An instance
// is made for one container: it is passed to accept, one of the overloads runs a renderer, and
// getResult is read afterwards.
class ContainerVisitorRender : public ContainerVisitorRedirectToSuper {
  public:
    ContainerVisitorRender(__AbstractCanvas& canvas, const RenderOptions& options,
                           const RenderPassContext& context)
        : canvas_(canvas), options_(options), context_(context) {}

    int getResult() const { return result_; }

    using ContainerVisitorRedirectToSuper::visit;
    void visit(const Container& c) override;
    void visit(const DropcapContainer& c) override;
    void visit(const FixedFrameContent& c) override;
    void visit(const NoteComponentContainer& c) override;
    void visit(const TableCell& c) override;
    void visit(const TableRow& c) override;
    void visit(const TextLine& c) override;
    void visit(const ButtonContainer& c) override;
    void visit(const IconContent& c) override;
    void visit(const ImageContent& c) override;
    void visit(const ZRVContent& c) override;
    void visit(const PluginContent& c) override;
    void visit(const RenderDocPage& c) override;
    void visit(const VirtualPanelContentView& c) override;
    void visit(const TableContent& c) override;
    void visit(const TextContent& c) override;

  private:
    // Defined in the source file, so it can be instantiated only there.
    template <typename Renderer, typename Kind>
    void run(const Kind& container);

    // Canvas and options are borrowed; the caller keeps both alive while the visitor is in use.
    __AbstractCanvas& canvas_;
    const RenderOptions& options_;
    // A copy, so the caller's context is untouched by what happens to this one.
    RenderPassContext context_;
    // Starts as done, so a visit that draws nothing reports success.
    int result_ = kRenderDone;
};

// Runs the render visitor over the container; its result code.
int renderContainer(const Container& container, __AbstractCanvas& canvas,
                    const RenderOptions& options, const RenderPassContext& context);

}  // namespace qz
