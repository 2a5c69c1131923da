// Text lines: their runs, characters and nested elements, moving them, their container
// operations and positions, and their placement in a line slot.
#include "qz/render/text/TextLine.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include "qz/base/RenderLog.h"
#include "qz/fonts/Font.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/resources/ImageManager.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/InlineStyleNode.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/RunSymbols.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutUtils.h"
#include "qz/render/text/TextLineSupport.h"
#include "qz/render/text/TextSymbols.h"

namespace qz {

// The document renderer of the page the container is on, else the one its parents reach.
const DocumentRender* textLineRenderer(const Container& container) {
    // Represents one laid-out line of a paragraph as a container: it holds text runs over a shared
    // character array and the inline elements placed in it. Runs are appended first and then
    // finished, which ties them to the line; nested elements come after the runs, because their
    // link is looked up there. placeInSlot then turns a slot and the paragraph's spacing into
    // margins, padding and offsets. Character indexes belong to the paragraph, and positions add
    // the paragraph's start offset to them. On destruction, inline objects go back to the
    // paragraph's records.
    const Container* page = container.getPageRoot();
    return page != nullptr ? page->getDocumentRender() : container.getDocumentRender();
}

TextLine::TextLine(std::shared_ptr<const RenderPropertyList> style) : Container(std::move(style)) {}

TextLine::TextLine(std::shared_ptr<RenderParagraph> para,
                   std::shared_ptr<const RenderPropertyList> style, int32_t index, float base,
                   qzsdk::SymbolID align, int32_t mode)
    : Container(std::move(style)),
      paragraph(std::move(para)),
      baseline(base),
      alignment(align),
      baselineMode(mode),
      lineIndex(index) {
    // Starts cleared; placeInSlot sets it when the slot was narrowed.
    setStateFlag(kTextKindFlag, false);
    // The line takes the paragraph's element id, so positions made by positionOf name the
    // paragraph and charIndexOf accepts them.
    if (paragraph) setElementId(this, paragraph->elementId());
}

TextLine::~TextLine() {
    if (!paragraph) return;
    std::vector<InlineObjectRecord>& records = paragraph->inlineObjects;
    // A container its record still owns goes back to the paragraph's owner, never deleted here.
    for (InlineObjectRecord& record : records) {
        Container* held = record.container.get();
        if (held == nullptr || held->getParent() != this) continue;
        // The record already owns this container, so the handle returned by releaseChild must let
        // go of it, or it would be deleted twice.
        releaseChild(held).release();  // NOLINT: the record keeps owning it
        held->setParent(record.attachedTo);
    }
    // addToContentAt sets keepNestedElements, and such a line skips the hand-back below.
    if (keepNestedElements || !nestedElements) return;
    // Nested elements whose placeholder is in this line are handed back to their records.
    std::vector<Container*> handBack;
    // Collected first and released afterwards, because releasing a child while walking the child
    // list would disturb the walk. The map also holds ids of deeper descendants, but only direct
    // children are handed back.
    for (Container* child : getChildren()) {
        if (child != nullptr && nestedElements->count(child->getElementId()) != 0) {
            handBack.push_back(child);
        }
    }
    for (Container* child : handBack) {
        const int32_t charIndex = nestedElements->at(child->getElementId());
        auto record =
            std::find_if(records.begin(), records.end(), [&](const InlineObjectRecord& r) {
                // The key is the placeholder's character index. A record that already holds a
                // container is passed over, so its object is not replaced.
                return static_cast<int32_t>(r.key) == charIndex && !r.container;
            });
        if (record == records.end()) continue;  // nobody takes it back: the line deletes it
        // Here ownership really moves: the record had no container and takes over the one the line
        // gives up.
        record->container = releaseChild(child);
        child->setParent(record->attachedTo);
        // The offset was relative to this line and means nothing once the element has left it.
        child->setPositionOffset(0, 0);
    }
}

// Runs and characters ---------------------------------------------------------------------

void TextLine::appendRun(const TextRun& run) {
    runs.emplace_back(run, nullptr);
    runs.back().updateGlyphRange();
}

void TextLine::finishRuns() {
    for (TextRun& run : runs) {
        // Run this after the last appendRun: a run appended later does not get its pointer to the
        // line here.
        run.line = this;
        run.updateGlyphRange();
    }
}

// Both ends of a run are inclusive. The pointer leads into the runs vector, so appending a run may
// invalidate it.
const TextRun* TextLine::findRun(int32_t charIndex) const {
    for (const TextRun& run : runs) {
        if (charIndex >= run.firstChar && charIndex <= run.lastChar) return &run;
    }
    return nullptr;
}

bool TextLine::hasNonObjectCharacter() const {
    if (!characters) return false;
    for (uint32_t c = firstChar; c <= lastChar && c < characters->size(); ++c) {
        if ((*characters)[c].codePoint != TextRun::kObjectReplacement) return true;
    }
    return false;
}

bool TextLine::allCharactersDetached() const {
    // A line without characters counts as fully detached, so isStorylineContent answers false for
    // it.
    if (firstChar > lastChar) return true;
    for (uint32_t c = firstChar; c <= lastChar; ++c) {
        if (!characters || !characters->at(c).has(kDetachedObject)) return false;
    }
    return true;
}

namespace {

// Gives every run of every text line inside the container the link target.
void propagateLink(Container* container, const qzsdk::PropertyValue& link) {
    if (container == nullptr) return;
    if (auto* line = dynamic_cast<TextLine*>(container)) {
        for (TextRun& run : line->getRuns()) {
            if (!run.style) continue;
            // The style may be shared with other runs, so the link is set on a private copy that
            // then replaces it.
            auto own = run.style->clone(true);
            own->setProperty(textsym::kLinkTo, link, true);
            run.style = std::move(own);
        }
    }
    // The recursion reaches lines at any depth, such as those inside a nested block.
    for (Container* child : container->getChildren()) propagateLink(child, link);
}

}  // namespace

void TextLine::addNestedElement(Container* element, int32_t charIndex,
                                std::shared_ptr<const RenderPropertyList> /*style*/) {
    if (element == nullptr) return;
    if (!nestedElements) nestedElements = std::make_unique<std::map<uint32_t, int32_t>>();
    // Walks the element and all its descendants with an explicit stack and maps each id to the
    // same character, so a lookup for something deep inside still finds the placeholder in this
    // line.
    std::vector<Container*> pending{element};
    while (!pending.empty()) {
        Container* c = pending.back();
        pending.pop_back();
        (*nestedElements)[c->getElementId()] = charIndex;
        for (Container* child : c->getChildren()) pending.push_back(child);
    }
    element->setParent(this);
    addChild(element);
    // The placeholder's run must already be in the line; otherwise no link is found and the
    // element stays unlinked.
    if (const TextRun* run = findRun(charIndex); run != nullptr && run->style) {
        const qzsdk::PropertyValue link = run->style->getProperty(textsym::kLinkTo);
        if (!link.isUnset() && !(link == qzsdk::PropertyValue::InvalidSymbol)) {
            propagateLink(element, link);
        }
    }
}

std::pair<int32_t, bool> TextLine::findNestedElementPosition(uint32_t elementId) const {
    if (!nestedElements) return {0, false};
    const auto it = nestedElements->find(elementId);
    // The flag tells a missing element from one at character 0, since both give index 0.
    if (it == nestedElements->end()) return {0, false};
    return {it->second, true};
}

namespace {

void setAbsolute(BoxEdges& edges, int side, float value) {
    edges.setSide(side, value, BoxEdges::kSet | BoxEdges::kPixels);
}

}  // namespace

void TextLine::moveBy(float dx, float dy, int16_t column) {
    BoxEdges& offsets = mutablePositionOffsets();
    setAbsolute(offsets, BoxEdges::kLeft, offsets.getNumber(BoxEdges::kLeft) + dx);
    const float top = offsets.getNumber(BoxEdges::kTop) + dy;
    setAbsolute(offsets, BoxEdges::kTop, top);
    // The bottom is derived again from the new top and the height, not shifted. Left 10, top 100
    // and height 20 moved by (5, 30) give left 15, top 130, bottom 150. The column is replaced,
    // not added to.
    setAbsolute(offsets, BoxEdges::kBottom, top + getHeight());
    columnIndex = column;
}

void TextLine::setBottom(float y) {
    BoxEdges& offsets = mutablePositionOffsets();
    setAbsolute(offsets, BoxEdges::kBottom, y);
    // The counterpart of moveBy, with the bottom fixed: y = 150 and height 20 put the top at 130.
    setAbsolute(offsets, BoxEdges::kTop, y - getHeight());
}

void TextLine::updateVisibleContentFlag(bool hasInk) {
    bool visible = hasInk;
    // A line without ink still counts as visible if its own style or that of any run draws a box
    // decoration. The search stops at the first one found.
    if (!visible && getPropertyList()) {
        visible = TextLayoutUtils::hasBoxDecoration(*getPropertyList());
    }
    for (const TextRun& run : runs) {
        if (visible) break;
        if (run.style) visible = TextLayoutUtils::hasBoxDecoration(*run.style);
    }
    visibleContent = visible ? 1 : 0;
}

// Container operations and positions ----------------------------------------------------------

void TextLine::removeAllChildren(bool deleteThem) {
    // The map holds ids of the children that are about to leave, so it goes with them.
    nestedElements.reset();
    Container::removeAllChildren(deleteThem);
}

qzsdk::Position TextLine::positionOf(int32_t charIndex) const {
    // With a paragraph start offset of 100, character 7 has offset 107; charIndexOf reverses this.
    return qzsdk::Position(
        getElementId(),
        qzsdk::ElementOffset::scalar(static_cast<uint32_t>(charIndex) + paragraphStartOffset));
}

int32_t TextLine::charIndexOf(const qzsdk::Position& position) const {
    if (position.getElementID() != getElementId()) return -1;
    // Only characters of this line are tried, so a position in another line of the same paragraph
    // gives -1 although the element id matches.
    for (uint32_t c = firstChar; c <= lastChar; ++c) {
        if (position.getElementOffset() == qzsdk::ElementOffset::scalar(c + paragraphStartOffset)) {
            return static_cast<int32_t>(c);
        }
    }
    return -1;
}

// For characters 5 to 9 and a start offset of 100, the pair holds offsets 105 and 5.
std::pair<qzsdk::Position, qzsdk::Position> TextLine::getPositionRange() const {
    // The start and the length of the line.
    return {
        positionOf(static_cast<int32_t>(firstChar)),
        qzsdk::Position(getElementId(), qzsdk::ElementOffset::scalar(lastChar - firstChar + 1))};
}

bool TextLine::isStorylineContent() const {
    return !allCharactersDetached() && Container::isStorylineContent();
}

qzsdk::Position TextLine::getStartPosition() const {
    // Leading detached objects are skipped. If nothing else is left, the line's first character is
    // used after all.
    for (uint32_t c = firstChar; c <= lastChar && characters && c < characters->size(); ++c) {
        if (!(*characters)[c].has(kDetachedObject)) return positionOf(static_cast<int32_t>(c));
    }
    return positionOf(static_cast<int32_t>(firstChar));
}

qzsdk::Position TextLine::getEndPosition() const {
    if (characters) {
        // The signed 64-bit counter lets the loop end when firstChar is 0; an unsigned one would
        // wrap around below zero.
        for (int64_t c = lastChar; c >= static_cast<int64_t>(firstChar); --c) {
            if (static_cast<size_t>(c) < characters->size() &&
                !(*characters)[static_cast<size_t>(c)].has(kDetachedObject)) {
                return positionOf(static_cast<int32_t>(c));
            }
        }
    }
    return positionOf(static_cast<int32_t>(lastChar));
}

bool TextLine::isSelectionEnabled() const {
    const auto& style = getPropertyList();
    if (!style) return true;
    const qzsdk::PropertyValue v = style->getProperty(qzsdk::qzSymbol("selection"));
    // Selection is on by default; once the property is set, anything but the symbol enabled turns
    // it off.
    if (v.isUnset()) return true;
    return v.isSymbol() && v.getPayload() == qzsdk::qzSymbol("enabled");
}

int64_t TextLine::estimateMemoryUsage() const {
    int64_t total = Container::estimateMemoryUsage() + static_cast<int64_t>(sizeof(TextLine));
    if (lastChar > firstChar) {
        total += static_cast<int64_t>(lastChar - firstChar) *
                 static_cast<int64_t>(sizeof(UnicodeEntry) + sizeof(GlyphEntry));
    }
    // Capacity rather than size, because reserved but unused slots take memory too.
    total += static_cast<int64_t>(runs.capacity() * sizeof(TextRun));
    for (const TextRun& run : runs) {
        if (run.style) total += run.style->estimateMemoryUse();
    }
    return total;
}

int TextLine::getDirectionAt(const qzsdk::Position& position) const {
    const int32_t c = charIndexOf(position);
    // A position outside the line gives -1 and skips the run search; then, as when no run covers
    // the character, the container decides.
    if (const TextRun* run = c >= 0 ? findRun(c) : nullptr) return run->isRightToLeft() ? 1 : 0;
    return Container::getDirectionAt(position);
}

const UnicodeEntry* TextLine::getCharacterEntryAt(int32_t charIndex) const {
    if (!characters || charIndex < 0 || static_cast<size_t>(charIndex) >= characters->size()) {
        return nullptr;
    }
    // The array belongs to the whole paragraph, so an index valid in it may still lie in another
    // line.
    if (static_cast<uint32_t>(charIndex) < firstChar ||
        static_cast<uint32_t>(charIndex) > lastChar) {
        return nullptr;
    }
    return &(*characters)[static_cast<size_t>(charIndex)];
}

bool TextLine::isPositionInRun(const qzsdk::Position& position, const TextRun& run) const {
    const int32_t c = charIndexOf(position);
    return c >= run.firstChar && c <= run.lastChar;
}

qzsdk::Position TextLine::getNearestPrintablePosition(const qzsdk::Position& position,
                                                      bool backwards) const {
    const int32_t start = charIndexOf(position);
    if (start < 0 || !characters) return qzsdk::Position();
    const int32_t step = backwards ? -1 : 1;
    const int32_t stop =
        backwards ? static_cast<int32_t>(firstChar) : static_cast<int32_t>(lastChar);
    // The search includes the starting character. charIndexOf only returns indexes within the
    // line, so stepping one at a time is sure to meet stop.
    for (int32_t c = start;; c += step) {
        // ICU counts a space as printable, so the search stops at one; controls are passed over.
        if (u_isprint(static_cast<UChar32>(characters->at(static_cast<size_t>(c)).codePoint))) {
            return positionOf(c);
        }
        if (c == stop) break;
    }
    return qzsdk::Position();
}

// Placement ------------------------------------------------------------------------------------

LayoutResult TextLine::layoutContent(const std::shared_ptr<LayoutContext>& /*context*/) {
    // Does no layout of its own; the line's geometry is set by placeInSlot.
    return LayoutResult();
}

void TextLine::placeInSlot(const text::LineSlot& slot, bool isFirstLine, bool isLastLine) {
    Rectangle band{slot.x, slot.y, slot.width, slot.height};
    // A slot may extend backwards. x = 100 with width -40 becomes x = 60 with width 40, so the
    // code below can rely on sizes that are not negative.
    if (band.width < 0) {
        band.x += band.width;
        band.width = -band.width;
    }
    if (band.height < 0) {
        band.y += band.height;
        band.height = -band.height;
    }
    setLayoutState(kLayoutNew);
    setAvailableDimensions(band.width, band.height);
    // The slot's size is only a fallback: a line with a width or a height already measured keeps
    // both.
    if (getWidth() == 0 && getHeight() == 0) setSizeFields(band.width, band.height);
    columnIndex = static_cast<int16_t>(slot.columnIndex & 0xFFFF);
    if (slot.isFootnote) isFootnote = 1;
    if (slot.narrowed) setStateFlag(kTextKindFlag, true);
    hyphenHistory = slot.hyphenHistory;

    const RenderParagraph* p = paragraph.get();
    BoxEdges& margin = getMutableMargin();
    // Paragraph spacing belongs to its outer lines only: space before on the first, space after on
    // the last, and 0 elsewhere.
    setAbsolute(margin, BoxEdges::kTop, isFirstLine && p ? p->spaceBefore : 0.0f);
    setAbsolute(margin, BoxEdges::kBottom, isLastLine && p ? p->spaceAfter : 0.0f);
    BoxEdges& offsets = mutablePositionOffsets();
    // Offsets describe the outer box, so the margins set just above widen it beyond the band in
    // both directions.
    setAbsolute(offsets, BoxEdges::kTop, band.y - margin.getNumber(BoxEdges::kTop));
    setAbsolute(offsets, BoxEdges::kBottom,
                band.y + band.height + margin.getNumber(BoxEdges::kBottom));

    const float indent = isFirstLine && p ? p->textIndent : 0.0f;
    // The first-line indent goes on the side where reading starts: right for a right-to-left
    // paragraph, otherwise left.
    const float leftShare = paragraphRightToLeft ? 0.0f : indent;
    const float rightShare = paragraphRightToLeft ? indent : 0.0f;
    const float marginLeft = p ? p->margins.getNumber(BoxEdges::kLeft) : 0.0f;
    const float marginRight = p ? p->margins.getNumber(BoxEdges::kRight) : 0.0f;
    BoxEdges& padding = getMutablePadding();
    // Margin and padding together make up the indent. With left indent 30, left margin 20 and
    // first-line indent 10, the padding is 20. For band.x = 100 the left offset below is 60, and
    // 60 + 20 + 20 puts the text back at 100.
    const float paddingLeft = (p ? p->leftIndent : 0.0f) - marginLeft + leftShare;
    const float paddingRight = (p ? p->rightIndent : 0.0f) - marginRight + rightShare;
    setAbsolute(padding, BoxEdges::kLeft, paddingLeft);
    setAbsolute(padding, BoxEdges::kRight, paddingRight);
    setAbsolute(margin, BoxEdges::kLeft, marginLeft);
    setAbsolute(margin, BoxEdges::kRight, marginRight);
    setAbsolute(offsets, BoxEdges::kLeft, band.x - paddingLeft - marginLeft);
    // Adds to the band size stored near the top of this method, so that call must come first.
    // Available size includes padding but not margins: a band of 400 with padding 20 and 0 gives
    // 420.
    setAvailableDimensions(getAvailableWidth() + paddingLeft + paddingRight,
                           getAvailableHeight() + padding.getNumber(BoxEdges::kTop) +
                               padding.getNumber(BoxEdges::kBottom));
}

void TextLine::addToContentAt(TextContent& content, size_t index) {
    // Set so that the destructor does not hand the nested elements back to the paragraph's
    // records.
    keepNestedElements = 1;
    content.addChildAt(this, index);
}

bool TextLine::usesModelWordIteration(const Container* container) {
    const Container* parent = container ? container->getParent() : nullptr;
    // The setting is read from the parent, not the container itself. Without a parent of this
    // content type that has a style, or with the property unset or not a symbol, the answer is
    // false.
    if (parent == nullptr || parent->getContentType() != 18 || !parent->getPropertyList()) {
        return false;
    }
    const qzsdk::PropertyValue v =
        parent->getPropertyList()->getProperty(qzsdk::qzSymbol("word_iteration_type"));
    return v.isSymbol() && v.getPayload() == qzsdk::qzSymbol("model");
}

}  // namespace qz
