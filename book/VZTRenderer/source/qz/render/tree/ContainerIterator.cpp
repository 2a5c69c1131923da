// The post-order walk over a page's visible containers.
#include "qz/render/tree/ContainerIterator.h"

#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {
// Pages nest a few levels; the walk stops far below any real depth.
constexpr int kIteratorMaxDepth = 1000;
}  // namespace

ContainerIterator::ContainerIterator(std::shared_ptr<const RenderDocPage> page,
                                     const Container* start)
    : page_(std::move(page)) {
    // page has been moved from by now, so page_ is read instead. With both null the walk stays
    // empty.
    const Container* root = start != nullptr ? start : page_.get();
    if (root != nullptr) collect(*root, true, 0);
}

// The start container is taken even when it is invisible. Any other invisible container drops out
// with its whole subtree.
void ContainerIterator::collect(const Container& container, bool isStart, int depth) {
    if ((!isStart && !container.isVisible()) || depth > kIteratorMaxDepth) return;
    for (const Container* child : container.getChildren()) {
        if (child == nullptr) break;
        collect(*child, false, depth + 1);
    }
    walk_.push_back(&container);
}

// The cursor stops at size(), so further calls keep answering null. After three containers a
// fourth call leaves it at 3, and previous then answers the third again.
const Container* ContainerIterator::next() {
    const auto count = static_cast<std::ptrdiff_t>(walk_.size());
    if (cursor_ < count) ++cursor_;
    return cursor_ < count ? walk_[static_cast<size_t>(cursor_)] : nullptr;
}

// Mirrors next: the cursor stops at -1, from where next answers the first container.
const Container* ContainerIterator::previous() {
    if (cursor_ >= 0) --cursor_;
    return cursor_ >= 0 ? walk_[static_cast<size_t>(cursor_)] : nullptr;
}

const Container* ContainerIterator::nextOfType(int contentType) {
    const Container* c = next();
    while (c != nullptr && c->getContentType() != contentType) c = next();
    return c;
}

const Container* ContainerIterator::previousOfType(int contentType) {
    const Container* c = previous();
    while (c != nullptr && c->getContentType() != contentType) c = previous();
    return c;
}

const Container* ContainerIterator::first() {
    cursor_ = -1;
    return next();
}

const Container* ContainerIterator::last() {
    // An empty walk leaves the cursor where it was.
    if (walk_.empty()) return nullptr;
    cursor_ = static_cast<std::ptrdiff_t>(walk_.size()) - 1;
    return walk_.back();
}

}  // namespace qz
