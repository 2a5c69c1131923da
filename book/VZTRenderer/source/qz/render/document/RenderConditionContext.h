// The renderer's side of book conditions: the context in which the book SDK evaluates them
// (the layout state being paginated and the render property list that describes the view), and
// the registration of the renderer's condition functions and variables.
#pragma once

#include <memory>

#include "qzsdk/Condition.h"

namespace qz {

class LayoutSettings;
class LayoutState;
class RenderDocSection;
class RenderPropertyList;

class RenderConditionContext : public qzsdk::ICondition::IConditionContext {
  public:
    // The property list is not owned and must outlive the context.
    RenderConditionContext(std::weak_ptr<LayoutState> layoutState,
                           const RenderPropertyList* properties);
    // The same, keeping the property list alive for as long as the context lives.
    RenderConditionContext(std::weak_ptr<LayoutState> layoutState,
                           std::shared_ptr<const RenderPropertyList> properties);

    // The book of the property list, else of the layout state's section; null without either.
    qzsdk::IDigitalBook* getBook() const override;
    // Whether the renderer makes containers of that element type.
    bool isSupported(qzsdk::SymbolID type) const override;
    // A plain symbol names a property of the view; any other value stays as it is.
    qzsdk::PropertyValue resolveValue(const qzsdk::PropertyValue& value) const override;

    const RenderPropertyList* getPropertyList() const { return properties_; }
    const std::weak_ptr<LayoutState>& getLayoutStateRef() const { return layoutState_; }
    // The layout state, when it still lives.
    std::shared_ptr<LayoutState> lockLayoutState() const { return layoutState_.lock(); }
    // The view's value of a property (unrotated); unset without a property list.
    qzsdk::PropertyValue viewProperty(qzsdk::SymbolID name) const;
    // The layout settings of the layout state's section; empty when they cannot be reached.
    std::shared_ptr<LayoutSettings> reachLayoutSettings() const;

  private:
    std::weak_ptr<LayoutState> layoutState_;
    std::shared_ptr<const RenderPropertyList> keepAlive_;
    const RenderPropertyList* properties_;
};

// Registers the renderer's condition functions and variables with the book SDK's registries.
// Runs once while the registries live: a later call registers again only when the registries
// were made anew since (a new session after the book factory was terminated).
void registerConditionFunctions();

}  // namespace qz
