// A render component: a component of the book laid out as a small, separately paginated unit
// inside a page. It chooses one of the layouts of its component layout by their conditions,
// builds that layout's content container and lays the component's stories into it through a
// layout state of its own, so that its flows never mix with those of the section.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/document/ReflowableComponent.h"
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
class TextContent;

class RenderComponent : public ReflowableComponent {
  public:

    // A component of the section for the container it is laid out in (a key: the content is
    // built again for another one), with its own layout state in component mode.
    static std::shared_ptr<RenderComponent> create(const std::shared_ptr<RenderDocSection>& section,
                                                   Container* context,
                                                   std::shared_ptr<qzsdk::IComponent> definition);
    ~RenderComponent() override;

    // Builds the content container for the context (kept while the context stays the same);
    // false when the component's layout is not found or holds no layout to choose.
    bool buildContent(Container* context) override;
    // Lays the content out into the size; content longer than the size gets the overflow
    // marker as its last child.
    int layoutContent(float width, float height, LayoutResult& result) override;

    std::shared_ptr<RenderDocSection> getSection() const;
    // Whether the component's flows have no content left.
    bool isFinished();
    // The id under which the component's state keeps the flow; 0 when it keeps none.
    qzsdk::SymbolID findFlowId(const ContentFlowIterator* flow) const;
    // The flow of a parameter of the component (or of the story that parameter names, or of
    // the story of that id), for the component's layout state.
    std::shared_ptr<ContentFlowIterator> createFlow(LayoutState& state, qzsdk::SymbolID id);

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
    // Lays the content's story (the flow of its story name, else its own structures) into
    // the size.
    void layoutStory(float width, float height, LayoutResult& own);
    // Hands the content's story to the text content as footnote lines at the bottom of its
    // columns; the content is dropped.
    void placeFootnote(TextContent& text, LayoutResult& result);
    // A 32 by 32 icon that tells the content goes on beyond the size.
    void addOverflowMarker();

    std::shared_ptr<qzsdk::IComponent> definition_;
    std::shared_ptr<qzsdk::IComponentLayout> alternatives_;
    std::shared_ptr<qzsdk::IConditionalLayout> chosen_;
};

}  // namespace qz
