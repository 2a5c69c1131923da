// The render condition context: the book, the supported element types and resolved values.
#include "qz/render/document/RenderConditionContext.h"

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

// Answers what a book condition asks while it is evaluated: which book it belongs to, which
// element types can be shown and what value a property of the view has. Values come from the
// property list alone, while the layout state leads to the section and its settings. The state is
// held weakly and locked anew in each call, so a context does not keep it alive and has to cope
// with its absence.
RenderConditionContext::RenderConditionContext(std::weak_ptr<LayoutState> layoutState,
                                               const RenderPropertyList* properties)
    : layoutState_(std::move(layoutState)), properties_(properties) {}

// keepAlive_ is declared before properties_ and so is initialised first; swapping the two members
// would read the pointer before it is set.
RenderConditionContext::RenderConditionContext(std::weak_ptr<LayoutState> layoutState,
                                               std::shared_ptr<const RenderPropertyList> properties)
    : layoutState_(std::move(layoutState)),
      keepAlive_(std::move(properties)),
      properties_(keepAlive_.get()) {}

qzsdk::IDigitalBook* RenderConditionContext::getBook() const {
    // A given property list decides alone: if it has no book, the answer is null and the layout
    // state is not asked.
    if (properties_ != nullptr) {
        const auto& list = properties_->getProperties();
        return list ? const_cast<qzsdk::IDigitalBook*>(list->getBook()) : nullptr;
    }
    const auto state = layoutState_.lock();
    if (!state) return nullptr;
    if (const auto section = state->getSection()) return section->getBook().get();
    return state->getBook().get();
}

// A type is supported when the container factory has a creator for it (the session registers
// them at start-up).
bool RenderConditionContext::isSupported(qzsdk::SymbolID type) const {
    // Before a table exists, no type counts as supported.
    const ContainerFactory::Table* table = ContainerFactory::getTable();
    return table != nullptr && table->count(type) != 0;
}

qzsdk::PropertyValue RenderConditionContext::viewProperty(qzsdk::SymbolID name) const {
    if (properties_ == nullptr) return qzsdk::PropertyValue::Unset;
    return OrientedPropertyList(properties_, 0).getProperty(name);
}

qzsdk::PropertyValue RenderConditionContext::resolveValue(const qzsdk::PropertyValue& value) const {
    // The symbol is looked up once: if the property's value is itself a symbol, it is returned as
    // it is.
    if (properties_ != nullptr && value.getKind() == qzsdk::PropertyValue::kSymbol) {
        return viewProperty(value.getPayload());
    }
    return value;
}

std::shared_ptr<LayoutSettings> RenderConditionContext::reachLayoutSettings() const {
    const auto state = layoutState_.lock();
    if (!state) return nullptr;
    const auto section = state->getSection();
    return section ? section->getLayoutSettings() : nullptr;
}

}  // namespace qz
