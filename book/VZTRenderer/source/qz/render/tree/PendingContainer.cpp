// The pending container: ownership of a container between its making and its placing.
#include "qz/render/tree/PendingContainer.h"

#include <utility>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/layout/Container.h"

namespace qz {

namespace {
constexpr qzsdk::PropertyName kPendingFloat = qzsdk::qzSymbol("float");
}

// The mode is read in the body because sourceStyle() needs source_, which the initialiser list has
// filled by then. Without a source, a style or a float value the mode is 0.
PendingContainer::PendingContainer(std::shared_ptr<InlineStyleNode> source, uint32_t value)
    : source_(std::move(source)), value_(value) {
    const std::shared_ptr<RenderPropertyList> style = sourceStyle();
    const qzsdk::PropertyValue mode =
        style ? style->getProperty(kPendingFloat) : qzsdk::PropertyValue();
    // The style keeps the float value as a symbol or as the code it was normalised to.
    floatMode_ = mode.isUnset() ? 0 : static_cast<qzsdk::SymbolID>(mode.getPayload());
}

// Only the container changes hands. The source is shared and the rest copied, so the moved-from
// object still answers for its source and float mode but holds no container.
PendingContainer::PendingContainer(PendingContainer&& other) noexcept
    : LayoutResult(other),
      container_(std::move(other.container_)),
      source_(other.source_),
      floatMode_(other.floatMode_),
      value_(other.value_) {}

PendingContainer& PendingContainer::operator=(PendingContainer&& other) noexcept {
    if (this == &other) return *this;
    LayoutResult::operator=(other);
    container_ = std::move(other.container_);
    source_ = other.source_;
    floatMode_ = other.floatMode_;
    value_ = other.value_;
    return *this;
}

// Defined here because deleting the held container needs the complete Container type, which the
// header only declares.
PendingContainer::~PendingContainer() = default;

void PendingContainer::setContainer(std::unique_ptr<Container> container) {
    container_ = std::move(container);
}

std::shared_ptr<RenderPropertyList> PendingContainer::sourceStyle() const {
    return source_ ? source_->style : nullptr;
}

// Changes the container's own list in place, past its const access, rather than giving the
// container a new list. Without a container or a list nothing happens.
void PendingContainer::setParentPropertyList(const std::shared_ptr<RenderPropertyList>& list) {
    if (!container_ || !container_->getPropertyList()) return;
    const_cast<RenderPropertyList&>(*container_->getPropertyList()).setParent(list);
}

void PendingContainer::setParent(Container* parent) {
    if (container_) container_->setParentAndStyle(parent, sourceStyle());
}

// After a hand-over container_ is null, so a second attachTo or a later setParent does nothing.
void PendingContainer::attachTo(PendingContainerTarget* target) {
    if (!container_) return;
    if (target != nullptr) {
        target->insertContainer(std::move(container_), sourceStyle());
        return;
    }
    container_->applyProperties(nullptr, sourceStyle());
}

}  // namespace qz
