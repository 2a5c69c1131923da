// The render condition context: the book, the supported element types and resolved values.
#include "qz/render/document/RenderConditionContext.h"

#include <array>

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/document/RenderDocSection.h"
#include "qz/render/session/Session.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// The element types the session's container factory makes containers of.
constexpr std::array<qzsdk::SymbolID, 17> kContainerTypes = {
    qzsdk::qzSymbol("text"),      qzsdk::qzSymbol("container"),
    qzsdk::qzSymbol("image"),     qzsdk::qzSymbol("zrv"),
    qzsdk::qzSymbol("plugin"),    qzsdk::qzSymbol("list"),
    qzsdk::qzSymbol("listitem"),  qzsdk::qzSymbol("table"),
    qzsdk::qzSymbol("table_row"), qzsdk::qzSymbol("sidebar"),
    qzsdk::qzSymbol("header"),    qzsdk::qzSymbol("body"),
    qzsdk::qzSymbol("footer"),    qzsdk::qzSymbol("zoom_target"),
    qzsdk::qzSymbol("component"), qzsdk::qzSymbol("horizontal_rule"),
    qzsdk::qzSymbol("knockout"),
};

}  // namespace

RenderConditionContext::RenderConditionContext(std::weak_ptr<LayoutState> layoutState,
                                               const RenderPropertyList* properties)
    : layoutState_(std::move(layoutState)), properties_(properties) {}

RenderConditionContext::RenderConditionContext(std::weak_ptr<LayoutState> layoutState,
                                               std::shared_ptr<const RenderPropertyList> properties)
    : layoutState_(std::move(layoutState)),
      keepAlive_(std::move(properties)),
      properties_(keepAlive_.get()) {}

qzsdk::IDigitalBook* RenderConditionContext::getBook() const {
    if (properties_ != nullptr) {
        const auto& list = properties_->getProperties();
        return list ? const_cast<qzsdk::IDigitalBook*>(list->getBook()) : nullptr;
    }
    const auto state = layoutState_.lock();
    if (!state) return nullptr;
    const auto section = state->section.lock();
    return section ? section->getBook().get() : nullptr;
}

bool RenderConditionContext::isSupported(qzsdk::SymbolID type) const {
    if (!Session::exists()) return false;
    for (qzsdk::SymbolID known : kContainerTypes) {
        if (known == type) return true;
    }
    return false;
}

qzsdk::PropertyValue RenderConditionContext::viewProperty(qzsdk::SymbolID name) const {
    if (properties_ == nullptr) return qzsdk::PropertyValue::Unset;
    return OrientedPropertyList(properties_, 0).getProperty(name);
}

qzsdk::PropertyValue RenderConditionContext::resolveValue(const qzsdk::PropertyValue& value) const {
    if (properties_ != nullptr && value.getKind() == qzsdk::PropertyValue::kSymbol) {
        return viewProperty(value.getPayload());
    }
    return value;
}

std::shared_ptr<LayoutSettings> RenderConditionContext::reachLayoutSettings() const {
    const auto state = layoutState_.lock();
    if (!state) return nullptr;
    const auto section = state->section.lock();
    return section ? section->getLayoutSettings() : nullptr;
}

}  // namespace qz
