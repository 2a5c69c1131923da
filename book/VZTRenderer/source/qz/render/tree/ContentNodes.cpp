// Content nodes over a page's containers and the post-order cursor over its visible containers.
#include "qz/render/tree/ContentNodes.h"

#include <cstdio>

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/TextIterator.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/Container.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Wraps a page's containers in nodes that callers can query, and moves a cursor over the visible
// ones. A node forwards its queries to one container and answers a neutral value when it has none;
// getChild also works out the flags that getTextIterator passes on. The cursor keeps the path from
// the root to its current container on a stack, and nextStep and previousStep do the moving for
// the public steps. Two flags mark the places before the first and after the last container.
constexpr qzsdk::PropertyName kNodeActivate = qzsdk::qzSymbol("activate");
constexpr qzsdk::PropertyName kNodeAction = qzsdk::qzSymbol("action");
constexpr qzsdk::SymbolID kNodeZoomIn = qzsdk::qzSymbol("zoom_in");
constexpr qzsdk::PropertyName kNodeVirtualPanel = qzsdk::qzSymbol("virtual_panel");

const TransformRecord& identityTransformRecord() {
    static const TransformRecord identity;
    return identity;
}

// The first visible entry of the list at or after (forward) or at or before index; a null
// entry ends the scan.
bool nodeScan(const Container::ChildList& list, std::ptrdiff_t index, bool forward, size_t& found) {
    // An index of -1 or one equal to the size runs no step and gives false, so callers may pass k
    // - 1 or k + 1 unchecked.
    for (std::ptrdiff_t i = index; i >= 0 && i < static_cast<std::ptrdiff_t>(list.size());
         i += forward ? 1 : -1) {
        Container* entry = list[static_cast<size_t>(i)];
        // In [A, null, B] a forward scan from 0 never reaches B, and a backward scan from 2 never
        // reaches A.
        if (entry == nullptr) return false;
        if (entry->isVisible()) {
            found = static_cast<size_t>(i);
            return true;
        }
    }
    return false;
}

}  // namespace

namespace ContainerUtils {

bool hasZoomInAction(const Container& container) {
    const qzsdk::PropertyValue value = container.getOrientedProperties().getProperty(kNodeActivate);
    const std::vector<qzsdk::PropertyValue>* items = nullptr;
    if (!value.asList(&items) || items == nullptr) return false;
    for (const auto& item : *items) {
        auto list = item.asPropertyList();
        if (!list) continue;
        const qzsdk::PropertyValue action = list->getProperty(kNodeAction);
        if (!action.isSymbol()) {
            if (isLogLevelEnabled(2)) {
                std::puts("QZ-ERROR:   action property missing from activation entry");
            }
            continue;
        }
        if (action.asUnsignedInt() == kNodeZoomIn) return true;
    }
    return false;
}

}  // namespace ContainerUtils

// Content nodes.

int ContentNodeImpl::getContentType() const {
    return container_ != nullptr ? container_->getContentType() : kNullContentType;
}

bool ContentNodeImpl::isVirtualPanelEnabled(int key) const {
    return container_ != nullptr && container_->isVirtualPanelEnabled(key);
}

bool ContentNodeImpl::hasVirtualPanel() const {
    if (container_ == nullptr) return false;
    const qzsdk::PropertyValue v =
        container_->getOrientedProperties().getProperty(kNodeVirtualPanel);
    // The type is tested first, so a plain number that equals the symbol's value does not pass.
    return v.isSymbol() && v.asUnsignedInt() == qzsdk::qzSymbol("enabled");
}

bool ContentNodeImpl::hasZoomInAction() const {
    return container_ != nullptr && ContainerUtils::hasZoomInAction(*container_);
}

Rectangle ContentNodeImpl::getBounds(qzsdk::SymbolID kind) const {
    return container_ != nullptr ? container_->getBoundsRect(kind, true) : Rectangle();
}

std::shared_ptr<qzsdk::IStructure> ContentNodeImpl::getStructure() const {
    return container_ != nullptr ? container_->getStructure() : nullptr;
}

std::shared_ptr<qzsdk::__PropertyList> ContentNodeImpl::getPropertyList() const {
    if (container_ == nullptr || !container_->getPropertyList()) return nullptr;
    return container_->getPropertyList()->getProperties();
}

// Builds a new node with default range fields; a range set by getChild is not carried back up.
std::shared_ptr<__ContentNode> ContentNodeImpl::getParent() const {
    Container* parent = container_ != nullptr ? container_->getParent() : nullptr;
    if (parent == nullptr) return nullptr;
    return std::make_shared<ContentNodeImpl>(page_, parent);
}

unsigned ContentNodeImpl::getChildCount() const {
    return container_ != nullptr ? static_cast<unsigned>(container_->getChildren().size()) : 0;
}

// An index past the end gives a null pointer, whereas a null entry gives a null node, so callers
// must check both the pointer and isNull.
std::shared_ptr<__ContentNode> ContentNodeImpl::getChild(unsigned index) const {
    if (container_ == nullptr) return nullptr;
    const auto& children = container_->getChildren();
    if (index >= children.size()) return nullptr;
    Container* entry = children[index];
    auto child = std::make_shared<ContentNodeImpl>(page_, entry);
    // The child inherits this node's range, but only the first child can still include the start
    // and only the last the end; a middle child gets false for both.
    if (hasRange_ || container_->getContentType() != 18) {
        const bool isFirst = index == 0;
        const bool isLast = index + 1 == children.size();
        child->rangeStart_ = rangeStart_;
        child->rangeEnd_ = rangeEnd_;
        child->hasRange_ = hasRange_;
        child->includesStart_ = isFirst && includesStart_;
        child->includesEnd_ = isLast && includesEnd_;
        const auto* line = rangeFromLine_ ? dynamic_cast<const TextLine*>(container_) : nullptr;
        if (line != nullptr && entry != nullptr && (isFirst || isLast)) {
            // With a line range of 10 to 25, a first child found at 10 includes the start and one
            // found at 12 does not; a last child must be found at 25 to include the end. If
            // nothing is found, the inherited flags stay.
            const auto [at, found] = line->findNestedElementPosition(entry->getElementId());
            if (found) {
                child->includesStart_ = isFirst && at == rangeStart_;
                child->includesEnd_ = isLast && at == rangeEnd_;
            }
        }
    } else if (const auto* line = dynamic_cast<const TextLine*>(entry);
               line != nullptr && entry->getContentType() == 19) {
        // A line below a type 18 node without a range starts a range from its own characters; its
        // include flags keep their default of true.
        child->rangeFromLine_ = true;
        child->rangeStart_ = static_cast<int32_t>(line->firstChar);
        child->rangeEnd_ = static_cast<int32_t>(line->lastChar);
        child->hasRange_ = true;
    }
    return child;
}

// Answers only for a matching pair of level and type; any other pair, or a type 19 container that
// is not a TextLine, gives null.
std::shared_ptr<__TextIterator> ContentNodeImpl::getTextIterator(int level, int mode) const {
    if (container_ == nullptr) return nullptr;
    const int type = container_->getContentType();
    if (level == 0 && (type == 18 || type == 7)) {
        return createTextIterator(*container_, false, mode, includesStart_, includesEnd_);
    }
    if (level == 1 && type == 19) {
        auto* line = dynamic_cast<TextLine*>(container_);
        if (line == nullptr) return nullptr;
        auto iterator =
            std::make_shared<TextIteratorImpl>(line, mode, includesStart_, includesEnd_);
        return iterator->hasLines() ? iterator : nullptr;
    }
    return nullptr;
}

qzsdk::Position ContentNodeImpl::getFirstTextPosition() const {
    const std::shared_ptr<__TextIterator> text = getTextIterator(0, 0);
    return text ? text->currentLinePosition() : qzsdk::Position();
}

const TransformRecord& ContentNodeImpl::getTransform() const {
    return container_ != nullptr ? container_->getTransform() : identityTransformRecord();
}

qzsdk::ElementID ContentNodeImpl::getElementId() const {
    if (container_ == nullptr) return 0;
    if (auto structure = container_->getStructure()) return structure->getElementID();
    return container_->getElementId();
}

// The iterator here serves only as a test for text; getFirstTextPosition builds its own.
qzsdk::Position ContentNodeImpl::getFirstPosition() const {
    if (getTextIterator(0, 0)) return getFirstTextPosition();
    return getStartPosition();
}

qzsdk::Position ContentNodeImpl::getStartPosition() const {
    return container_ != nullptr ? container_->getStartPosition() : qzsdk::Position();
}

qzsdk::Position ContentNodeImpl::getEndPosition() const {
    return container_ != nullptr ? container_->getEndPosition() : qzsdk::Position();
}

bool ContentNodeImpl::isPaintFlagSet() const {
    return container_ != nullptr && container_->isPaintFlagSet();
}

void ContentNodeImpl::setPaintFlag(bool on) {
    if (container_ != nullptr) container_->setPaintFlag(on);
}

// The cursor.

ContainerIteratorImpl::ContainerIteratorImpl(std::shared_ptr<const RenderDocPage> page,
                                             Container* start)
    : page_(std::move(page)) {
    // The parameter has been moved from, so the page is read from page_. With neither start nor
    // page the stack stays empty and every step answers a null node.
    root_ = start != nullptr ? start : const_cast<RenderDocPage*>(page_.get());
    if (root_ == nullptr) return;
    descend(root_, 0);
    first_ = stack_.back().first;
}

// Follows the first visible child down to a container that has none, where post-order begins in
// that subtree. Each stack entry pairs a container with its index in its parent's list; the root's
// 0 is a placeholder, since siblings of the root are never looked up.
void ContainerIteratorImpl::descend(Container* c, size_t index) {
    while (true) {
        stack_.emplace_back(c, index);
        size_t found = 0;
        if (!nodeScan(c->getChildren(), 0, true, found)) return;
        c = c->getChildren()[found];
        index = found;
    }
}

// A null container becomes a null node, not a null pointer, so callers can test isNull directly.
std::shared_ptr<__ContentNode> ContainerIteratorImpl::nodeFor(Container* c) const {
    return std::make_shared<ContentNodeImpl>(page_, c);
}

// Under a root R with children A and B, where A holds A1 and A2, the order is A1, A2, A, B, R.
// From A1 at index 0 the scan from 1 finds A2; from A2 the scan from 2 finds nothing, so the step
// returns A.
Container* ContainerIteratorImpl::nextStep() {
    if (stack_.empty()) return nullptr;
    const auto [top, index] = stack_.back();
    // Testing for the root before the pop below guarantees that a parent entry remains on the
    // stack.
    if (top == root_ && !atStart_) {
        atEnd_ = true;
        return nullptr;
    }
    if (atStart_) {
        atStart_ = false;
        return top;
    }
    stack_.pop_back();
    Container* parent = stack_.back().first;
    size_t found = 0;
    if (nodeScan(parent->getChildren(), static_cast<std::ptrdiff_t>(index) + 1, true, found)) {
        descend(parent->getChildren()[found], found);
    }
    return stack_.back().first;
}

// Walks the order of nextStep backwards: the predecessor is the last visible child or, without
// one, the nearest earlier visible sibling of the container or of an ancestor. From R this gives
// B, A, A2, A1.
Container* ContainerIteratorImpl::previousStep() {
    if (stack_.empty()) return nullptr;
    Container* top = stack_.back().first;
    if (top == first_ && !atEnd_) {
        atStart_ = true;
        return nullptr;
    }
    if (atEnd_) {
        atEnd_ = false;
        return top;
    }
    const auto& children = top->getChildren();
    size_t found = 0;
    if (nodeScan(children, static_cast<std::ptrdiff_t>(children.size()) - 1, false, found)) {
        // The child is pushed without a descent, since going backwards it comes before its own
        // descendants.
        stack_.emplace_back(children[found], found);
        return children[found];
    }
    // Climb towards the root, never above it.
    while (stack_.size() > 1) {
        const auto [up, k] = stack_.back();
        stack_.pop_back();
        Container* parent = stack_.back().first;
        if (nodeScan(parent->getChildren(), static_cast<std::ptrdiff_t>(k) - 1, false, found)) {
            stack_.emplace_back(parent->getChildren()[found], found);
            return parent->getChildren()[found];
        }
        (void)up;
    }
    // Null entries hid everything before: the cursor rests on the root, before the start.
    atStart_ = true;
    return nullptr;
}

std::shared_ptr<__ContentNode> ContainerIteratorImpl::next() {
    return nodeFor(nextStep());
}

std::shared_ptr<__ContentNode> ContainerIteratorImpl::previous() {
    return nodeFor(previousStep());
}

std::shared_ptr<__ContentNode> ContainerIteratorImpl::nextOfType(int type) {
    while (Container* c = nextStep()) {
        if (c->getContentType() == type) return nodeFor(c);
    }
    return nodeFor(nullptr);
}

std::shared_ptr<__ContentNode> ContainerIteratorImpl::previousOfType(int type) {
    while (Container* c = previousStep()) {
        if (c->getContentType() == type) return nodeFor(c);
    }
    return nodeFor(nullptr);
}

// Unlike a new cursor, this one now counts as standing on first_, so next moves on to the
// container after it.
std::shared_ptr<__ContentNode> ContainerIteratorImpl::first() {
    if (root_ == nullptr) return nodeFor(nullptr);
    if (stack_.empty() || stack_.back().first != first_) {
        stack_.clear();
        descend(root_, 0);
    }
    atStart_ = false;
    atEnd_ = false;
    return nodeFor(first_);
}

// The root comes last in post-order, so cutting the stack down to its entry is enough.
std::shared_ptr<__ContentNode> ContainerIteratorImpl::last() {
    if (root_ == nullptr) return nodeFor(nullptr);
    while (stack_.size() > 1) stack_.pop_back();
    atStart_ = false;
    atEnd_ = false;
    return nodeFor(root_);
}

}  // namespace qz
