// A reflowable component: book content laid out as a small, separately paginated unit inside
// a page, through a layout state of its own, so that its flows never mix with those of the
// section. Its content is built for the container or structure it is laid out for (a key:
// another one builds it again) and laid out into a given size.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/layout/EmbeddedComponent.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class Container;
class LayoutResult;
class LayoutState;
class RenderDocSection;
class RenderPropertyList;

class ReflowableComponent : public EmbeddedComponent,
                            public std::enable_shared_from_this<ReflowableComponent> {
  public:
    ReflowableComponent(const ReflowableComponent&) = delete;
    ReflowableComponent& operator=(const ReflowableComponent&) = delete;
    virtual ~ReflowableComponent();

    // Builds the content container for the context (kept while the context stays the same).
    bool buildContent(Container* context) override = 0;
    // Builds the content when there is none, then lays it out into the size.
    int layout(float width, float height, LayoutResult& result) override;
    virtual int layoutContent(float width, float height, LayoutResult& result) = 0;

    const std::shared_ptr<LayoutState>& getLayoutState() const { return layoutState_; }
    const std::shared_ptr<RenderPropertyList>& getRenderProperties() const override {
        return renderProperties_;
    }
    // The content container; the caller owns it.
    std::unique_ptr<Container> takeContent() override;
    const Container* getContent() const { return content_.get(); }
    qzsdk::SymbolID getPositionMode() const { return positionMode_; }

  protected:
    // A layout state of the section without a component.
    ReflowableComponent(const std::shared_ptr<RenderDocSection>& section, Container* context);
    // Position, float and grid defaults on the component's properties; the position read.
    void applyCommonRule();
    // Without a pagination policy of its own, the content's page takes the layout state's.
    void givePolicyToContentPage();

    std::shared_ptr<LayoutState> layoutState_;
    std::shared_ptr<RenderPropertyList> renderProperties_;
    Container* context_ = nullptr;
    std::unique_ptr<Container> content_;
    qzsdk::SymbolID positionMode_;
};

}  // namespace qz
