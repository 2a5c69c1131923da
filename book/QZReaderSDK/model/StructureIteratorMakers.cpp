// Where structures, story lines and components hand out their structure iterators.
#include "model/ComponentImpl.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "model/StructureIterator.h"
#include "qzsdk/IDigitalBook.h"

namespace qzsdk {

namespace {

using ContextPtr = std::shared_ptr<ICondition::IConditionContext>;

// Chooses what a new iterator walks, child structures or paragraphs, and wraps it in a condition
// filter when a context is known. The context is passed by reference: an empty one is filled from
// the book first, so callers get back the context that was used.
void takeDefaultContext(IDigitalBook* book, ContextPtr& context) {
    if (!context && book != nullptr) context = book->getConditionContext();
}

std::shared_ptr<__StructureIterator> filtered(std::shared_ptr<__StructureIterator> iterator,
                                              ContextPtr const& context) {
    if (!iterator || !context) return iterator;
    std::shared_ptr<__StructureIterator> out;
    if (__StructureIterator::getInstance(iterator, context, out) != 0) return iterator;
    return out;
}

}  // namespace

std::shared_ptr<__StructureIterator> Structure::getStructureIterator(ContextPtr& context) {
    takeDefaultContext(getBook(), context);
    std::shared_ptr<__StructureIterator> iterator;
    // Own content elements take precedence over children; a structure with neither also gets a
    // paragraph iterator.
    if (!elements_.empty() || children_.empty()) {
        // No story line owns this iterator, so recording its place needs an explicit story name.
        __StructureIterator::getInstance(nullptr, getParagraphs(), iterator);
    } else {
        __StructureIterator::getInstance(nullptr, children_, iterator);
    }
    return filtered(std::move(iterator), context);
}

std::shared_ptr<__StructureIterator> StoryLine::getStructureIterator(
    std::shared_ptr<IStoryLine> const& owner, ContextPtr& context) {
    takeDefaultContext(getBook(), context);
    std::shared_ptr<__StructureIterator> iterator;
    auto const& structure = structure_;
    // The same choice as for a structure, but the owner is handed on, so a place can be recorded
    // under its story name.
    if (structure->getContentElements().empty() && !structure->getChildList().empty()) {
        __StructureIterator::getInstance(owner, structure->getChildList(), iterator);
    } else {
        __StructureIterator::getInstance(owner, structure->getParagraphs(), iterator);
    }
    return filtered(std::move(iterator), context);
}

std::shared_ptr<__StructureIterator> ComponentImpl::getParameterIterator(SymbolID name) {
    auto storyLine = getParameterStoryLine(name);
    if (!storyLine) return nullptr;
    // Filled with the book's context by the call below and then dropped; the caller does not see
    // it.
    ContextPtr none;
    return storyLine->getStructureIterator(storyLine, none);
}

}  // namespace qzsdk
