// The boundary handlers (base, paragraph, non-breakable structure, table row) and the walk
// down a section's structure tree that finds a good place to begin a page before a position.
#include "qz/render/document/LayoutBoundaryHandler.h"

#include <atomic>

#include "model/EventsData.h"
#include "model/IBookPositionInfo.h"
#include "model/StoryLine.h"
#include "model/Structure.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Walks down the structure tree from a given start, at each level picking the child that holds the
// target position and asking a handler made for that child where a page may begin. A handler
// either gives a position, reports an error or sends the walk one level deeper. If the target is
// the child's own element, the answer is final and the walk goes no further. Positions are
// compared through the book's position index, and paragraph text is also held to a limit that the
// whole process shares.
constexpr qzsdk::SymbolID kBoundaryTableRow = qzsdk::qzSymbol("table_row");
constexpr qzsdk::SymbolID kBoundaryImage = qzsdk::qzSymbol("image");
constexpr qzsdk::SymbolID kBoundaryHeader = qzsdk::qzSymbol("header");
constexpr qzsdk::SymbolID kBoundaryFooter = qzsdk::qzSymbol("footer");
constexpr qzsdk::SymbolID kBoundaryFloat = qzsdk::qzSymbol("float");
constexpr qzsdk::SymbolID kBoundaryColumnSpan = qzsdk::qzSymbol("table_column_span");
constexpr qzsdk::SymbolID kBoundaryStoryName = qzsdk::qzSymbol("story_name");
// Nesting deeper than this is not followed.
constexpr int kBoundaryMaxDepth = 1000;

// Shared by the whole process and atomic, so it can be changed while another thread looks for a
// position. It is read anew at each check, and a change applies from the next one.
std::atomic<uint32_t> gBacktrackLimit{5000};

qzsdk::Position startOf(qzsdk::IStructure& structure) {
    return qzsdk::Position(structure.getElementID(), qzsdk::ElementOffset::scalar(0));
}

// A structure without a property list answers a default value, the same kind of answer as for a
// property that is not there, so callers need no null check.
qzsdk::PropertyValue structureProperty(qzsdk::IStructure& structure, qzsdk::SymbolID name) {
    const auto& list = structure.getPropertyList();
    return list ? list->getProperty(name) : qzsdk::PropertyValue();
}

// Counts the columns that a row's own cells cover. Cells with spans of 2, none and 0 give 2 + 1 +
// 1 = 4, since a span that is absent or not positive counts as one. A cell reaching down from an
// earlier row is not among the children and adds nothing.
uint32_t columnCountOf(qzsdk::IStructure& row) {
    uint32_t count = 0;
    for (const auto& cell : row.getChildList()) {
        if (!cell) continue;
        const qzsdk::PropertyValue span = structureProperty(*cell, kBoundaryColumnSpan);
        count += span.isNumber() && span.asInt() > 0 ? static_cast<uint32_t>(span.asInt()) : 1;
    }
    return count;
}

unsigned pidOf(qzsdk::IBookPositionInfo& positions, const qzsdk::Position& p, int line) {
    unsigned pid = 0;
    throwIfError(positions.getPIDForPosition(p, pid), "findGoodPositionBefore", line);
    return pid;
}

}  // namespace

uint32_t getParagraphBacktrackLimit() {
    return gBacktrackLimit.load();
}

void setParagraphBacktrackLimit(uint32_t limit) {
    gBacktrackLimit.store(limit);
}

// Goes back to the start of the element and drops the target's offset within it.
int LayoutBoundaryHandler::findPositionAt(const StructurePtr& structure, const qzsdk::Position&,
                                          qzsdk::Position& out) {
    if (!structure) return kError;
    out = startOf(*structure);
    return kFound;
}

// Leaves out untouched and lets the walk go on into the structure's children.
int LayoutBoundaryHandler::findPositionWithin(const StructurePtr&, const qzsdk::Position&,
                                              qzsdk::Position&) {
    return kLookDeeper;
}

// Whatever lies inside goes back to the start of the element, so that no page begins in its
// middle.
int NonBreakableStructureBoundaryHandler::findPositionWithin(const StructurePtr& structure,
                                                             const qzsdk::Position& target,
                                                             qzsdk::Position& out) {
    return findPositionAt(structure, target, out);
}

// Finds the paragraph holding the target's offset by adding up lengths. With paragraphs of 100,
// 200 and 50 characters, offset 150 gives 100, the start of the second; offset 100 gives 100 as
// well, as a paragraph's end belongs to the next one. A null paragraph counts as empty.
int ParagraphLayoutBoundaryHandler::findPositionAt(const StructurePtr& structure,
                                                   const qzsdk::Position& target,
                                                   qzsdk::Position& out) {
    if (!structure) return kError;
    const qzsdk::ParagraphList paragraphs = structure->getParagraphs();
    if (paragraphs.empty()) return kError;
    const uint64_t d = target.getElementOffset().value();
    uint64_t sum = 0;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const uint64_t length = paragraphs[i] ? paragraphs[i]->charLength() : 0;
        // The last paragraph takes an offset beyond the text.
        if (d < sum + length || i + 1 == paragraphs.size()) break;
        // Reached just when d is at or past the end of this paragraph, so sum stays at or below d
        // and the subtraction after the loop cannot wrap.
        sum += length;
    }
    // A move back of exactly the limit is still accepted. With the starting limit of 5000, offset
    // 6000 in a single paragraph is an error, and out is not written.
    if (d - sum > getParagraphBacktrackLimit()) return kError;
    out = qzsdk::Position(structure->getElementID(),
                          qzsdk::ElementOffset::scalar(static_cast<uint32_t>(sum)));
    return kFound;
}

// Here the target is an element embedded in the text, found by comparing its ID with the targets
// of the paragraphs' events. The answer is the start of the paragraph that carries it. An element
// nested deeper inside an embedded one does not match and ends in an error.
int ParagraphLayoutBoundaryHandler::findPositionWithin(const StructurePtr& structure,
                                                       const qzsdk::Position& target,
                                                       qzsdk::Position& out) {
    if (!structure) return kError;
    const qzsdk::ParagraphList paragraphs = structure->getParagraphs();
    if (paragraphs.empty()) return kError;
    // Written before the search, so out may have changed even when the answer is kError; callers
    // must go by the code.
    out = startOf(*structure);
    for (const auto& paragraph : paragraphs) {
        if (!paragraph) continue;
        for (const qzsdk::EventsData& event : paragraph->getEvents()) {
            const auto& embedded = event.getTarget();
            if (embedded && embedded->getElementID() == target.getElementID()) {
                out = qzsdk::Position(structure->getElementID(),
                                      qzsdk::ElementOffset::scalar(paragraph->getStart()));
                return kFound;
            }
        }
    }
    return kError;
}

TableRowLayoutBoundaryHandler::TableRowLayoutBoundaryHandler(StructurePtr table)
    : table_(std::move(table)) {
    // The first row sets the column count for the table. It is read through table_, as the
    // argument has been moved from. Without a table or a first row the count stays 0, which
    // findPositionAt answers with an error.
    if (table_ && !table_->getChildList().empty() && table_->getChildList().front())
        columnCount_ = columnCountOf(*table_->getChildList().front());
}

// Gives the last row, up to and including the target's, that has as many columns as the first.
// With counts of 3, 3, 2 and 1 and the target in the fourth row, the page begins at the second. A
// shorter row may depend on cells that began above it.
int TableRowLayoutBoundaryHandler::findPositionAt(const StructurePtr& structure,
                                                  const qzsdk::Position&, qzsdk::Position& out) {
    if (!structure || structure->getType() != kBoundaryTableRow || !table_ || columnCount_ == 0)
        return kError;
    StructurePtr kept;
    for (const auto& row : table_->getChildList()) {
        if (!row) continue;
        // Must come before the test that ends the loop, so that the target's own row can be chosen
        // when it is full.
        if (columnCountOf(*row) == columnCount_) kept = row;
        if (row->getElementID() == structure->getElementID()) break;
    }
    if (!kept) return kError;
    out = startOf(*kept);
    return kFound;
}

int TableRowLayoutBoundaryHandler::findPositionWithin(const StructurePtr& structure,
                                                      const qzsdk::Position& target,
                                                      qzsdk::Position& out) {
    return findPositionAt(structure, target, out);
}

// The order of the tests decides. A row is recognised before its text is looked at, and a
// structure with paragraphs gets the paragraph handler even if it floats. The parent matters for
// rows, where it serves as the table. A null structure gets the base handler.
std::unique_ptr<LayoutBoundaryHandler> createBoundaryHandler(
    const std::shared_ptr<qzsdk::IStructure>& structure,
    const std::shared_ptr<qzsdk::IStructure>& parent) {
    if (!structure) return std::make_unique<LayoutBoundaryHandler>();
    const qzsdk::SymbolID type = structure->getType();
    if (type == kBoundaryTableRow) return std::make_unique<TableRowLayoutBoundaryHandler>(parent);
    if (!structure->getParagraphs().empty())
        return std::make_unique<ParagraphLayoutBoundaryHandler>();
    if (type == kBoundaryImage || type == kBoundaryHeader || type == kBoundaryFooter)
        return std::make_unique<NonBreakableStructureBoundaryHandler>();
    const qzsdk::PropertyValue floating = structureProperty(*structure, kBoundaryFloat);
    if (!floating.isUnset() && floating.getPayload() != 0)
        return std::make_unique<NonBreakableStructureBoundaryHandler>();
    return std::make_unique<LayoutBoundaryHandler>();
}

bool findGoodPositionBefore(qzsdk::IBookContent& book, qzsdk::IBookPositionInfo& positions,
                            const std::shared_ptr<qzsdk::IStructure>& start,
                            const qzsdk::Position& target, qzsdk::Position& out) {
    std::shared_ptr<qzsdk::IStructure> structure = start;
    for (int depth = 0; structure && depth < kBoundaryMaxDepth; ++depth) {
        std::vector<std::shared_ptr<qzsdk::IStructure>> children = structure->getChildList();
        // A structure that names a story has its content there, so the walk moves over to the
        // story line. Failing to get the line ends the search.
        const qzsdk::PropertyValue story = structureProperty(*structure, kBoundaryStoryName);
        if (!story.isUnset()) {
            std::shared_ptr<qzsdk::IStoryLine> line;
            if (book.getStoryLine(line, story.getPayload()) != 0 || !line) return false;
            // The story's root structure, or its list of structures when the root holds none.
            structure = line->getStructure();
            // With no root structure the present children are kept, and the story's own list is
            // fetched if there are none. The structure is then null for the rest of this pass and
            // is handed to the handler as a null parent.
            children = structure ? structure->getChildList() : children;
            if (children.empty()) line->getChildren(children);
        }
        std::shared_ptr<qzsdk::IStructure> holder;
        for (size_t i = 0; i < children.size(); ++i) {
            const auto& child = children[i];
            if (!child) continue;
            // For the last child, or one followed by a null entry, next is the child itself, which
            // marks a range with no upper end.
            const auto& next = i + 1 < children.size() && children[i + 1] ? children[i + 1] : child;
            // Tested before the position ranges, because a target that is this element needs
            // findPositionAt. An error from it ends the search without going deeper.
            if (child->getElementID() == target.getElementID()) {
                return createBoundaryHandler(child, structure)
                           ->findPositionAt(child, target, out) == LayoutBoundaryHandler::kFound;
            }
            const unsigned childStart = pidOf(positions, startOf(*child), 100);
            const unsigned nextStart = pidOf(positions, startOf(*next), 101);
            const unsigned at = pidOf(positions, target, 102);
            // Ranges include their start but not their end: with children at 100 and 250, a target
            // at 180 falls in the first and one at 250 in the second. A child that starts at the
            // same place as the next is passed over.
            if (at >= childStart && (at < nextStart || next == child)) {
                holder = child;
                break;
            }
        }
        // Happens when there are no children or the target lies before the first of them.
        if (!holder) return false;
        const int code =
            createBoundaryHandler(holder, structure)->findPositionWithin(holder, target, out);
        if (code == LayoutBoundaryHandler::kFound) return true;
        if (code == LayoutBoundaryHandler::kError) {
            logError("LayoutBoundaryHandler couldn't find a good starting position due to errors");
            return false;
        }
        // Reached on kLookDeeper; the holder becomes the parent for the next level. The depth
        // limit keeps a tree that loops back on itself from running for ever.
        structure = holder;
    }
    return false;
}

}  // namespace qz
