// The base of the flexible containers (scale-to-fit and scroll): a design size laid out apart
// from the size offered, and what both kinds share to find and lay out at that size.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qz/render/layout/LayoutResult.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class ContentFlowIterator;
class IDocument;
class LayoutContext;
class RenderPropertyList;

class FlexContainer : public Container {
  public:
    // The design size that stands for an unbounded one.
    static constexpr float kUnbounded = 1000000.0f;

    explicit FlexContainer(std::shared_ptr<const RenderPropertyList> propertyList);
    ~FlexContainer() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    int64_t estimateMemoryUsage() const override { return Container::estimateMemoryUsage() + 24; }
    virtual float getTargetWidth() const { return targetWidth_; }
    virtual float getTargetHeight() const { return targetHeight_; }
    virtual float getNaturalWidth() const { return naturalWidth_; }
    virtual float getNaturalHeight() const { return naturalHeight_; }

  protected:
    // The design-size properties.
    static constexpr qzsdk::SymbolID kFixedWidth = qzsdk::qzSymbol("fixed_width");
    static constexpr qzsdk::SymbolID kFixedHeight = qzsdk::qzSymbol("fixed_height");

    // The design property that sizes `primary` (else `secondary`), resolved against the
    // reference length; unbounded when neither is set.
    struct DesignTarget {
        float value = kUnbounded;
        bool fromProperty = false;
    };
    DesignTarget designTargetOf(qzsdk::SymbolID primary, qzsdk::SymbolID secondary,
                                float reference) const;
    static bool isUnbounded(float target) { return target >= kUnbounded; }
    // pan_zoom is enabled and nothing below lays itself out as overflow or scale-to-fit.
    bool wantsPanZoom() const;
    // The document of the page's renderer; null without one.
    IDocument* documentOf() const;
    // Installs the pan-and-zoom handler with its largest scale.
    void setUpPanZoom();
    // One layout of the flow at the design size: stacked along the unbounded axis when only
    // one is unbounded, else at the children's own positions. It ends with setSize.
    LayoutResult layoutFlowAtDesignSize(const std::shared_ptr<LayoutContext>& context,
                                        const std::shared_ptr<ContentFlowIterator>& flow,
                                        float width, float height, bool loose);

    float targetWidth_ = 0.0f;
    float targetHeight_ = 0.0f;
    float naturalWidth_ = 0.0f;
    float naturalHeight_ = 0.0f;
    float offeredWidth_ = 0.0f;
    float offeredHeight_ = 0.0f;
};

}  // namespace qz
