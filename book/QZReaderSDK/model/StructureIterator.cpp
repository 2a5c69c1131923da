// The structure iterator's moves, queries, records and the restoring of a recorded place.
#include "model/StructureIterator.h"

#include <algorithm>

#include "model/FilteredStructureIterator.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Moves a cursor made of a structure index, a paragraph index and a character offset, in one of
// two modes. In structure mode enterStructure loads a structure's paragraphs and resets the inner
// positions, and the moves run through those paragraphs before going on to the next structure. In
// paragraph mode onlyText_ is set and the paragraph list alone decides where the walk is and ends.
// getStructureIteratorData turns the place into an id, indices and flags, and the last getInstance
// looks them up again in a book. The class here gives make_shared public constructors in place of
// the base's protected ones.
class PlainStructureIterator : public __StructureIterator {
  public:
    PlainStructureIterator() = default;
    explicit PlainStructureIterator(__StructureIterator const& other)
        : __StructureIterator(other) {}
};

// The element id recorded for an element: its `id` property when it has one (symbols give
// their id, numbers their integer value, other kinds 0), else its computed id.
ElementID recordedId(__PropertyList const* properties, ElementID computed, bool& fromProperty) {
    fromProperty = false;
    if (properties == nullptr || !properties->hasProperty(qzSymbol("id"), false)) return computed;
    // Set before the kind is tested, so an `id` that is neither symbol nor number gives 0 with the
    // flag still true.
    fromProperty = true;
    PropertyValue id = properties->getProperty(qzSymbol("id"));
    if (id.isSymbol()) return id.getPayload();
    if (id.isNumber()) return static_cast<ElementID>(id.asInt());
    return 0;
}

// The structure below `root` (depth first, children in order) with a child of that id.
IStructure* findParentOf(IStructure* root, ElementID id, int depth = 0) {
    // Content that contains itself is refused when read; the bound keeps a hand-made
    // cycle from running away.
    if (root == nullptr || depth > 1000) return nullptr;
    // The direct children are all compared before any is descended into, so a match here wins over
    // one deeper down. The pointer returned is not owning: the tree under the caller's root must
    // stay alive while it is used.
    for (auto const& child : root->getChildList()) {
        if (child && child->getElementID() == id) return root;
    }
    for (auto const& child : root->getChildList()) {
        if (IStructure* found = findParentOf(child.get(), id, depth + 1)) return found;
    }
    return nullptr;
}

}  // namespace

__StructureIterator::~__StructureIterator() = default;

ParagraphList __StructureIterator::paragraphsOf(
    std::shared_ptr<IStructure> const& structure) const {
    // A structure of another type yields no paragraphs even if it has children; advanceCharacters
    // then passes it in one step.
    if (!structure || structure->getType() != qzSymbol("text")) return {};
    return structure->getParagraphs();
}

// Accepts an index equal to the list size: the iterator then stands at the end with no paragraphs
// loaded. The list in structures_ must be set before the call.
void __StructureIterator::enterStructure(std::size_t index) {
    structure_ = index;
    paragraphs_ = structureAtEnd() ? ParagraphList{} : paragraphsOf(structures_[structure_]);
    paragraph_ = 0;
    offset_ = 0;
}

void __StructureIterator::advanceCharacters(unsigned n) {
    if (n == 0 || atEnd()) return;
    if (hasCurrentParagraph()) {
        offset_ += static_cast<int>(n);
        // With 10 characters, offset 4 and n 5 the walk stays here at 9; with offset 7 and n 5 the
        // sum 12 is past the end, so it goes on at offset 0 of what follows.
        if (static_cast<unsigned>(offset_) < paragraphs_[paragraph_]->charLength()) return;
    }
    // A structure without text (an image, say) is passed as one step, like an empty
    // paragraph.
    offset_ = 0;
    if (onlyText_) {
        if (hasCurrentParagraph()) ++paragraph_;
        return;
    }
    // In structure mode the paragraphs of the current structure are used up first; the structure
    // index moves only when none is left or there were none.
    if (hasCurrentParagraph()) {
        ++paragraph_;
        if (hasCurrentParagraph()) return;
    }
    advanceElement();
}

void __StructureIterator::backupCharacters(unsigned n) {
    if (n != 0) offset_ -= static_cast<int>(n);
}

void __StructureIterator::backupIntoPreviousParagraph(unsigned n) {
    if (n == 0) return;
    if (paragraph_ > 0 && !paragraphs_.empty()) {
        // At the end paragraph_ equals the list size, so the step lands on the last paragraph:
        // with 3 paragraphs, index 3 becomes 2.
        paragraph_ = std::min(paragraph_, paragraphs_.size()) - 1;
    } else {
        // From the first paragraph the walk has to leave the structure. Without a previous one
        // nothing moves; if the previous one has no paragraphs, the iterator stays at its start.
        if (!backup1Element() || paragraphs_.empty()) return;
        paragraph_ = paragraphs_.size() - 1;
    }
    // The result is not clamped: for a paragraph of 10 characters, n 3 gives offset 7 and n 12
    // gives -2.
    offset_ = static_cast<int>(paragraphs_[paragraph_]->charLength()) - static_cast<int>(n);
}

void __StructureIterator::advanceElement() {
    if (onlyText_) {
        if (hasCurrentParagraph()) ++paragraph_;
        return;
    }
    if (structures_.empty()) return;
    if (!structureAtEnd()) ++structure_;
    // Past the last structure only the index moves and the old paragraphs stay loaded, which is
    // why getParagraph asks atEnd first.
    if (!structureAtEnd()) enterStructure(structure_);
}

bool __StructureIterator::backup1Element() {
    if (onlyText_ || structures_.empty() || structure_ == 0) return false;
    // The minimum brings an iterator at the end back to the last structure: with 4 structures,
    // index 4 becomes 3.
    enterStructure(std::min(structure_, structures_.size()) - 1);
    return true;
}

void __StructureIterator::seekBegin() {
    if (!structures_.empty()) enterStructure(0);
    // enterStructure has reset these already in structure mode; in paragraph mode the structure
    // list may be empty, and these lines do the rewinding.
    paragraph_ = 0;
    offset_ = 0;
}

void __StructureIterator::seekEnd() {
    if (!structures_.empty()) {
        paragraphs_.clear();
        structure_ = structures_.size();
    }
    // In structure mode the list was just cleared, so this is 0; in paragraph mode it is the size,
    // one past the last paragraph.
    paragraph_ = paragraphs_.size();
    offset_ = 0;
}

bool __StructureIterator::atEnd() const {
    // Each mode has its own test: paragraphs used up in paragraph mode, structures used up in
    // structure mode. An iterator without any list is at its end in both.
    if (onlyText_) return !hasCurrentParagraph();
    return structures_.empty() || structureAtEnd();
}

bool __StructureIterator::startingMidStream() const {
    // An iterator at the end of a non-empty structure list counts as mid-stream too, since its
    // index is the list size.
    if (!structures_.empty() && structure_ != 0) return true;
    if (paragraphs_.empty()) return false;
    return paragraph_ != 0 || offset_ != 0;
}

std::shared_ptr<__Paragraph> __StructureIterator::getParagraph(int* offset) {
    bool current = !atEnd() && hasCurrentParagraph();
    if (offset != nullptr) *offset = current ? offset_ : 0;
    return current ? paragraphs_[paragraph_] : nullptr;
}

std::shared_ptr<IStructure> __StructureIterator::peekNextStructure() const {
    if (onlyText_ || atEnd()) return nullptr;
    return structures_[structure_];
}

int __StructureIterator::getStructureIteratorData(std::shared_ptr<IStructureIteratorData>& out,
                                                  SymbolID storyName) const {
    if (storyName == 0) {
        if (!owner_) return result::kNoStoryLine;
        storyName = owner_->getStoryName();
    }
    bool end = atEnd();
    std::shared_ptr<__Paragraph> paragraph;
    std::shared_ptr<IStructure> structure;
    unsigned structureIndex = 0, paragraphIndex = 0;
    // No element stands at the end, so the first one is recorded to identify the list, with both
    // indices left at 0 and the end flag set. Restoring checks the index against the list and then
    // lets the flag move it to the end.
    if (end) {
        if (onlyText_ && !paragraphs_.empty()) {
            paragraph = paragraphs_.front();
        } else if (!structures_.empty()) {
            structure = structures_.front();
        } else {
            return result::kNotIdentified;
        }
    } else {
        if (onlyText_) {
            paragraph = paragraphs_[paragraph_];
        } else {
            structure = structures_[structure_];
        }
        paragraphIndex = static_cast<unsigned>(paragraph_);
        structureIndex = structures_.empty() ? 0 : static_cast<unsigned>(structure_);
    }
    bool fromProperty = false;
    ElementID id = 0;
    if (paragraph) {
        id = recordedId(paragraph->getProperties().get(), paragraph->getElementId(), fromProperty);
    } else if (structure) {
        id = recordedId(structure->getRawPropertyList(), structure->getElementID(), fromProperty);
    } else {
        return result::kNotIdentified;
    }
    out = std::make_shared<StructureIteratorDataImpl>(
        storyName, id, offset_, onlyText_, structureIndex, paragraphIndex, end, fromProperty);
    return 0;
}

std::shared_ptr<__StructureIterator> __StructureIterator::duplicate() const {
    // The lists are copied but their elements stay shared, so the copy moves on its own over the
    // same structures and paragraphs.
    return std::make_shared<PlainStructureIterator>(*this);
}

int __StructureIterator::getInstance(std::shared_ptr<__StructureIterator>& out) {
    out = std::make_shared<PlainStructureIterator>();
    return 0;
}

int __StructureIterator::getInstance(std::shared_ptr<IStoryLine> owner,
                                     StructureList const& structures,
                                     std::shared_ptr<__StructureIterator>& out) {
    auto iterator = std::make_shared<PlainStructureIterator>();
    iterator->owner_ = std::move(owner);
    iterator->structures_ = structures;
    // Must follow the assignment of structures_, because it loads the first structure's paragraphs
    // from that list.
    iterator->enterStructure(0);
    out = std::move(iterator);
    return 0;
}

int __StructureIterator::getInstance(std::shared_ptr<IStoryLine> owner,
                                     ParagraphList const& paragraphs,
                                     std::shared_ptr<__StructureIterator>& out) {
    auto iterator = std::make_shared<PlainStructureIterator>();
    iterator->owner_ = std::move(owner);
    iterator->paragraphs_ = paragraphs;
    iterator->onlyText_ = true;
    out = std::move(iterator);
    return 0;
}

int __StructureIterator::getInstance(std::shared_ptr<IStoryLine> owner, StructureList const&,
                                     ParagraphList const& paragraphs,
                                     std::shared_ptr<__StructureIterator>& out) {
    return getInstance(std::move(owner), paragraphs, out);
}

int __StructureIterator::getInstance(std::shared_ptr<__StructureIterator> const& iterator,
                                     std::shared_ptr<ConditionContext> const& context,
                                     std::shared_ptr<__StructureIterator>& out) {
    if (!iterator || !context) return result::kMissingArgument;
    out = std::make_shared<FilteredStructureIterator>(*iterator, context);
    return 0;
}

int __StructureIterator::getInstance(std::shared_ptr<IStructureIteratorData> data,
                                     std::shared_ptr<IDigitalBook> book,
                                     std::shared_ptr<__StructureIterator>& out) {
    auto iterator = std::make_shared<PlainStructureIterator>();
    // Set before any check, so the caller holds an iterator even when the restoring fails; it may
    // then be only partly filled.
    out = iterator;
    if (!data || !book) return result::kUnusableInput;
    std::shared_ptr<IBookContent> content;
    if (book->getBookContent(content) != 0 || !content) return result::kUnusableInput;
    std::shared_ptr<IStoryLine> story;
    if (content->getStoryLine(story, data->getStoryName()) != 0 || !story)
        return result::kUnusableInput;
    iterator->owner_ = story;
    ElementID id = data->getElementId();
    iterator->onlyText_ = data->hasOnlyTextContent();
    auto root = story->getStructure();
    if (iterator->onlyText_ && root && root->getElementID() == id) {
        // The paragraphs of a story line's own text belong to its structure, which is no
        // child of any structure: the walk is over those paragraphs alone.
        iterator->paragraphs_ = root->getParagraphs();
        std::size_t paragraph = data->getParagraphIndex();
        if (paragraph >= iterator->paragraphs_.size()) return result::kUnusableInput;
        // The recorded index has to be valid even for a place at the end, and only then does the
        // flag replace it with the list size.
        iterator->paragraph_ = data->isAtEnd() ? iterator->paragraphs_.size() : paragraph;
        iterator->offset_ = data->getCharacterOffset();
        return 0;
    }
    // The walk runs over siblings, so the parent is looked up to get the whole list the element
    // belongs to.
    IStructure* parent = findParentOf(root.get(), id);
    if (parent == nullptr) return result::kUnusableInput;
    iterator->structures_ = parent->getChildList();
    auto& structures = iterator->structures_;
    std::size_t index = 0;
    // In paragraph mode the structure is found by its id, which the parent is known to hold. In
    // structure mode the id only selects the list and the recorded index gives the place in it.
    if (iterator->onlyText_) {
        while (index < structures.size() && structures[index]->getElementID() != id) ++index;
    } else {
        index = data->getStructureIndex();
        if (index >= structures.size()) return result::kUnusableInput;
    }
    iterator->structure_ = index;
    iterator->paragraphs_ = structures[index]->getParagraphs();
    std::size_t paragraph = data->getParagraphIndex();
    // Index 0 is accepted for a structure without paragraphs, such as an image. Otherwise the
    // index must be below the size: with 3 paragraphs 2 passes and 3 is refused.
    if (paragraph >= iterator->paragraphs_.size() &&
        (!iterator->paragraphs_.empty() || paragraph != 0)) {
        return result::kUnusableInput;
    }
    iterator->paragraph_ = paragraph;
    if (data->isAtEnd()) {
        // Both indices go to the end because atEnd looks at the structure index in one mode and at
        // the paragraph index in the other.
        iterator->structure_ = structures.size();
        iterator->paragraph_ = iterator->paragraphs_.size();
    }
    iterator->offset_ = data->getCharacterOffset();
    return 0;
}

}  // namespace qzsdk
