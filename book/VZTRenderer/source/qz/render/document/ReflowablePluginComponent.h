// A reflowable plug-in component: a note container built over the component's own copy of the
// render properties it is given, laid out as a small unit inside a page through a layout state
// of its own; refused when it does not fit.
#pragma once

#include <memory>

#include "qz/render/document/ReflowableComponent.h"

namespace qz {

class Container;
class LayoutResult;
class RenderDocSection;
class RenderPropertyList;

class __ReflowablePluginComponent : public ReflowableComponent {
  public:
    // The component for the container it is laid out in, over a clone of the properties.
    static std::shared_ptr<__ReflowablePluginComponent> create(
        const std::shared_ptr<RenderDocSection>& section, Container* context,
        const RenderPropertyList& properties);
    ~__ReflowablePluginComponent() override;

    // A note container over the component's properties and the section's reading settings,
    // whose structure is the context's (kept while the context stays the same).
    bool buildContent(Container* context) override;
    // Lays the box out into the size: 2 (the box is dropped) when it does not fit under the
    // pagination policy, else 3 with its result merged into the caller's.
    int layoutContent(float width, float height, LayoutResult& result) override;
    // Gives the plug-in content the decoration's positions and payload.
    void markDecoration(const PositionSpan& decoration, int32_t kind) override;

  protected:
    __ReflowablePluginComponent(const std::shared_ptr<RenderDocSection>& section,
                                Container* context, const RenderPropertyList& properties);
};

}  // namespace qz
