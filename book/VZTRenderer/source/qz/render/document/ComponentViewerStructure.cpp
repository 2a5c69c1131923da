// Cutting a component's structure out of its section: the path from the story's top-level
// structure down to the component, trimmed to what the component needs, copied so that the
// viewer's changes stay its own, in horizontal writing and without the page's spacing.
#include <vector>

#include "model/ParagraphElement.h"
#include "model/StoryLine.h"
#include "model/IBookPositionInfo.h"
#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/document/LayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qzsdk/IDigitalBook.h"
#include "qz/render/document/ComponentViewer.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Turns an element ID or a book position into a structure that can be laid out alone. The document
// entry resolves the position to a section and builds a temporary one for it, then hands over to
// the section entry, which searches the story's top-level structures depth first. As the recursion
// unwinds, each ancestor is either dropped or kept as a trimmed copy around the result below it.
// Only after that is the result duplicated and restyled. The helpers work on their arguments
// alone, and a failed lookup yields null.
constexpr qzsdk::SymbolID kCutBody = qzsdk::qzSymbol("body");
constexpr qzsdk::SymbolID kCutTableRow = qzsdk::qzSymbol("table_row");
constexpr qzsdk::SymbolID kCutList = qzsdk::qzSymbol("list");
constexpr qzsdk::SymbolID kCutListItem = qzsdk::qzSymbol("listitem");
constexpr qzsdk::SymbolID kCutTable = qzsdk::qzSymbol("table");
constexpr qzsdk::SymbolID kCutBidi = qzsdk::qzSymbol("bidi_direction");
constexpr qzsdk::SymbolID kCutListStart = qzsdk::qzSymbol("list_start_offset");
constexpr qzsdk::SymbolID kCutWritingMode = qzsdk::qzSymbol("writing_mode");
constexpr qzsdk::SymbolID kCutHorizontal = qzsdk::qzSymbol("horizontal_tb");
constexpr int kEmbeddedStructureKind = 2;

}  // namespace

// Looks one level deep: it compares the IDs of structures held directly by this structure's
// content elements and does not search inside them. The structure returned is the holder's own,
// not a copy.
ComponentRender::StructurePtr ComponentRender::findEmbeddedById(const StructurePtr& structure,
                                                                qzsdk::ElementID elementId) {
    if (!structure) return nullptr;
    for (const auto& element : structure->getContentElements()) {
        if (!element || element->myType() != kEmbeddedStructureKind) continue;
        const auto* holder = dynamic_cast<const qzsdk::EmbeddedElement*>(element.get());
        const StructurePtr embedded = holder ? holder->getStructure() : nullptr;
        if (embedded && embedded->getElementID() == elementId) return embedded;
    }
    return nullptr;
}

// Tests the structure itself, then its children in order, and its embedded content only when no
// child holds the ID. A direct hit returns the structure as it is, without copying, so callers
// must duplicate before changing it.
ComponentRender::StructurePtr ComponentRender::findComponentPath(const StructurePtr& structure,
                                                                 qzsdk::ElementID elementId) {
    if (!structure) return nullptr;
    if (structure->getElementID() == elementId) return structure;
    for (const StructurePtr& child : structure->getChildList()) {
        if (!child) continue;
        if (StructurePtr hit = findComponentPath(child, elementId)) {
            return wrapInParent(structure, elementId, hit);
        }
    }
    if (StructurePtr hit = findEmbeddedById(structure, elementId)) {
        return wrapInParent(structure, elementId, hit);
    }
    return nullptr;
}

// Position counts the children as they stood before any removal, while index moves only past a
// kept child, because a removal shifts the next one into the same slot. For the third item of a
// list, two removals leave index at 0 with position at 3, so the list start becomes 3 and the item
// keeps its number.
void ComponentRender::keepOnlyChild(const StructurePtr& copy, qzsdk::ElementID elementId) {
    if (!copy) return;
    const bool isList = copy->getType() == kCutList;
    auto& children = copy->getChildList();
    unsigned index = 0;
    int position = 0;
    while (index < children.size()) {
        ++position;
        if (children[index] && children[index]->getElementID() == elementId) {
            if (isList) {
                copy->getRawPropertyList()->setProperty(
                    kCutListStart, qzsdk::PropertyValue::fromInt(position, qzsdk::PropertyValue::px));
            }
            ++index;
        } else {
            copy->removeChild(index);
        }
    }
}

ComponentRender::StructurePtr ComponentRender::wrapInParent(const StructurePtr& parent,
                                                            qzsdk::ElementID elementId,
                                                            const StructurePtr& child) {
    // The test uses the type of the result so far, so a wrapper survives only directly above a
    // matching type. A table row gets its body, and that body then gets its table. A paragraph
    // inside a list item comes back bare from the item, so the list above sees no list item and is
    // dropped too.
    const qzsdk::SymbolID parentType = parent->getType();
    const qzsdk::SymbolID childType = child->getType();
    if ((parentType == kCutBody && childType == kCutTableRow) ||
        (parentType == kCutList && childType == kCutListItem)) {
        StructurePtr copy = parent->duplicate();
        // The copy keeps the path's child in place of the book's own.
        for (auto& c : copy->getChildList()) {
            if (c && c->getElementID() == child->getElementID()) c = child;
        }
        // The child's own ID is passed because the child may be only a step towards the element
        // sought. The swap above must come first, as the trimming finds the child by that same ID.
        keepOnlyChild(copy, child->getElementID());
        return copy;
    }
    if (parentType == kCutTable && childType == kCutBody) {
        StructurePtr copy = parent->duplicate();
        // The children are held in a separate vector because the copy's list is emptied before
        // being refilled. Children that are not bodies go back unchanged and in their old order,
        // around the trimmed body.
        std::vector<StructurePtr> children = copy->getChildList();
        copy->removeAllChildren();
        for (const StructurePtr& c : children) {
            copy->appendChild(c && c->getType() == kCutBody ? child : c);
        }
        return copy;
    }
    (void)elementId;
    // An ancestor that is dropped would take its text direction with it, so the direction moves to
    // a duplicate of the child. A child with its own direction keeps it, which lets the nearest
    // ancestor that sets one win over those further up.
    const qzsdk::PropertyValue bidi = parent->getRawPropertyList()->getProperty(kCutBidi);
    if (!bidi.isUnset() && !child->getRawPropertyList()->hasProperty(kCutBidi, false)) {
        StructurePtr copy = child->duplicate();
        copy->getRawPropertyList()->setProperty(kCutBidi, bidi);
        return copy;
    }
    return child;
}

void ComponentRender::setHorizontalWritingMode(const StructurePtr& structure) {
    if (!structure) return;
    structure->getRawPropertyList()->setProperty(
        kCutWritingMode, qzsdk::PropertyValue::fromSymbol(kCutHorizontal));
    for (const StructurePtr& child : structure->getChildList()) setHorizontalWritingMode(child);
}

// An unset or non-numeric value counts as 0 and is left alone, so a text indent of -20 is removed
// while 0 or 20 stays.
void ComponentRender::removeIfNegative(qzsdk::__PropertyList& list, qzsdk::PropertyName property) {
    const qzsdk::PropertyValue value = list.getProperty(property);
    const float number = value.isNumber() ? value.asFloat() : 0.0f;
    if (number < 0.0f) list.unsetProperty(property, false);
}

// Margins and the font family go whatever their value; paddings and the text indent go only when
// negative. Only the given list is changed, so structures deeper down keep their spacing.
void ComponentRender::stripPageSpacing(qzsdk::__PropertyList& list) {
    for (const qzsdk::SymbolID name :
         {qzsdk::qzSymbol("font_family"), qzsdk::qzSymbol("margin"), qzsdk::qzSymbol("margin_top"),
          qzsdk::qzSymbol("margin_bottom"), qzsdk::qzSymbol("margin_left"),
          qzsdk::qzSymbol("margin_right")}) {
        list.unsetProperty(name, false);
    }
    for (const qzsdk::SymbolID name :
         {qzsdk::qzSymbol("padding"), qzsdk::qzSymbol("padding_top"),
          qzsdk::qzSymbol("padding_bottom"), qzsdk::qzSymbol("padding_left"),
          qzsdk::qzSymbol("padding_right"), qzsdk::qzSymbol("text_indent")}) {
        removeIfNegative(list, name);
    }
}

ComponentRender::StructurePtr ComponentRender::extractComponentStructure(
    const std::shared_ptr<RenderDocSection>& section, qzsdk::ElementID elementId) {
    if (!section || !section->getBook()) return nullptr;
    // The top-level structures of the section's story, in order; the first that holds the
    // component gives the path down to it.
    auto layoutState = LayoutState::create(section, section->getBook());
    const qzsdk::SymbolID story = layoutState->getStoryName();
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IStoryLine> storyLine;
    // These calls return 0 on success. The checks run in order, so content is tested before it is
    // used to fetch the story line.
    if (story == 0 || section->getBook()->getBookContent(content) != 0 || !content ||
        content->getStoryLine(storyLine, story) != 0 || !storyLine) {
        return nullptr;
    }
    std::vector<StructurePtr> topLevel;
    storyLine->getChildren(topLevel);
    // A story held as one structure lists its top-level structures as that one's children.
    if (topLevel.empty() && storyLine->getStructure()) {
        topLevel = storyLine->getStructure()->getChildList();
    }
    StructurePtr path;
    for (const StructurePtr& structure : topLevel) {
        path = findComponentPath(structure, elementId);
        if (path) break;
    }
    if (!path) return nullptr;
    StructurePtr output = path->duplicate();
    setHorizontalWritingMode(output);
    // The output gets its own property list first, so the removals that follow do not reach the
    // list it replaces.
    output->getPropertyList() = output->getPropertyList()->duplicate();
    stripPageSpacing(*output->getRawPropertyList());
    return output;
}

ComponentRender::StructurePtr ComponentRender::extractComponentFromDocument(
    IDocument* document, const LayoutSettings& settings, const qzsdk::Position& element) {
    std::shared_ptr<qzsdk::IDigitalBook> book =
        document != nullptr ? document->getSharedDigitalBook() : nullptr;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    qzsdk::SymbolID sectionId = 0;
    // A null document leaves the book null and ends here, before anything is dereferenced. A
    // section ID of 0 counts as not found even when the call succeeds.
    if (!book || book->getBookPositionInfo(info) != 0 || !info ||
        info->getSectionForPosition(element, sectionId) != 0 || sectionId == 0) {
        return nullptr;
    }
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IDocSection> docSection;
    if (book->getBookContent(content) != 0 || !content ||
        content->getDocSection(docSection, sectionId) != 0 || !docSection) {
        return nullptr;
    }
    // The section as laid out under the given settings, outside any renderer.
    auto layout = std::make_shared<LayoutSettings>(settings);
    // The base properties come from the copied settings, which the temporary section also holds,
    // so the caller's settings object is not shared with it.
    auto base = std::make_shared<RenderPropertyList>(nullptr, layout->createBaseProperties(*book));
    base->setDpi(layout->dpi);
    auto section = std::make_shared<RenderDocSection>(nullptr, book, layout, base, docSection);
    return extractComponentStructure(section, element.getElementID());
}

}  // namespace qz
