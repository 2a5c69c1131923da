// The icon button: a fixed frame that sizes itself to its icon, scaled to the button's width
// or height and tinted by the colour theme when asked.
#pragma once

#include <memory>

#include "qz/render/kinds/FixedFrameContent.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qzsdk/Position.h"

namespace qz {

class Icon;

class ButtonContainer : public FixedFrameContent {
  public:
    using FixedFrameContent::FixedFrameContent;
    ButtonContainer(std::shared_ptr<const RenderPropertyList> propertyList,
                    std::shared_ptr<Icon> icon, bool fitHeight, bool tintIcon);
    ~ButtonContainer() override = default;
    int getContentType() const override { return 15; }
    void accept(ContainerVisitor& v) const override { v.visit(*this); }
    LayoutResult layoutContent(const std::shared_ptr<LayoutContext>& context) override;
    // A button sizes itself to its icon, not as a plain fixed frame.
    LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                          const std::shared_ptr<ContentFlowIterator>&) override {
        return layoutContent(context);
    }
    bool isStorylineContent() const override { return false; }
    bool getPositionForPoint(const Point&, qzsdk::Position&) const override { return false; }
    // The button's picture is its icon, which is always at hand.
    bool loadResource() override { return true; }
    // 1 for a table viewer button, 2 for a table affordance page button, 0 for a plain one.
    virtual int getButtonKind() const { return 0; }
    // The icon the button shows (shared); empty for none.
    const std::shared_ptr<Icon>& getIcon() const { return icon_; }
    void setIcon(std::shared_ptr<Icon> icon) { icon_ = std::move(icon); }
    bool fitsHeight() const { return fitHeight_; }
    bool tintsIcon() const { return tintIcon_; }
    // The largest growth the button allows (max_auto_grow, 1 by default).
    float getMaxAutoGrow() const override;

  private:
    std::shared_ptr<Icon> icon_;
    bool fitHeight_ = false;
    bool tintIcon_ = false;
};

}  // namespace qz
