// The standard block container: lays its flow out with the policy of its layout symbol
// (stacked along an axis, at fixed positions, as a page spread or facing pages).
#pragma once

#include <memory>

#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class ContentFlowIterator;
class LayoutContext;
class RenderPropertyList;

class StandardContainer : public Container {
  public:
    // The layout symbols a standard container is made for.
    static constexpr qzsdk::SymbolID kHorizontal = qzsdk::qzSymbol("horizontal");
    static constexpr qzsdk::SymbolID kVertical = qzsdk::qzSymbol("vertical");
    static constexpr qzsdk::SymbolID kFixed = qzsdk::qzSymbol("fixed");
    static constexpr qzsdk::SymbolID kNullLayout = qzsdk::qzSymbol("null");
    static constexpr qzsdk::SymbolID kPageSpread = qzsdk::qzSymbol("page_spread");
    static constexpr qzsdk::SymbolID kFacingPage = qzsdk::qzSymbol("facing_page");
    static constexpr qzsdk::SymbolID kConnectedPageSpread =
        qzsdk::qzSymbol("qz.connected_page_spread");

    explicit StandardContainer(std::shared_ptr<const RenderPropertyList> propertyList,
                               qzsdk::SymbolID layoutSymbol = kNullLayout);
    ~StandardContainer() override = default;
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    void applyProperties(Container* parent,
                         const std::shared_ptr<RenderPropertyList>& style) override;
    LayoutResult layoutContent(const std::shared_ptr<LayoutContext>& context) override;
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>& flow) override;
    void setSize(float width, float height) override;
    bool isCacheable() const override;
    // The layout the container was made for; null turns into horizontal or vertical the
    // first time its properties are applied.
    qzsdk::SymbolID getLayoutSymbol() const { return layoutSymbol_; }

  private:
    qzsdk::SymbolID layoutSymbol_;
};

}  // namespace qz
