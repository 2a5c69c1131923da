// A render component: a component of the book laid out as a small, separately paginated unit
// inside a page. It chooses one of the layouts of its component layout by their conditions,
// builds that layout's content container and lays the component's stories into it through a
// layout state of its own, so that its flows never mix with those of the section.
#pragma once

#include <cstdint>
#include <memory>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IComponent;
class IComponentLayout;
class IConditionalLayout;
}  // namespace qzsdk

namespace qz {

class ComponentContent;
class Container;
class ContentFlowIterator;
class LayoutResult;
class LayoutState;
class RenderDocSection;
class RenderPropertyList;

class RenderComponent : public std::enable_shared_from_this<RenderComponent> {
  public:
    // What layout answers.
    static constexpr int kFootnoteHandled = 0;
    static constexpr int kNothingLaidOut = 1;
    static constexpr int kContentLaidOut = 4;

    // A component of the section for the container it is laid out in (a key: the content is
    // built again for another one), with its own layout state in component mode.
    static std::shared_ptr<RenderComponent> create(const std::shared_ptr<RenderDocSection>& section,
                                                   Container* context,
                                                   std::shared_ptr<qzsdk::IComponent> definition);
    RenderComponent(const RenderComponent&) = delete;
    RenderComponent& operator=(const RenderComponent&) = delete;
    virtual ~RenderComponent();

    // Builds the content container for the context (kept while the context stays the same);
    // false when the component's layout is not found.
    virtual bool buildContent(Container* context);
    // Builds the content when there is none, then lays it out into the size.
    int layout(float width, float height, LayoutResult& result);
    virtual int layoutContent(float width, float height, LayoutResult& result);

    std::shared_ptr<RenderDocSection> getSection() const;
    const std::shared_ptr<LayoutState>& getLayoutState() const { return layoutState_; }
    // Whether the component's flows have no content left.
    bool isFinished();
    // The id under which the component's state keeps the flow; 0 when it keeps none.
    qzsdk::SymbolID findFlowId(const ContentFlowIterator* flow) const;
    // The flow of a parameter of the component (or of the story that parameter names, or of
    // the story of that id), for the component's layout state.
    std::shared_ptr<ContentFlowIterator> createFlow(LayoutState& state, qzsdk::SymbolID id);
    // The content container; the caller owns it.
    std::unique_ptr<Container> takeContent();
    const Container* getContent() const { return content_.get(); }
    qzsdk::SymbolID getPositionMode() const { return positionMode_; }

    // What a component container asks of the document: the component of that name laid into
    // the container; 1 for nothing laid out, 4 with the content handed over in root.
    static int layoutNamedComponent(RenderDocSection* section, qzsdk::SymbolID name,
                                    ComponentContent& owner, LayoutResult& result,
                                    std::unique_ptr<Container>& root);

  protected:
    RenderComponent(const std::shared_ptr<RenderDocSection>& section, Container* context,
                    std::shared_ptr<qzsdk::IComponent> definition);

  private:
    // The first layout whose condition holds, else the last one.
    std::shared_ptr<qzsdk::IConditionalLayout> chooseLayout();
    // Position, float and grid defaults on the component's properties; the position read.
    void applyCommonRule();
    // Lays the content's story (the flow of its story name, else its own structures) into
    // the size.
    void layoutStory(float width, float height, LayoutResult& own);

    std::shared_ptr<LayoutState> layoutState_;
    std::shared_ptr<RenderPropertyList> renderProperties_;
    Container* context_ = nullptr;
    std::unique_ptr<Container> content_;
    qzsdk::SymbolID positionMode_;
    std::shared_ptr<qzsdk::IComponent> definition_;
    std::shared_ptr<qzsdk::IComponentLayout> alternatives_;
    std::shared_ptr<qzsdk::IConditionalLayout> chosen_;
};

}  // namespace qz
