// The container policies: how a container arranges its children along one axis. The linear
// policies stack children vertically or horizontally; the page-pair family lays whole pages
// side by side as pairs, spreads or facing pages. A policy is made for one layout pass.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/layout/PlacedFloatRecord.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class ContentFlowIterator;
class LayoutContext;
class ILayoutState;
class OrientedPropertyList;
class RenderDocSection;

// True when the value is set and its payload word is not zero.
bool isSetAndNonZero(const qzsdk::PropertyValue& value);
// The symbol a property holds in the view; the fallback when it holds none.
qzsdk::SymbolID symbolPropertyOr(const OrientedPropertyList& view, qzsdk::PropertyName name,
                                 qzsdk::SymbolID fallback);

// The three answers the child-layout routine asks of a pagination policy.
bool acceptsMainOverflow(const PaginationLayoutPolicy& policy);
bool acceptsCrossOverflow(const PaginationLayoutPolicy& policy);
bool isPaginating(const PaginationLayoutPolicy& policy);

class ContainerPolicy {
  public:
    using FlowPtr = std::shared_ptr<ContentFlowIterator>;
    using ContextPtr = std::shared_ptr<LayoutContext>;

    virtual ~ContainerPolicy() = default;
    virtual void layout(LayoutResult& result, const ContextPtr& context, Container& container,
                        const FlowPtr& flow, float availableWidth, float availableHeight,
                        bool sizeToContent) = 0;
    virtual float getMainStart(const Rectangle& r) const = 0;
    virtual float getMainEnd(const Rectangle& r) const = 0;
    virtual float getCrossExtent(const Rectangle& r) const = 0;
    virtual float getMainExtent(const Rectangle& r) const = 0;
    virtual Point makePoint(float cross, float main) const = 0;
    virtual void setRectSize(Rectangle& r, float cross, float main) const = 0;
    virtual void beginLayout(const Container& container, RenderDocSection* section) = 0;
    virtual bool isReversed() const = 0;
    virtual float getMinMainSize(const Container& container) const = 0;
    virtual float getMinCrossSize(const Container& container) const = 0;
    virtual int getMainStartFloatBit() const = 0;
    virtual int getMainEndFloatBit() const = 0;
    virtual int getCrossFloatBit() const = 0;
    virtual int getCrossHalfFloatBit() const = 0;
    virtual void prepareChild(Container& child) = 0;
    virtual bool fitsMinimum(const Container& container, float cross, float main,
                             float widthReference, float heightReference,
                             const PaginationLayoutPolicy* pagination) const = 0;
    // Lays the child out in the space given; the two fit answers along the main and the
    // cross axis. The box outcome of the child's layout is kept for its finishLayout.
    virtual void layoutChild(LayoutResult& result, Container& child, float main, float cross,
                             float mainOffset, const ContextPtr& context, bool& mainFits,
                             bool& crossFits, const ContentFlowIterator* childFlow) = 0;
    virtual void alignChild(Container& parent, Container& child, float cross, float main) = 0;
    virtual std::pair<float, float> getChildPositionOffset(const Container& child,
                                                           float length) const = 0;
    virtual void setChildMainOffset(Container& child, float offset) const = 0;
    virtual void setContainerSize(const Container* parent, Container& container, float main,
                                  float cross) const = 0;
    virtual float getChildMainExtent(const Container& child, const Container& parent) const = 0;
    virtual float getChildCrossExtent(const Container& child, const Container& parent) const = 0;
    virtual bool getFloatCrossEnd(const Container& child, const Container& parent,
                                  float& out) const = 0;
    virtual qzsdk::SymbolID getCrossSizeSymbol() const = 0;
    virtual float getChildMainEnd(const Container& child, const Container& parent) const = 0;
    virtual float getChildMainStart(const Container& child, const Container& parent) const = 0;
    virtual float getLeadingMargin(const Container& child) const = 0;
    virtual float getPageGap() = 0;
    virtual void prepareLayout(Container& child) = 0;
    virtual int getAuxiliaryValue() const = 0;
    virtual void onAuxiliaryEvent() = 0;
    // The rectangle of a knockout container in the container's coordinates that stands at the
    // cross offset beside the child; false when there is none.
    virtual bool findObstacle(ILayoutState& state, const Container& container,
                              const Container& child, float crossOffset,
                              Rectangle& obstacle) const = 0;
    // Called for each child placed as a float: the lowest float of a group the child was
    // centred with (the child then floats no more), else null. Only the vertical policy
    // groups side floats.
    virtual Container* placeFloat(Container& parent, Container& child) {
        (void)parent;
        (void)child;
        return nullptr;
    }

    float pickCross(float a, float b) const { return getCrossSizeSymbol() == kWidthSymbol ? a : b; }
    float pickMain(float a, float b) const { return getCrossSizeSymbol() == kWidthSymbol ? b : a; }
    const BoxLayoutOutcome& lastOutcome() const { return outcome_; }

    static constexpr qzsdk::SymbolID kWidthSymbol = qzsdk::qzSymbol("width");
    static constexpr qzsdk::SymbolID kHeightSymbol = qzsdk::qzSymbol("height");

  protected:
    BoxLayoutOutcome outcome_;
};

class LinearLayoutPolicy : public ContainerPolicy {
  public:
    void layout(LayoutResult& result, const ContextPtr& context, Container& container,
                const FlowPtr& flow, float availableWidth, float availableHeight,
                bool sizeToContent) override;
    bool isReversed() const override { return reversed_; }
    void prepareChild(Container&) override {}
    float getPageGap() override { return 0.0f; }
    void prepareLayout(Container&) override {}
    int getAuxiliaryValue() const override { return 0; }
    void onAuxiliaryEvent() override {}
    bool findObstacle(ILayoutState&, const Container&, const Container&, float,
                      Rectangle&) const override {
        return false;
    }
    void layoutChild(LayoutResult& result, Container& child, float main, float cross,
                     float mainOffset, const ContextPtr& context, bool& mainFits, bool& crossFits,
                     const ContentFlowIterator* childFlow) override;
    void alignChild(Container& parent, Container& child, float cross, float main) override;
    float getMainStart(const Rectangle& r) const override;
    float getMainEnd(const Rectangle& r) const override;
    float getChildMainExtent(const Container& child, const Container& parent) const override;
    float getChildCrossExtent(const Container& child, const Container& parent) const override;
    float getChildMainEnd(const Container& child, const Container& parent) const override;
    float getChildMainStart(const Container& child, const Container& parent) const override;
    bool getFloatCrossEnd(const Container& child, const Container& parent,
                          float& out) const override;
    void setContainerSize(const Container* parent, Container& container, float main,
                          float cross) const override;
    float getMinMainSize(const Container& container) const override;
    float getMinCrossSize(const Container& container) const override;

    // The child-layout routine shared by the linear and page-pair families.
    static void layoutChildren(LayoutResult& result, ContainerPolicy& policy,
                               const ContextPtr& context, Container& container, const FlowPtr& flow,
                               float availableWidth, float availableHeight, bool sizeToContent);
    // Stretches the children across a container that fits its width, then aligns them.
    static void stretchChildren(ContainerPolicy& policy, Container& container);
    // The band free for the next child of the parent at the main offset.
    static Rectangle computeBand(const ContainerPolicy& policy, const Container& parent,
                                 float mainOffset);
    // Lays the container out again, on trial, for a new layout state at twice the page extent
    // along the main axis; the trial container and its result.
    static std::unique_ptr<Container> relayoutWithDoubledSize(
        ContainerPolicy& policy, const ContextPtr& context, Container& container,
        const FlowPtr& flow, float availableCross, bool sizeToContent, LayoutResult& trialResult);

  protected:
    bool vertical() const { return getCrossSizeSymbol() == kWidthSymbol; }
    bool reversed_ = false;
};

class VerticalLayoutPolicy : public LinearLayoutPolicy {
  public:
    float getCrossExtent(const Rectangle& r) const override { return r.width; }
    float getMainExtent(const Rectangle& r) const override { return r.height; }
    Point makePoint(float cross, float main) const override { return Point{cross, main}; }
    void setRectSize(Rectangle& r, float cross, float main) const override {
        r.width = cross;
        r.height = main;
    }
    void beginLayout(const Container&, RenderDocSection*) override {
        reversed_ = false;
        placedFloats_.clear();
    }
    int getMainStartFloatBit() const override { return 16; }
    int getMainEndFloatBit() const override { return 32; }
    int getCrossFloatBit() const override { return 2; }
    int getCrossHalfFloatBit() const override { return 4; }
    bool fitsMinimum(const Container& container, float cross, float main, float widthReference,
                     float heightReference,
                     const PaginationLayoutPolicy* pagination) const override;
    std::pair<float, float> getChildPositionOffset(const Container& child,
                                                   float length) const override;
    void setChildMainOffset(Container& child, float offset) const override;
    qzsdk::SymbolID getCrossSizeSymbol() const override { return kWidthSymbol; }
    float getLeadingMargin(const Container& child) const override;
    bool findObstacle(ILayoutState& state, const Container& container, const Container& child,
                      float crossOffset, Rectangle& obstacle) const override;
    // A left or right float: centred in the container's content box with the side floats
    // already placed beside it when together they leave text too narrow a strip (the strip
    // measured in the container's reference font size); the group's records leave the list
    // and the group's lowest float is returned. Otherwise the float is recorded, and null.
    Container* placeFloat(Container& parent, Container& child) override;
    const std::vector<PlacedFloatRecord>& placedFloats() const { return placedFloats_; }

  private:
    std::vector<PlacedFloatRecord> placedFloats_;
};

class HorizontalLayoutPolicy : public LinearLayoutPolicy {
  public:
    float getCrossExtent(const Rectangle& r) const override { return r.height; }
    float getMainExtent(const Rectangle& r) const override { return r.width; }
    Point makePoint(float cross, float main) const override { return Point{main, cross}; }
    void setRectSize(Rectangle& r, float cross, float main) const override {
        r.width = main;
        r.height = cross;
    }
    void beginLayout(const Container& container, RenderDocSection* section) override;
    int getMainStartFloatBit() const override { return 1; }
    int getMainEndFloatBit() const override { return 2; }
    int getCrossFloatBit() const override { return 32; }
    int getCrossHalfFloatBit() const override { return 64; }
    bool fitsMinimum(const Container& container, float cross, float main, float widthReference,
                     float heightReference,
                     const PaginationLayoutPolicy* pagination) const override;
    std::pair<float, float> getChildPositionOffset(const Container& child,
                                                   float length) const override;
    void setChildMainOffset(Container& child, float offset) const override;
    qzsdk::SymbolID getCrossSizeSymbol() const override { return kHeightSymbol; }
    float getLeadingMargin(const Container& child) const override;
};

// Whole pages side by side: one page per spread in portrait, two in landscape.
class PagePairLayoutPolicy : public HorizontalLayoutPolicy {
  public:
    // Whether the book's pages progress from right to left (the document's answer).
    explicit PagePairLayoutPolicy(bool rightToLeft = false) : rightToLeft_(rightToLeft) {}
    void layout(LayoutResult& result, const ContextPtr& context, Container& container,
                const FlowPtr& flow, float availableWidth, float availableHeight,
                bool sizeToContent) override;
    void beginLayout(const Container&, RenderDocSection*) override { reversed_ = rightToLeft_; }
    void layoutChild(LayoutResult& result, Container& child, float main, float cross,
                     float mainOffset, const ContextPtr& context, bool& mainFits, bool& crossFits,
                     const ContentFlowIterator* childFlow) override;
    void prepareLayout(Container& child) override;
    bool findObstacle(ILayoutState&, const Container&, const Container&, float,
                      Rectangle&) const override {
        return false;
    }
    bool isFirstPage() const { return firstPage_; }

  protected:
    // Lays one page out with the main space given to it.
    void layoutPage(LayoutResult& result, Container& child, float main, float cross,
                    const ContextPtr& context, bool& mainFits, bool& crossFits,
                    const ContentFlowIterator* childFlow);
    float availableWidth_ = 0.0f;
    float availableHeight_ = 0.0f;
    bool firstPage_ = true;
    bool rightToLeft_ = false;
};

class PageSpreadLayoutPolicy : public PagePairLayoutPolicy {
  public:
    using PagePairLayoutPolicy::PagePairLayoutPolicy;
};

class FacingPageLayoutPolicy : public PagePairLayoutPolicy {
  public:
    explicit FacingPageLayoutPolicy(float pageGap = -1.0f, bool rightToLeft = false)
        : PagePairLayoutPolicy(rightToLeft), pageGap_(pageGap) {}
    // ceil(3 % of the available width), computed once.
    float getPageGap() override;

  private:
    float pageGap_;
};

class MultipleSpreadPolicy : public PagePairLayoutPolicy {
  public:
    explicit MultipleSpreadPolicy(uint32_t spreadCount, bool rightToLeft = false)
        : PagePairLayoutPolicy(rightToLeft), spreadCount_(spreadCount) {}
    void layoutChild(LayoutResult& result, Container& child, float main, float cross,
                     float mainOffset, const ContextPtr& context, bool& mainFits, bool& crossFits,
                     const ContentFlowIterator* childFlow) override;
    float getPageWidth() const { return pageWidth_; }

  private:
    uint32_t spreadCount_;
    float pageWidth_ = 0.0f;
};

// The child layout of a scroll container: stacked vertically when only its height is unbounded
// (1,000,000 or more), horizontally when only its width is, else each child at its own place.
void layoutScrollContainerChildren(LayoutResult& result, const ContainerPolicy::ContextPtr& context,
                                   Container& scroll, const ContainerPolicy::FlowPtr& flow,
                                   float availableWidth, float availableHeight, bool sizeToContent);

}  // namespace qz
