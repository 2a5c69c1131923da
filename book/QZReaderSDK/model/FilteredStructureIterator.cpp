// The moves of the condition-filtering structure iterator.
#include "model/FilteredStructureIterator.h"

#include <algorithm>
#include <utility>

#include "model/Structure.h"
#include "search/ConditionEvaluator.h"

namespace qzsdk {

// Walks a list of structures but stops only on those whose conditions hold in the reading context.
// Forward and backward moves look for an index that passes holds, and enter then makes that
// structure current: it resolves conditional content, rebuilds the paragraphs from the result and
// goes to its start. The index, the resolved structure and the paragraphs therefore have to change
// together. In text-only mode nothing is filtered here, and no structure is handed out.
FilteredStructureIterator::FilteredStructureIterator(__StructureIterator const& source,
                                                     std::shared_ptr<ConditionContext> context)
    : __StructureIterator(source), context_(std::move(context)) {
    if (onlyText_ || structureAtEnd()) return;
    if (holds(structure_)) {
        // Keep the place inside the structure that the source stood on.
        std::size_t paragraph = paragraph_;
        int offset = offset_;
        enter(structure_);
        // The resolved structure may have fewer paragraphs than the source had; a place beyond
        // them is dropped and the iterator stays at the start. Equality keeps a place just past
        // the last paragraph.
        if (paragraph <= paragraphs_.size()) {
            paragraph_ = paragraph;
            offset_ = offset;
        }
    } else {
        enterHolding(structure_);
    }
}

bool FilteredStructureIterator::holds(std::size_t index) const {
    return ConditionEvaluator::evaluate(structures_[index].get(), context_.get());
}

void FilteredStructureIterator::enter(std::size_t index) {
    structure_ = index;
    auto const& structure = structures_[index];
    resolved_ = structure && structure->hasConditionalContent()
                    ? structure->cloneResolved(context_.get())
                    : structure;
    paragraphs_ = paragraphsOf(resolved_);
    paragraph_ = 0;
    offset_ = 0;
}

void FilteredStructureIterator::enterHolding(std::size_t index) {
    while (index < structures_.size() && !holds(index)) ++index;
    if (index < structures_.size()) {
        enter(index);
        return;
    }
    structure_ = structures_.size();
    resolved_.reset();
    paragraphs_.clear();
    paragraph_ = 0;
    offset_ = 0;
}

void FilteredStructureIterator::advanceElement() {
    if (onlyText_) {
        __StructureIterator::advanceElement();
        return;
    }
    if (structures_.empty() || structureAtEnd()) return;
    enterHolding(structure_ + 1);
}

bool FilteredStructureIterator::backup1Element() {
    if (onlyText_ || structures_.empty()) return false;
    // From the end of four structures this tests index 3, then 2, and so on. If none passes,
    // nothing was entered and the place is unchanged.
    for (std::size_t index = std::min(structure_, structures_.size()); index > 0; --index) {
        if (holds(index - 1)) {
            enter(index - 1);
            return true;
        }
    }
    return false;
}

void FilteredStructureIterator::seekBegin() {
    if (!onlyText_ && !structures_.empty()) {
        enterHolding(0);
    } else {
        __StructureIterator::seekBegin();
    }
}

void FilteredStructureIterator::seekEnd() {
    __StructureIterator::seekEnd();
    // The base class does not know of the resolved structure, so it is released here.
    resolved_.reset();
}

std::shared_ptr<IStructure> FilteredStructureIterator::peekNextStructure() const {
    if (onlyText_ || atEnd()) return nullptr;
    return resolved_;
}

std::shared_ptr<__StructureIterator> FilteredStructureIterator::duplicate() const {
    return std::make_shared<FilteredStructureIterator>(*this);
}

}  // namespace qzsdk
