// The layout pass of a text content: the story's paragraphs from the flow's position, line by
// line into the content's columns, until the columns are full, a break is forced or the story
// ends; the flow is left at the first character not placed.
#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/text/PageLayoutState.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/base/RenderLog.h"
#include "qz/render/text/AdaptiveComponents.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextFlow.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"

namespace qz {

namespace {

// The kPass bits are statuses of a LayoutResult, not flags of a paragraph. The first one has the
// value that isBreakInsideAvoidTooLarge tests on its trial layout to see whether the block went on
// past one page, so the two constants have to agree.
constexpr uint32_t kPassContinues = 0x01;
constexpr uint32_t kPassBreak = 0x02;
constexpr uint32_t kPassNothingPlaced = 0x04;
constexpr qzsdk::SymbolID kPassPosition = qzsdk::qzSymbol("position");
constexpr qzsdk::SymbolID kPassFixed = qzsdk::qzSymbol("fixed");
constexpr uint32_t kPassFlowComplete = 0x08;
constexpr uint32_t kPassPendingLoad = 0x20;
constexpr uint32_t kPassFirstColumn = 0x40;
constexpr uint32_t kPassStopPosition = 0x80;
// These two are tested on a paragraph's layoutFlags and carry the same values as the break bits of
// the keep rules, where they switch off keeping two paragraphs together.
constexpr uint32_t kBreakAfterFlag = 0x1000;
constexpr uint32_t kBreakBeforeFlag = 0x2000;
constexpr qzsdk::SymbolID kPassFloat = qzsdk::qzSymbol("float");
constexpr qzsdk::SymbolID kPassWhiteSpace = qzsdk::qzSymbol("white_space");
constexpr qzsdk::SymbolID kPassNowrap = qzsdk::qzSymbol("nowrap");
constexpr qzsdk::SymbolID kPassSpaceBefore = qzsdk::qzSymbol("space_before");
constexpr qzsdk::SymbolID kPassEllipsis = qzsdk::qzSymbol("ellipsis");
constexpr qzsdk::SymbolID kPassTextClip = qzsdk::qzSymbol("text_clip");
constexpr qzsdk::SymbolID kPassTextVertAnchor = qzsdk::qzSymbol("text_vert_anchor");
constexpr qzsdk::SymbolID kPassTextHoriAnchor = qzsdk::qzSymbol("text_hori_anchor");
constexpr qzsdk::SymbolID kPassTextBaseline = qzsdk::qzSymbol("text_baseline");
constexpr qzsdk::SymbolID kPassTextBottom = qzsdk::qzSymbol("text_bottom");
constexpr qzsdk::SymbolID kPassTextMiddle = qzsdk::qzSymbol("text_middle");
constexpr qzsdk::SymbolID kPassTextEnd = qzsdk::qzSymbol("text_end");
// The float mode bit of a box that text wraps around without it floating (a drop cap's).
constexpr uint32_t kKnockoutFloatMode = 0x1000;

// A content without a style, or with a mode that is not a symbol, counts as horizontal, so callers
// can compare the result without a check of their own.
qzsdk::SymbolID writingModeOf(const Container& c) {
    const auto& style = c.getPropertyList();
    const qzsdk::PropertyValue v =
        style ? style->getProperty(qzsdk::qzSymbol("writing_mode")) : qzsdk::PropertyValue();
    return v.isSymbol() ? v.getPayload() : qzsdk::qzSymbol("horizontal_tb");
}

bool isVerticalMode(qzsdk::SymbolID mode) {
    return mode == qzsdk::qzSymbol("vertical_lr") || mode == qzsdk::qzSymbol("vertical_rl");
}

// The float property comes in two forms: a symbol, which floats unless it is none or 0, and a
// number, which floats when it is not zero. An unset value is neither and gives false.
bool paragraphFloats(const RenderParagraph& p) {
    const auto& style = p.properties();
    if (!style) return false;
    const qzsdk::PropertyValue v = style->getProperty(kPassFloat);
    return v.isSymbol() ? v.getPayload() != qzsdk::qzSymbol("none") && v.getPayload() != 0
                        : v.isNumber() && v.asFloat() != 0;
}

}  // namespace

// Runs the pass in a fixed order: initLayout resets the result and prepares the columns,
// layoutFlow fills them, and finishTextLayout settles size and scale from what was placed. When
// initLayout refuses, the result is empty or holds only the pending-load status.
LayoutResult TextContent::doLayout(const std::shared_ptr<const RenderDocSection>&, TextFlow* flow) {
    if (!initLayout(flow)) return layoutResult;
    // A block that must not break goes to the next page whole when it fits there.
    if (flowRegions.getColumnCount() <= 1 && isBreakInsideAvoidTooLarge(flow)) {
        // Only the returned copy says break; the member result stays as initLayout left it.
        // layoutFlow has not run, so the flow still stands at the start of the block and the next
        // page begins with it.
        LayoutResult moved = layoutResult;
        moved.setStatus(kPassBreak, true);
        return moved;
    }
    atTopOfPage = 1;
    // The content is at the top when its parent holds no other child, knockouts aside. One
    // ordinary sibling is enough to clear the mark, which spaceBeforeFirstLine reads to decide how
    // much space the first paragraph gets.
    if (const Container* parent = getParent();
        parent && !TextFlowRegions::hasFixedStyleLayout(*parent)) {
        for (const Container* sibling : parent->getChildren()) {
            if (sibling != this && !sibling->isKnockout()) atTopOfPage = 0;
        }
    }
    layoutFlow(flow);
    // A pass cut short by a pending load is not finished: no column counts, no final size and no
    // continuation are recorded, and the caller sees the pending-load status.
    if (!layoutResult.hasStatus(kPassPendingLoad)) {
        layoutResult.setUpperCount(static_cast<uint32_t>(flowRegions.getColumnCount()));
        layoutResult.setLowerCount(static_cast<uint32_t>(flowRegions.getPotentialCount()));
        finishTextLayout(flow);
        if (!AdaptiveComponentLayout::checkPageTemplate(*this, flow)) {
            // The content itself has something to paint only when there are separator lines
            // between its columns; its text is painted by the child lines.
            setStateFlag(kPaints, !flowRegions.separatorLines().empty());
            // Derived contents (list items) always pass events on to their children.
            if (typeid(*this) != typeid(TextContent)) hasLaidOutContent = 1;
        }
    }
    return layoutResult;
}

// The result is cleared before the first check, so no early return can hand back the statuses or
// positions of an earlier pass. Returning false means nothing was prepared and the flow was not
// moved.
bool TextContent::initLayout(TextFlow* flow) {
    layoutResult.clear();
    if (flow == nullptr) {
        logErrorf("initLayout empty content %d", static_cast<int>(getElementId()));
        return false;
    }
    const std::shared_ptr<ILayoutState> state = flow->getLayoutState();
    if (!state) {
        logError("no layout state on iterator");
        return false;
    }
    if (flow->hasPendingLoad()) {
        layoutResult.setStatus(kPassPendingLoad, true);
        return false;
    }
    sectionId = flow->getSectionId();
    alignedFloats_.clear();
    importPageEdges(state->getPageEdges(), true);
    flowRegions.prepare(std::const_pointer_cast<RenderPropertyList>(getPropertyList()), getWidth(),
                        false);
    // Kept for finishTextLayout, which scales the text to the box only when this is set.
    fitTextForced_ = isFitTextForced() ? 1 : 0;
    layoutPageBoxes(state);
    // Cleared for this pass; layoutFlow sets it again at its end if floats are still waiting for a
    // page.
    flow->clearFloatsPending();
    return true;
}

// A stop of element 0 with a default offset means that none is set. The output is reset first, so
// it holds a default position whenever the answer is false.
bool TextContent::getStopPosition(const ILayoutState* layoutState, qzsdk::Position& out) const {
    out = qzsdk::Position();
    if (layoutState == nullptr) return false;
    const qzsdk::Position& stop = layoutState->stopPosition;
    if (stop.getElementID() == 0 && stop.getElementOffset() == qzsdk::ElementOffset()) return false;
    out = stop;
    return true;
}

// Each turn of the loop takes one item from the flow: a float structure, a floating paragraph, a
// nested block or a paragraph of text. The slot carries the place on the page from one item to the
// next, and lastLine names the line the keep rules may start from. A handler that returns true
// ends the loop.
void TextContent::layoutFlow(TextFlow* flow) {
    const std::shared_ptr<ILayoutState> state = flow ? flow->getLayoutState() : nullptr;
    bool flowComplete = false;
    // This notes only a flow that had nothing left on entry. A story that ends during the pass
    // does not get the flow-complete status below.
    if (flow == nullptr || flow->isAtEnd()) {
        flowComplete = true;
        layoutResult.addElementRangeAlways(getElementId(), 0);
    }
    // Floats this content left on the page before come first.
    if (flow != nullptr) continuePendingFloats(state);
    text::LineSlot slot;
    TextLine* lastLine = nullptr;
    qzsdk::Position stop;
    const bool hasStop = getStopPosition(state.get(), stop);
    bool laidOutParagraph = false;
    bool stopped = false;
    while (!stopped && flow != nullptr && !flow->isAtEnd()) {
        // Leaves at once, so neither the keep rules nor the text anchors are applied to a
        // half-laid page. Ranges of lines already placed stay in the result.
        if (flow->hasPendingLoad()) {
            layoutResult.setStatus(kPassPendingLoad, true);
            return;
        }
        uint32_t charIndex = 0;
        std::shared_ptr<RenderParagraph> paragraph = flow->currentParagraph(charIndex);
        // A floating paragraph is handled as a block unless it is this content's own element. In
        // that case its text is laid out here as ordinary lines, since handing it on as a float
        // again would never reach the text.
        const bool block =
            !paragraph || (paragraphFloats(*paragraph) && paragraph->elementId() != getElementId());
        const std::shared_ptr<qzsdk::IStructure> item = block ? flow->currentStructure() : nullptr;
        if (block && item && state && FloatLayout::isFloatStructure(*item)) {
            bool noRoom = false;
            stopped = layoutFloatItem(flow, state, slot, noRoom);
            // The float found no room and the pass ends, so the paragraph before it may have to
            // move along with it. Unlike the block branches, this one leaves lastLine set, and a
            // following paragraph can still continue from that line.
            if (stopped && noRoom && lastLine != nullptr && state->keepRulesEnabled) {
                keepParagraphWithBlock(flow, *lastLine);
            }
            continue;
        }
        if (block && paragraph) {
            stopped = layoutFloatingParagraph(flow, state, *paragraph, slot);
            // A block now stands between the earlier text and what follows, so the keep rules must
            // not reach back to a line above it.
            lastLine = nullptr;
            continue;
        }
        if (block) {
            bool noRoom = false;
            stopped = layoutNestedBlock(flow, state, slot, noRoom);
            if (stopped && noRoom && lastLine != nullptr && state && state->keepRulesEnabled) {
                keepParagraphWithBlock(flow, *lastLine);
            }
            lastLine = nullptr;
            atTopOfPage = 0;
            continue;
        }
        if (paragraph->paragraph().charLength() == 0) {
            // An empty paragraph produces no line to move the flow on, so without this skip the
            // loop would meet the same item again and never end.
            flow->skipItem();
            continue;
        }
        // Has to be set before the paragraph is laid out, because layoutParagraph asks for the
        // text overflow when the columns are full.
        if (state && state->textPageRecord.ellipsis && paragraph->properties()) {
            paragraph->properties()->setProperty(qzsdk::qzSymbol("text_overflow"),
                                                 qzsdk::PropertyValue::fromSymbol(kPassEllipsis),
                                                 true);
        }
        bool cutAtStop = false;
        if (hasStop && stop.getElementID() == paragraph->elementId()) {
            // The stop is turned into an index within the paragraph. With a paragraph starting at
            // 100 and 50 characters long, a stop at 120 gives 20, and 21 <= 50 accepts it. A stop
            // at 90 wraps round to a value near 2^32 and fails the test, as does a stop at 150.
            const uint32_t offset =
                stop.getElementOffset().value() - paragraph->input().getParagraphStartOffset();
            cutAtStop = offset + 1 <= paragraph->paragraph().charLength();
            if (cutAtStop) stopAt_ = static_cast<int32_t>(offset);
        }
        adjustPositionsAfterLayout(*paragraph);
        stopped = layoutParagraph(flow, state, lastLine, slot, *paragraph, charIndex);
        laidOutParagraph = true;
        // When the text belongs to a child element, the content's own element is added with an
        // empty range, so the result names the content as well as the text in it.
        if (layoutResult.getPositions() && layoutResult.getPositions()->size() != 0 &&
            paragraph->elementId() != getElementId()) {
            layoutResult.addElementRangeAlways(getElementId(), 0);
        }
        paragraphMemory += paragraph->estimateMemoryUse();
        atTopOfPage = 0;
        hasLaidOutContent = 1;
        // The stop status is reported only when the paragraph did not already end the pass for
        // another reason.
        if (!stopped && cutAtStop && stopReached_) {
            layoutResult.setStatus(kPassStopPosition, true);
            stopped = true;
        }
        // Both are reset for each paragraph, since an index into this one would mean a different
        // place in the next.
        stopAt_ = -1;
        stopReached_ = false;
    }
    if (state && state->keepRulesEnabled) handleKeepRulesForLastNestedStructureOnCurrentPage(flow);
    // Floats left for the next page keep the flow going after its last item.
    if (flow != nullptr && state && FloatLayout::hasPendingFloats(*this, *state)) {
        flow->floatsPending = true;
    }
    applyTextAnchors();
    if (!laidOutParagraph && flowComplete) layoutResult.setStatus(kPassFlowComplete, true);
}

// The first content to lay out a paragraph with this state fixes the frame; later calls find the
// mark and leave it. It must run after the columns are set up, because their total width is
// preferred and the available width is used only when that is zero.
void TextContent::recordFirstFrame(ILayoutState* layoutState) {
    if (layoutState == nullptr || layoutState->textPageRecord.hasFirstFrame) return;
    ILayoutState::TextPageRecord& record = layoutState->textPageRecord;
    record.hasFirstFrame = true;
    const float columns = flowRegions.getColumnsTotalWidth();
    record.firstFrameWidth = columns > 0 ? columns : Container::getAvailableWidth();
    record.firstFrameHeight = getAvailableHeight();
    record.firstFrameMode = writingModeOf(*this);
}

// Gives the paragraph the sizes it measures against: the inline size from the first frame recorded
// in the state and the block size from the page. Without a state both come from this content
// alone.
void TextContent::setAvailableSizes(ILayoutState* layoutState, RenderParagraph& paragraph) {
    if (layoutState == nullptr) {
        paragraph.availableInlineSize = flowRegions.getColumnsTotalWidth();
        paragraph.availableBlockSize = getHeight();
        return;
    }
    recordFirstFrame(layoutState);
    const ILayoutState::TextPageRecord& record = layoutState->textPageRecord;
    const bool verticalHere = isVerticalMode(writingModeOf(*this));
    // A pair is turned when exactly one of its own mode and the content's is vertical.
    float frameWidth = record.firstFrameWidth;
    float frameHeight = record.firstFrameHeight;
    // With a first frame of 400 by 600 laid out horizontally and this content vertical, the pair
    // is swapped and the inline size becomes 600. When both are vertical or both horizontal, it
    // stays 400.
    if (isVerticalMode(record.firstFrameMode) != verticalHere) std::swap(frameWidth, frameHeight);
    float pageWidth = record.referenceWidth;
    float pageHeight = record.referenceHeight;
    if (isVerticalMode(record.referenceMode) != verticalHere) std::swap(pageWidth, pageHeight);
    paragraph.availableInlineSize = frameWidth;
    // Without a reference size from pagination the content's own height stands for the page.
    paragraph.availableBlockSize = pageHeight > 0 ? pageHeight : getHeight();
}

// Links the paragraph's style to that of this content. It is called before the columns are set up
// and before the paragraph is prepared, as both steps work from the paragraph's properties.
void TextContent::prepareParagraphStyle(RenderParagraph& paragraph) {
    auto own = std::const_pointer_cast<RenderPropertyList>(getPropertyList());
    if (own) paragraph.setParentProperties(own, getWritingTurns());
}

float TextContent::spaceBeforeFirstLine(TextFlow* flow, const ILayoutState* state,
                                        const RenderParagraph& p) const {
    // Below other content the paragraph keeps all of its space.
    if (!atTopOfPage) return p.spaceBefore;
    // A paragraph other than a title that opens a later page of the story starts flush with the
    // top when keep rules are on.
    if (!p.isTitle && flow != nullptr && flow->isPastStoryStart() && state != nullptr &&
        state->keepRulesEnabled) {
        return 0;
    }
    const qzsdk::PropertyValue own =
        p.properties() ? p.properties()->getProperty(kPassSpaceBefore) : qzsdk::PropertyValue();
    const float resolved =
        own.isNumber() ? asMeasure(own, MeasureContext(p.properties().get(), getHeight())) : 0.0f;
    // At the top only the paragraph's own space_before is taken away. With 30 in spaceBefore, 20
    // of it from the property, 10 is left; a property that is not a number takes nothing away.
    return p.spaceBefore - resolved;
}

// Returns true when the pass must end and false when the flow can go on to its next item. The
// order of the setup matters: parent style, columns, available sizes, then prepare, which makes
// the text layout that setFrame and the line loop use. Past that point every way out detaches the
// paragraph's inline objects.
bool TextContent::layoutParagraph(TextFlow* flow, const std::shared_ptr<ILayoutState>& layoutState,
                                  TextLine*& lastLine, text::LineSlot& lineSlot,
                                  RenderParagraph& paragraph, uint32_t startChar) {
    paragraphChars = 0;
    const bool floats = paragraphFloats(paragraph);
    prepareParagraphStyle(paragraph);
    const auto& section = paragraph.section();
    const std::shared_ptr<LayoutSettings> settings =
        section ? section->getLayoutSettings() : nullptr;
    flowRegions.setupColumns(paragraph.properties(), settings.get(), false);
    setAvailableSizes(layoutState.get(), paragraph);
    paragraph.prepare(startChar, frame.get(), layoutState);
    TextLayout* layout = paragraph.layout();
    if (layout == nullptr) return false;
    // A forced break counts only when the columns already hold something. Without that test a
    // paragraph at the head of a fresh page would ask for a break again on each page and never be
    // placed.
    if ((paragraph.layoutFlags & kBreakBeforeFlag) != 0 && flowRegions.firstElement() != 0) {
        // With another column left the break only moves on to it. In the last column the page ends
        // before any line of the paragraph is made, so the flow stays at its start.
        if (flowRegions.isLastColumn()) {
            layoutResult.setStatus(kPassBreak, true);
            return true;
        }
        flowRegions.closeColumn();
        // The slot must follow to the new column before it is handed to setFrame, or the first
        // line would be made for the closed one.
        lineSlot.columnIndex = flowRegions.currentColumn();
    }
    // Space before belongs to the first line only. A paragraph resumed in the middle, with
    // startChar above 0, leaves the slot's value alone. The cast drops any fraction.
    if (startChar == 0) {
        lineSlot.spaceBefore =
            static_cast<int32_t>(spaceBeforeFirstLine(flow, layoutState.get(), paragraph));
    }
    // Cleared only now, because spaceBeforeFirstLine has just read it.
    atTopOfPage = 0;
    lineSlot.hyphenHistory = 0;
    layout->setFrame(frame.get(), lineSlot);
    // startChar is passed by reference and comes back moved past the placed lines, so the test for
    // it below is also true for a paragraph that began at 0 on this page.
    const bool stop = layoutParagraphLines(flow, paragraph, startChar, lastLine);
    if (stop) {
        paragraph.detachInlineObjects();
        return true;
    }
    if (!layout->isDone && !stopReached_) {
        // The columns are full in the middle of the paragraph.
        const qzsdk::SymbolID overflow = paragraph.getTextOverflow();
        if ((overflow == kPassEllipsis || overflow == kPassTextClip) && lastLine != nullptr &&
            startChar != 0) {
            placeOverflowLine(paragraph, lastLine);
        }
        // Keep rules need text still to come, and a flow to move back, so they are skipped at the
        // end of the story and in layoutSingleParagraph.
        if (lastLine != nullptr && flow != nullptr && !flow->isAtEnd()) {
            // The paragraph whose lines move: this one, or the one before it.
            const std::shared_ptr<RenderParagraph> moving = lastLine->paragraph;
            // If this paragraph has lines on the page, its own widows and orphans decide; if none
            // fitted, the question is whether the previous paragraph must stay with it. With two
            // widows and two orphans asked for, five lines placed and one to come, one line is
            // pushed so that two open the next page.
            const uint32_t pushed =
                moving.get() == &paragraph
                    ? applyWidowsAndOrphans(flow, *lastLine)
                    : applyKeepWithPrevious(flow, paragraph.layoutFlags, *lastLine);
            if (pushed > 0 && moving) {
                layoutRemainder(*moving, pushed);
                // The pushed lines are taken from the end of the content and include this one, so
                // the pointer must not be used again.
                lastLine = nullptr;
            }
        }
        // Tested after the keep rules, since they may have taken back all that was placed.
        if (!layoutResult.getPositions() || layoutResult.getPositions()->size() == 0) {
            layoutResult.setStatus(kPassNothingPlaced, true);
        }
        paragraph.detachInlineObjects();
        return true;
    }
    // The paragraph is done: the floats anchored in it that nothing left pending are free.
    if (layoutState) FloatLayout::finishParagraph(*this, paragraph, *layoutState);
    // The next paragraph continues below the last line and inherits this one's space after. A
    // floating paragraph leaves the slot as it was.
    if (lastLine != nullptr && !floats) {
        text::continueLineSlot(lineSlot, *lastLine);
        lineSlot.spaceAfter = static_cast<int32_t>(paragraph.spaceAfter);
    }
    paragraph.detachInlineObjects();
    // The break comes after the paragraph is complete, so the flow already stands at the next
    // item.
    if ((paragraph.layoutFlags & kBreakAfterFlag) != 0) {
        layoutResult.setStatus(kPassBreak, true);
        return true;
    }
    return false;
}

// Offers one finished line to the columns. On success the content owns the line and startChar, the
// flow, the recorded range and lastLine all move on together. On failure the line is destroyed,
// the text layout is wound back to startChar, and the flow is untouched.
bool TextContent::placeLine(TextFlow* flow, RenderParagraph& paragraph,
                            std::unique_ptr<TextLine>& line, uint32_t& startChar,
                            TextLine*& lastLine, bool footnote, LayoutResult& into) {
    const auto policy = getPaginationLayoutPolicy();
    // A line of the main text is placed even without room when the policy lets content overflow
    // downwards, as it does while an embedded object's box is laid out. Footnote lines are never
    // forced.
    const bool force = !footnote && policy && policy->allowsVerticalOverflow();
    TextLine& placed = *line;
    const TextLayout* layout = paragraph.layout();
    if (flowRegions.addFootnoteOrFloat(placed, footnote, lastChildIndex + 1, force) == 0) {
        // The line is given back: its characters go on the next page.
        if (layout != nullptr && layout->nextChar > static_cast<int32_t>(startChar)) {
            // With startChar at 40 and the text layout already at 95, 55 characters and one line
            // are given back, so the next page begins at the same character as the flow.
            paragraph.rewindLayout(layout->nextChar - static_cast<int32_t>(startChar), 1);
        }
        line.reset();
        return false;
    }
    line.release();  // the content owns it now
    // Counts only lines that were accepted, and matches the index passed to the columns above. The
    // keep rules walk back through the indexed children from here.
    ++lastChildIndex;
    if ((placed.getStateFlags() & kPaints) != 0) hasLaidOutContent = 1;
    importLineExclusions(placed);
    // Floats beside the line meet the top of its text (with split floats pinned, those going
    // on from the page before keep their place).
    if (!footnote && layout != nullptr && !layout->currentSlot.exclusions.empty()) {
        const std::shared_ptr<ILayoutState> pinState = flow ? flow->getLayoutState() : nullptr;
        FloatLayout::alignFloatsToLine(placed, *this, layout->currentSlot.exclusions,
                                       pinState && pinState->pinSplitFloats);
    }
    // Components embedded in the line's characters stand on the page beside it.
    if (flow != nullptr) layoutAnchoredComponents(placed, paragraph, flow->getLayoutState(), into);
    // The characters the text layout moved past for this line: the line's own range can
    // differ from them by the white space or cluster it starts after.
    const uint32_t n = layout != nullptr && layout->nextChar > static_cast<int32_t>(startChar)
                           ? static_cast<uint32_t>(layout->nextChar) - startChar
                           : placed.lastChar - placed.firstChar + 1;
    // The range is given in the element's own offsets and must be added before startChar moves.
    // With a paragraph starting at 100, startChar 40 and 55 characters, it begins at 140 and is 55
    // long. Without a flow no range is recorded.
    if (flow != nullptr) {
        const uint32_t offset = paragraph.input().getParagraphStartOffset() + startChar;
        into.getPositions()->add(qzsdk::PositionRange(
            qzsdk::Position(paragraph.elementId(), qzsdk::ElementOffset::scalar(offset)),
            qzsdk::ElementOffset::scalar(n)));
    }
    startChar += n;
    // The keep rules subtract what they push to the next page from this count.
    paragraphChars += static_cast<int32_t>(n);
    // The flow moves line by line, which is why it stands at the first character not placed
    // whenever the pass ends.
    if (flow != nullptr) flow->advance(n);
    lastLine = &placed;
    // The line holding the stop character is kept whole. With the stop at 20 and a line covering 0
    // to 24, the stop is reached once that line is placed.
    if (stopAt_ >= 0 && static_cast<int32_t>(placed.lastChar) >= stopAt_) stopReached_ = true;
    return true;
}

// True means the whole pass must end: data is still loading or the adaptive components refused the
// line. False covers all other endings, such as a finished paragraph, full columns, a single
// unwrapped line or a reached stop; the caller tells them apart by isDone and stopReached_.
bool TextContent::layoutParagraphLines(TextFlow* flow, RenderParagraph& paragraph,
                                       uint32_t& startChar, TextLine*& lastLine) {
    bool outOfSpace = false;
    const std::shared_ptr<ILayoutState> componentState = flow ? flow->getLayoutState() : nullptr;
    AdaptiveComponentLayout components(
        paragraph, *this, componentState ? componentState->getAdaptiveState() : nullptr);
    // The slot as it was before the coming line was made. It is passed on with that line and
    // renewed after each placed line, before the next one is asked for.
    text::LineSlot savedSlot =
        paragraph.layout() ? paragraph.layout()->currentSlot : text::LineSlot{};
    std::unique_ptr<TextLine> line = paragraph.layoutNextLine(outOfSpace, false);
    const qzsdk::PropertyValue whiteSpace =
        paragraph.properties() ? paragraph.properties()->getProperty(kPassWhiteSpace)
                               : qzsdk::PropertyValue();
    const bool nowrap = whiteSpace.isSymbol() && whiteSpace.getPayload() == kPassNowrap;
    while (line) {
        // The line in hand is dropped here and was never placed, so the flow still stands at its
        // first character.
        if (flow != nullptr && flow->hasPendingLoad()) {
            layoutResult.setStatus(kPassPendingLoad, true);
            return true;
        }
        if (!AdaptiveComponentLayout::handleLine(&components, paragraph, line, savedSlot,
                                                 startChar)) {
            // What the pass has recorded so far is discarded, and true makes the caller stop.
            layoutResult.clear();
            return true;
        }
        // The line is passed by reference and may have been taken away. There is then nothing to
        // place, and the paragraph is left as it stands.
        if (!line) return false;
        if (!paragraph.paragraphMark.isUnset() && flow != nullptr) {
            if (const std::shared_ptr<ILayoutState> state = flow->getLayoutState()) {
                const qzsdk::PropertyValue& mark = paragraph.paragraphMark;
                // The shared state remembers the mark of the latest paragraph that has one; a mark
                // that is not a number is stored as -1.
                state->lastParagraphMark =
                    mark.isNumber() ? static_cast<int32_t>(mark.asFloat()) : -1;
            }
        }
        if (!placeLine(flow, paragraph, line, startChar, lastLine, false, layoutResult)) {
            return false;
        }
        // Unwrapped text gets one line only, and a reached stop allows none after it.
        if (nowrap || stopReached_) return false;
        if (paragraph.layout() != nullptr) savedSlot = paragraph.layout()->currentSlot;
        line = paragraph.layoutNextLine(outOfSpace, false);
    }
    return false;
}

// Replaces the last line on the page with one made for text that is cut off. The old line is
// removed from the columns, the children, the index and the result, its characters go back to the
// text layout, and a new line is made from the same start.
void TextContent::placeOverflowLine(RenderParagraph& paragraph, TextLine*& lastLine) {
    TextLayout* layout = paragraph.layout();
    // Copied out now because the line is destroyed before these numbers are used for the last
    // time.
    const int32_t column = lastLine->columnIndex;
    const int32_t before = static_cast<int32_t>(lastLine->firstChar);
    const int32_t after = static_cast<int32_t>(lastLine->lastChar) + 1;
    Container* taken = flowRegions.takeBackLastChild(column);
    if (taken != lastLine) return;
    // Takes the ownership back from the content. The index entry is cleared as well, or it would
    // go on pointing at a destroyed line.
    std::unique_ptr<Container> owned = releaseChild(lastLine);
    if (static_cast<size_t>(lastChildIndex) < indexedChildren.size()) {
        indexedChildren[static_cast<size_t>(lastChildIndex)] = nullptr;
    }
    --lastChildIndex;
    layoutResult.removeLastLength(paragraph.elementId(), static_cast<uint32_t>(after - before));
    owned.reset();
    lastLine = nullptr;
    // The text layout has already moved past the old line; without this the new line would begin
    // after it.
    layout->returnCharacters(before, after);
    text::LineSlot slot = layout->currentSlot;
    bool outOfSpace = false;
    // The overflow form is tried first. If it gives no line or reports no space, an ordinary line
    // is made instead.
    std::unique_ptr<TextLine> line = paragraph.layoutNextLine(outOfSpace, true);
    if (!line || outOfSpace) line = paragraph.layoutNextLine(outOfSpace, false);
    if (!line) return;
    uint32_t placedChars = static_cast<uint32_t>(before);
    TextLine* raw = line.get();
    // No flow is passed, because it has already moved past these characters and would be advanced
    // for them twice.
    if (!placeLine(nullptr, paragraph, line, placedChars, lastLine, false, layoutResult)) return;
    // Clipped text keeps the line as it was made; only an ellipsis shortens it, to the width
    // available to it. The raw pointer is needed because placeLine has given the line to the
    // content.
    if (paragraph.getTextOverflow() == kPassEllipsis) {
        raw->truncateWithEllipsis(raw->getAvailableWidth(), slot.height);
    }
}

// Closes the columns, decides whether the story goes on, and then fixes size and scale. h0 is the
// height the columns report once finished, as against the height the content was given.
void TextContent::finishTextLayout(TextFlow* flow) {
    if (flow != nullptr) continueFloatsInLaterColumns(*flow);
    float h0 = 0;
    // An ended flow is not enough by itself: the first-column status must be set too, or the
    // content counts as continued. Layout without a flow always counts as complete.
    if (flow == nullptr || (flow->isAtEnd() && layoutResult.hasStatus(kPassFirstColumn))) {
        h0 = flowRegions.finishColumns(true);
    } else {
        h0 = flowRegions.finishColumns(false);
        // A trial layout in isBreakInsideAvoidTooLarge reads this status to learn that the block
        // did not fit on one page.
        layoutResult.setStatus(kPassContinues, true);
        // The content goes on on the next page: its bottom side is cut.
        setSideSplit(BoxEdges::kBottom);
        // A content that names no story of its own is continued through its own flow.
        if (flow != nullptr && !namesStory()) flow->recordContinuation(getElementId());
    }
    // A content of its own story keeps the height it was given; horizontal text inside a block
    // whose height follows its content ends below its last line, so that what follows the
    // text in the block comes right after it.
    float h = getHeight();
    if (flow != nullptr && !namesStory() && isFitTightHeight() && h0 > 0 &&
        !isVerticalMode(writingModeOf(*this))) {
        // A box of 500 whose text ends at 320 shrinks to 320. It does not grow to follow longer
        // text, though the minimum height can still raise it.
        h = std::max(std::min(h0, h), Container::getMinHeight(getOrientation(), nullptr));
    }
    float w = getWidth();
    const float right = childrenRightEdge();
    // A fit-tight content is no wider than what it holds.
    if (isFitTight() && right > 0 && right < w) w = right;
    // Takes the new height as a parameter because setSize has not run yet, and split floats are
    // pinned to that bottom edge.
    if (flow != nullptr) registerKnockouts(*flow, h);
    setSize(w, h);
    if (fitTextForced_ == 0 || !(h0 > 0)) return;
    // The text is only ever shrunk, by one factor for both directions. With a width of 300 for
    // content reaching 400 and a height of 200 for 250, the factors are 0.75 and 0.8, and 0.75 is
    // used. When the height has room to spare, the width alone decides.
    const float sx = right > 0 ? std::min(1.0f, w / right) : 1.0f;
    const float sy = h / h0;
    const float scale = sy > 1 ? sx : std::min(sx, sy);
    if (scale != 1.0f) setLinearTransform(scale, 0, 0, scale);
}

// The farthest right edge of the children, margins included. Children with a fixed position are
// left out, and a content without others gives 0, which finishTextLayout takes as nothing to fit.
float TextContent::childrenRightEdge() const {
    float right = 0;
    for (const Container* child : getChildren()) {
        if (!child || child->getOrientedProperties().getProperty(kPassPosition) ==
                          qzsdk::PropertyValue::fromSymbol(kPassFixed)) {
            continue;
        }
        right = std::max(right, child->getPositionOffsets().getNumber(BoxEdges::kLeft) +
                                    child->getMarginRect().width);
    }
    return right;
}

void TextContent::registerKnockouts(TextFlow& flow, float bottom) {
    const std::shared_ptr<ILayoutState> state = flow.getLayoutState();
    if (!state) return;
    PageLayoutState& page = state->getPageLayoutState();
    for (Container* child : getChildren()) {
        if (child->getContentType() != 19) {
            // Pinned before it is registered, so that the page receives the float at its final
            // place.
            if (state->pinSplitFloats) pinSplitFloat(*child, bottom);
            page.addKnockoutContainer(child);
            continue;
        }
        // Lines themselves are not registered, only boxes inside them that carry the drop cap's
        // float mode bit.
        for (Container* inLine : child->getChildren()) {
            if ((static_cast<uint32_t>(inLine->getFloatMode()) & kKnockoutFloatMode) != 0) {
                page.addKnockoutContainer(inLine);
            }
        }
    }
}

// Applies to the first piece of a numeric float: cut at the bottom but not at its start. A middle
// or last piece keeps its place.
void TextContent::pinSplitFloat(Container& child, float bottom) {
    const auto& style = child.getPropertyList();
    const qzsdk::PropertyValue flags = style ? style->getProperty(kPassFloat) : qzsdk::PropertyValue();
    if (!flags.isNumber() || flags.asFloat() == 0) return;
    if (!child.isSideSplit(BoxEdges::kBottom) || child.isBlockStartSideSplit()) return;
    const BoxEdges& at = child.getPositionOffsets();
    const float top = at.getNumber(BoxEdges::kTop);
    // Down so that its bottom meets the content's, never above where it stands.
    const float dy = std::max(bottom - (top + child.getMarginRect().height), 0.0f);
    if (dy <= 0) return;
    // With the content's bottom at 600 and a float of height 200 at 300, dy is 100 and the float
    // moves to 400. Its recorded edges are moved by the same amount so that they still match the
    // box.
    child.setPositionOffset(at.getNumber(BoxEdges::kLeft), top + dy);
    moveEdgesOf(child, 0, dy);
}

void TextContent::applyTextAnchors() {
    const auto& style = getPropertyList();
    if (!style) return;
    const qzsdk::PropertyValue vertical = style->getProperty(kPassTextVertAnchor);
    const qzsdk::PropertyValue horizontal = style->getProperty(kPassTextHoriAnchor);
    if (vertical.isUnset() && horizontal.isUnset()) return;
    // The anchor is measured from the first child alone, so a content that does not open with a
    // line is left where it is.
    const Container* first = flowRegions.firstChild();
    if (first == nullptr || first->getContentType() != 19) return;
    const auto* line = static_cast<const TextLine*>(first);
    // The content keeps its own transform, whose translation is the relative shift.
    getMutableTransform();
    BoxEdges& offsets = mutablePositionOffsets();
    const qzsdk::SymbolID v = vertical.isSymbol() ? vertical.getPayload() : 0;
    if (v == kPassTextBaseline || v == kPassTextBottom) {
        float d = line->getHeight();
        if (v == kPassTextBaseline) d -= line->getBaseline();
        offsets.setSide(BoxEdges::kTop, offsets.getRawSide(BoxEdges::kTop) - d, BoxEdges::kSet);
        addRelativeShift(0, d);
    }
    const qzsdk::SymbolID h = horizontal.isSymbol() ? horizontal.getPayload() : 0;
    if (h == kPassTextMiddle || h == kPassTextEnd) {
        float d = line->getWidth();
        if (h == kPassTextMiddle) d /= 2;
        offsets.setSide(BoxEdges::kLeft, offsets.getRawSide(BoxEdges::kLeft) - d, BoxEdges::kSet);
        addRelativeShift(d, 0);
    }
}

// Lays out footnote text from its own flow and records ranges in the caller's result, not in this
// content's. It returns whether at least one line was placed, and the flow stays at the first
// character that was not.
bool TextContent::layoutFootnoteLines(TextFlow* flow, LayoutResult& into) {
    if (flow == nullptr) return false;
    const qzsdk::SymbolID savedWrapRule = wrapRule;
    // Set for the footnote lines only. The loops below leave by break, never by return, so that
    // the old rule is put back at the end.
    wrapRule = qzsdk::qzSymbol("none");
    const std::shared_ptr<ILayoutState> state = flow->getLayoutState();
    // A content outside a pass has no columns yet.
    if (flowRegions.getColumnCount() == 0) {
        flowRegions.prepare(std::const_pointer_cast<RenderPropertyList>(getPropertyList()),
                            getWidth(), false);
    }
    text::LineSlot slot;
    slot.isFootnote = 1;
    bool placedAny = false;
    bool full = false;
    while (!full && !flow->isAtEnd()) {
        uint32_t startChar = 0;
        std::shared_ptr<RenderParagraph> paragraph = flow->currentParagraph(startChar);
        // Blocks in footnotes are laid out by the nested-block layout; passed over until then.
        if (!paragraph || paragraph->paragraph().charLength() == 0) {
            // Moves past items without text, so the loop always gets nearer to the end of the
            // flow.
            flow->skipItem();
            continue;
        }
        prepareParagraphStyle(*paragraph);
        const auto& section = paragraph->section();
        const std::shared_ptr<LayoutSettings> settings =
            section ? section->getLayoutSettings() : nullptr;
        flowRegions.setupColumns(paragraph->properties(), settings.get(), false);
        paragraph->prepare(startChar, frame.get(), state);
        TextLayout* layout = paragraph->layout();
        if (layout == nullptr) break;
        layout->setFrame(frame.get(), slot);
        TextLine* lastLine = nullptr;
        bool outOfSpace = false;
        std::unique_ptr<TextLine> line = paragraph->layoutNextLine(outOfSpace, false);
        while (line) {
            // A refused line has already been destroyed and its characters wound back.
            if (!placeLine(flow, *paragraph, line, startChar, lastLine, true, into)) break;
            placedAny = true;
            line = paragraph->layoutNextLine(outOfSpace, false);
        }
        // A paragraph with text left over means there is no more room, which ends the outer loop
        // with the flow inside that paragraph.
        full = !layout->isDone;
        if (!full && lastLine != nullptr) {
            text::continueLineSlot(slot, *lastLine);
            // Marked again because the slot has just been rebuilt from the last line.
            slot.isFootnote = 1;
        }
        paragraph->detachInlineObjects();
    }
    wrapRule = savedWrapRule;
    return placedAny;
}

// Lays out one paragraph without a flow, so no ranges are recorded and no keep rules move lines.
// It does the column setup that initLayout does in a full pass.
void TextContent::layoutSingleParagraph(const std::shared_ptr<RenderParagraph>& paragraph,
                                        const std::shared_ptr<ILayoutState>& layoutState,
                                        bool& stopped) {
    stopped = false;
    if (!paragraph) return;
    if (layoutState) importPageEdges(layoutState->getPageEdges(), true);
    flowRegions.prepare(std::const_pointer_cast<RenderPropertyList>(getPropertyList()), getWidth(),
                        false);
    fitTextForced_ = isFitTextForced() ? 1 : 0;
    text::LineSlot slot;
    TextLine* lastLine = nullptr;
    stopped = layoutParagraph(nullptr, layoutState, lastLine, slot, *paragraph, 0);
    // Without a flow the content is closed as complete and gets no continues status, even when
    // text was left over; the caller learns of that through stopped.
    finishTextLayout(nullptr);
}

}  // namespace qz
