// The knockout box of a drop cap.
#include "qz/render/text/DropcapContainer.h"

#include <algorithm>

#include "qz/render/content/RenderPropertyList.h"

namespace qz {

namespace {

// The float mode of a knockout box: text wraps around it, it does not float.
constexpr uint32_t kDropcapKnockoutFloat = 0x1000;

}  // namespace

// A count of 0 is accepted: getEndPosition then gives the same position as getStartPosition.
DropcapContainer::DropcapContainer(std::shared_ptr<const RenderPropertyList> style, int32_t count,
                                   uint32_t offset)
    : Container(std::move(style)), characterCount(count), firstOffset(offset) {
    setKnockoutFlag(this, true);
}

void DropcapContainer::applyProperties(Container* parent,
                                       const std::shared_ptr<RenderPropertyList>& style) {
    // The base runs first, because the list changed below is read back from this box afterwards.
    Container::applyProperties(parent, style);
    auto own = std::const_pointer_cast<RenderPropertyList>(getPropertyList());
    // A box without a property list is left alone. The cast lets the float mode be written into
    // the list in place, so whoever shares that list sees it too.
    if (own) {
        own->setProperty(qzsdk::qzSymbol("float"),
                         qzsdk::PropertyValue::fromSymbol(kDropcapKnockoutFloat), false);
    }
}

qzsdk::ElementID DropcapContainer::contentElement() const {
    // An id of its own wins. Without one the parent's is used, and a box with neither id nor
    // parent answers 0.
    if (getElementId() != 0 || getParent() == nullptr) return getElementId();
    return getParent()->getElementId();
}

qzsdk::Position DropcapContainer::getStartPosition() const {
    return qzsdk::Position(contentElement(), qzsdk::ElementOffset::scalar(firstOffset));
}

qzsdk::Position DropcapContainer::getEndPosition() const {
    // The end is the last character itself, not one past it: offset 10 with 3 characters ends at
    // 12.
    const auto last = static_cast<uint32_t>(std::max(characterCount - 1, 0));
    return qzsdk::Position(contentElement(), qzsdk::ElementOffset::scalar(firstOffset + last));
}

bool DropcapContainer::getPositionForPoint(const Point& point, qzsdk::Position& position) const {
    const Container* line = getParent();
    // A box that no line carries reports no hit and leaves position untouched.
    return line != nullptr && line->getPositionForPoint(point, position);
}

bool DropcapContainer::getPositionsForPoint(const Point& point, qzsdk::Position& position,
                                            qzsdk::Position& second) const {
    const Container* line = getParent();
    return line != nullptr && line->getPositionsForPoint(point, position, second);
}

}  // namespace qz
