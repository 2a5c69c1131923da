// The paragraph's lines one request at a time: a line kept in the container cache, the
// total-fit breaker while it may serve the paragraph, else greedy fitting into the slot the
// frame offers, with a bounded search for a slot tall enough for the fitted line; the floats
// anchored in the text that the fitting reaches, a line too tall for its page, the width of
// the first word, the first-line style, and the nested elements a line takes.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "model/Structure.h"
#include "qz/base/SessionResult.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerCache.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/text/BreakIteratorSet.h"
#include "qz/render/text/FittedLine.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/LineBreakerAdapters.h"
#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/LineLayout.h"
#include "qz/render/text/LineMetricsList.h"
#include "qz/render/text/ParagraphLineBreaker.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextFrame.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Rounds of slot request and fit for one line before the layout gives up on the frame: each
// round either moves to a taller band or repeats with the same measure, so a frame that keeps
// offering bands that do not settle would otherwise hold the request forever.
constexpr int kMaxSlotRounds = 64;

float roundedHeight(float h) {
    return std::round(h + 0.0001f);
}

text::LineMeasure measureOf(const LineMetrics& m) {
    return text::LineMeasure{roundedHeight(m.lineHeight), roundedHeight(m.minHeight)};
}

bool sameMeasure(const LineMetrics& a, const LineMetrics& b) {
    return LineMetricsList::sameMetrics(a, b) && a.vertical == b.vertical;
}

bool isWhiteSpace(uint32_t c) {
    return c == 0x20 || c == 0x09 || c == 0x3000 || c == 0xA0 || (c >= 0x2000 && c <= 0x200A);
}

bool sameState(const std::weak_ptr<ILayoutState>& a, const std::weak_ptr<ILayoutState>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

bool isFloatRecord(const InlineObjectRecord& record) {
    return record.structure && FloatLayout::isFloatStructure(*record.structure);
}

// A float anchored in the text is still to be placed: the widths of the bands change when it
// is, so the paragraph cannot be broken as a whole at one width.
bool hasUnplacedAnchoredFloat(TextLayout& layout) {
    if (layout.input == nullptr || layout.frame == nullptr) return false;
    for (const InlineObjectRecord& record : layout.input->getInlineObjectsForLayout()) {
        if (isFloatRecord(record) && !layout.isAnchoredFloatPlaced(record)) return true;
    }
    return false;
}

}  // namespace

// --- The render paragraph's entry ------------------------------------------------------------

std::unique_ptr<TextLine> RenderParagraph::layoutNextLine(bool& outOfSpace, bool breakAnywhere) {
    outOfSpace = false;
    TextLayout* textLayout = layout();
    if (textLayout == nullptr) return nullptr;
    std::unique_ptr<TextLine> line;
    text::InputParagraph& in = input();
    if (textLayout->nextChar == 0 && in.getDropCapLines() > 1 && in.getDropCapChars() != 0) {
        line = textLayout->layoutDropcapLine(outOfSpace, breakAnywhere);
        if (!line || outOfSpace) return nullptr;
    } else {
        line = textLayout->layoutNextLine(outOfSpace, breakAnywhere);
    }
    if (line) attachNestedElements(line.get());
    return line;
}

// --- Frame, measures and the first word ----------------------------------------------------------

void TextLayout::setFrame(text::TextFrame* textFrame, const text::LineSlot& slot) {
    frame = textFrame;
    currentSlot = slot;
}

void TextLayout::measureLineMetrics(int32_t from, int32_t to, LineMetrics& out) const {
    out = LineMetrics();
    if (lineMetrics) lineMetrics->collect(from, std::max(to, from), out, false);
}

int32_t TextLayout::measureFirstStretch(int32_t from, int32_t to, LineMetrics& out) const {
    out = LineMetrics();
    if (!lineMetrics) return to + 1;
    // Only as far as the stretch of equal metrics that holds the first character reaches.
    int32_t end = to;
    for (const LineMetricsList::Entry& e : lineMetrics->getEntries()) {
        if (e.last() < from) continue;
        end = std::min(end, e.first() <= from ? e.last() : e.first() - 1);
        break;
    }
    lineMetrics->collect(from, std::max(end, from), out, false);
    return std::max(end, from) + 1;
}

float TextLayout::getFirstWordWidth(int32_t fromChar) const {
    const float fontSize = style ? style->getFontInfo().getFontSize() : 0.0f;
    if (!glyphs || glyphs->count == 0 || !characters) return fontSize;
    const UnicodeEntryArray& chars = *characters;
    const auto n = static_cast<int32_t>(chars.size());
    const int32_t minChars = typography ? typography->minCharsPerLine : 0;
    const bool breakAll = typography && typography->breakAll;
    float sum = 0;
    for (int32_t c = std::max(fromChar, 0); c < n;) {
        int32_t last = c;
        while (last + 1 < n && !chars[static_cast<size_t>(last)].has(kClusterEnd)) ++last;
        int32_t g = chars[static_cast<size_t>(last)].glyph;
        for (int32_t k = last; g < 0 && k > c; --k) g = chars[static_cast<size_t>(k - 1)].glyph;
        float a = 0;
        if (g >= 0 && static_cast<uint32_t>(g) < glyphs->count) {
            const float adv = (*glyphs)[static_cast<uint32_t>(g)].advance;
            a = adv == FLT_MAX ? 0.0f : adv;
        }
        const uint16_t f = chars[static_cast<size_t>(c)].flags;
        const bool breakPoint = (f & (kBreakAllowed | kBreakMandatory)) != 0 ||
                                ((f & kClusterEnd) != 0 && (breakAll || c - fromChar >= minChars));
        if (breakPoint) {
            if (chars[static_cast<size_t>(c)].codePoint != 0x20) sum += a;
            if (sum > 0) return sum >= 1 ? sum : fontSize;
        } else {
            sum += a;
        }
        c = last + 1;
    }
    return sum >= 1 ? sum : fontSize;
}

// --- One line ----------------------------------------------------------------------------------

std::unique_ptr<TextLine> TextLayout::layoutNextLine(bool& outOfSpace, bool breakAnywhereFlag) {
    outOfSpace = false;
    breakAnywhere = breakAnywhereFlag;
    if (isDone) {
        // A reset of the position back into the text (a new layout pass from the paragraph's
        // start) leaves characters to lay out: the paragraph is not finished any more.
        if (!characters || nextChar >= static_cast<int32_t>(characters->size())) return nullptr;
        isDone = false;
    }
    std::unique_ptr<TextLine> cached;
    if (getCachedTextLine(outOfSpace, cached)) return cached;
    if (runs.empty()) prepareAndFormat();
    if (characters && !characters->empty() &&
        nextChar >= static_cast<int32_t>(characters->size())) {
        // Nothing is left from this position on: the paragraph is finished, not a line of
        // nothing made.
        isDone = true;
        releaseBreakIterators();
        lineBreaker.reset();
        return nullptr;
    }

    const bool rightToLeft = typography && typography->rightToLeft;
    const float textIndent = nextChar == 0 && input != nullptr ? input->getTextIndent() : 0.0f;
    const float firstLeft = rightToLeft ? 0.0f : textIndent;
    const float firstRight = rightToLeft ? textIndent : 0.0f;
    const float paragraphLeft = input != nullptr ? input->getLeftIndent() : 0.0f;
    const float paragraphRight = input != nullptr ? input->getRightIndent() : 0.0f;
    std::shared_ptr<PaginationLayoutPolicy> policy =
        frame != nullptr ? frame->getPaginationLayoutPolicy() : nullptr;
    const bool mayForce = policy && policy->allowsVerticalOverflow();
    // A line that opens with the anchors of floats is measured from the text after them: an
    // anchor has no height and its advance is not a word.
    const int32_t textStart = afterFloatAnchors(nextChar);
    const float minWidth =
        getFirstWordWidth(textStart) + paragraphLeft + paragraphRight + firstLeft + firstRight;

    std::unique_ptr<TextLine> broken =
        breakWithLineBreaker(minWidth, mayForce, outOfSpace, justifier);
    if (broken) {
        nextChar = static_cast<int32_t>(broken->lastChar) + 1;
        if (characters && nextChar >= static_cast<int32_t>(characters->size())) {
            isDone = true;
            releaseBreakIterators();
            lineBreaker.reset();
        }
        ++linesLaidOut;
        return broken;
    }
    if (outOfSpace) return nullptr;

    if (!characters || characters->empty()) {
        throw QZException(SessionResult::InvalidArgument, "fUniArray is null or 0 length. ");
    }
    if (!glyphs || glyphs->count == 0) {
        throw QZException(SessionResult::InvalidArgument, "fGidArray is null or 0 length. ");
    }
    const auto length = static_cast<int32_t>(characters->size());

    LineMetrics measure;
    int32_t measuredTo = measureFirstStretch(textStart, length - 1, measure);
    LineBuilder builder;
    builder.leftToRight = !rightToLeft;
    text::LineSlot candidate;
    candidate.width = 0;
    text::LineSlot slot;
    slot.width = 0;
    bool forced = false;
    bool fitted = false;
    // Rounds in which a float anchored in the text was placed do not count against the bound:
    // each float is placed once, so there are at most as many of them as objects.
    const size_t objectCount = input != nullptr ? input->getInlineObjectsForLayout().size() : 0;
    size_t floatRounds = 0;

    for (int round = 0; round < kMaxSlotRounds && !fitted; ++round) {
        if (frame != nullptr) {
            slot = frame->getNextLineSlot(currentSlot, measureOf(measure), style, minWidth, forced);
        } else {
            slot = text::LineSlot();
            slot.x = 0;
            slot.y = 0;
            slot.width = FLT_MAX;
            slot.height = roundedHeight(measure.lineHeight);
        }
        // An object at the top of a band that no longer fits takes the band before.
        if (candidate.width != 0 && slot.width == 0 && nextChar < length &&
            (*characters)[static_cast<size_t>(nextChar)].codePoint == TextRun::kObjectReplacement &&
            input != nullptr) {
            const float top = candidate.y + std::min(candidate.height, 0.0f);
            InlineObjectRecord* object = input->findInlineObject(static_cast<uint32_t>(nextChar));
            if (top == 0 && object != nullptr && object->container &&
                object->container->getHeight() < candidate.height + 0.0001f) {
                slot = candidate;
                fitted = true;
                break;
            }
        }
        if (slot.width == 0) {
            if (forced || !mayForce) {
                outOfSpace = true;
                return nullptr;
            }
            forced = true;
            continue;
        }
        text::applySlotInsets(slot, firstLeft, firstRight, paragraphLeft, paragraphRight);
        // A band as wide as the one before gives the same line: it is not fitted again.
        int code = kFitted;
        if (slot.width != candidate.width || !builder.hasLine()) {
            builder = LineBuilder();
            builder.leftToRight = !rightToLeft;
            // The fitting walk hands the floats anchored in the text it reaches to the frame
            // and answers kFloatPlaced or kFloatNoRoom; the line is then fitted again in the
            // band the frame offers.
            code = fitLine(paragraphLeft + firstLeft, slot.width, nextChar, builder);
            if (code == kFitted) {
                limitLineToPageHeight(nextChar, paragraphLeft + firstLeft, slot.width, builder);
            }
        }
        if (code == kFloatNoRoom) {
            outOfSpace = true;
            return nullptr;
        }
        if (code == kFloatPlaced) {
            builder = LineBuilder();
            if (++floatRounds <= objectCount) --round;
            continue;
        }
        if (code != kFitted) continue;
        if (frame != nullptr && slot.columnIndex != 0 &&
            slot.columnIndex != currentSlot.columnIndex &&
            slot.columnIndex != candidate.columnIndex) {
            std::shared_ptr<ILayoutState> state = layoutState.lock();
            if (frame->continueFloatsFromPreviousPage(state.get())) {
                candidate = slot;
                continue;
            }
        }
        const int32_t last = lastCharacterOfGlyph(builder.lastIndex);
        if (last < measuredTo) {
            fitted = true;
            break;
        }
        LineMetrics exact;
        measureLineMetrics(nextChar, std::max(last, nextChar), exact);
        if (sameMeasure(exact, measure)) {
            fitted = true;
            break;
        }
        measure = exact;
        candidate = slot;
    }
    if (!fitted) {
        // The bands never settled: the frame has no room for this line.
        outOfSpace = true;
        return nullptr;
    }

    const int32_t last = builder.hasLine() ? lastCharacterOfGlyph(builder.lastIndex) : nextChar;
    const bool firstLine = nextChar == 0;
    nextChar = std::max(last, nextChar) + 1;
    if (nextChar >= length) {
        // A breaker that stood aside for floats anchored in the text ends with the paragraph.
        isDone = true;
        releaseBreakIterators();
        lineBreaker.reset();
    }
    std::unique_ptr<TextLine> line =
        buildTextLine(slot, builder, baselineOffset(measure), firstLine, isDone);
    currentSlot = slot;
    ++linesLaidOut;
    outOfSpace = finishFirstLineStyle(slot.width, line);
    if (forced && policy && policy->endsPageAfterOverflow()) outOfSpace = true;
    return line;
}

// --- Floats anchored in the text and lines too tall for the page
// ----------------------------------

bool TextLayout::isAnchoredFloatPlaced(const InlineObjectRecord& record) const {
    if (!sameState(placedFloatsState, layoutState)) return false;
    if (std::find(placedFloats.begin(), placedFloats.end(), record.key) != placedFloats.end())
        return true;
    // A float that goes on from an earlier page is laid out from its pending pair, before the
    // text, not again at its anchor.
    const std::shared_ptr<ILayoutState> state = layoutState.lock();
    if (!state || !record.structure || !FloatLayout::hasFlowIterator(*record.structure, *state))
        return false;
    const std::shared_ptr<ContentFlowIterator> flow =
        state->findFlowIterator(record.structure->getElementID());
    return flow && flow->hasPendingContent();
}

int32_t TextLayout::afterFloatAnchors(int32_t c) const {
    if (input == nullptr || !characters || c < 0) return c;
    const auto n = static_cast<int32_t>(characters->size());
    while (c + 1 < n &&
           (*characters)[static_cast<size_t>(c)].codePoint == TextRun::kObjectReplacement) {
        const InlineObjectRecord* record = input->findInlineObject(static_cast<uint32_t>(c));
        if (record == nullptr || !isFloatRecord(*record)) break;
        ++c;
    }
    return c;
}

int TextLayout::placeAnchoredFloat(int32_t c) {
    if (input == nullptr || frame == nullptr || c < 0) return kFitted;
    if (!sameState(placedFloatsState, layoutState)) {
        // Placed in another layout state: of what this one lays out, nothing is placed yet;
        // floats anchored before where it takes the paragraph up stand with the text before
        // them.
        placedFloats.clear();
        placedFloatsState = layoutState;
        for (const InlineObjectRecord& record : input->getInlineObjectsForLayout()) {
            if (static_cast<int32_t>(record.key) < nextChar && isFloatRecord(record))
                placedFloats.push_back(record.key);
        }
    }
    for (const InlineObjectRecord& record : input->getInlineObjectsForLayout()) {
        if (record.key > static_cast<uint32_t>(c)) break;  // the records are in text order
        if (!isFloatRecord(record) || isAnchoredFloatPlaced(record)) continue;
        std::shared_ptr<ILayoutState> state = layoutState.lock();
        LayoutResult result;
        if (frame->layoutNestedStructure(state.get(), record.structure, currentSlot, result)) {
            return kFloatNoRoom;
        }
        placedFloats.push_back(record.key);
        return kFloatPlaced;
    }
    return kFitted;
}

void TextLayout::limitLineToPageHeight(int32_t startChar, float leftIndent, float width,
                                       LineBuilder& line) {
    if (frame == nullptr || !line.hasLine() || !lineMetrics || !characters) return;
    if (!frame->isOnPage() || (typography && typography->fitText)) return;
    std::shared_ptr<PaginationLayoutPolicy> policy = frame->getPaginationLayoutPolicy();
    if (policy && policy->allowsVerticalOverflow()) return;
    const float limit = frame->getPageMarginHeight();
    const int32_t last = lastCharacterOfGlyph(line.lastIndex);
    const auto n = static_cast<int32_t>(characters->size());
    if (startChar < 0 || last < startChar || last >= n) return;
    LineMetrics m;
    measureLineMetrics(startChar, last, m);
    if (m.lineHeight <= limit) return;

    const UnicodeEntryArray& chars = *characters;
    const auto clusterEnd = [&](int32_t c) {
        while (c < last && !chars[static_cast<size_t>(c)].has(kClusterEnd)) ++c;
        return c;
    };
    int32_t kept = -1;       // the last cluster end that keeps the line within the page
    int32_t breakable = -1;  // the last break opportunity among them
    for (int32_t c = startChar; c <= last;) {
        const int32_t e = clusterEnd(c);
        measureLineMetrics(startChar, e, m);
        if (m.lineHeight > limit) break;
        kept = e;
        if ((chars[static_cast<size_t>(e)].flags & (kBreakAllowed | kBreakMandatory)) != 0) {
            breakable = e;
        }
        c = e + 1;
    }
    int32_t end = breakable >= 0 ? breakable : kept;
    if (kept < 0) {
        // Its first cluster alone is too tall: as little as possible goes on a line that
        // cannot fit, up to the first break opportunity.
        for (int32_t c = startChar; c < last && end < 0; ++c) {
            if ((chars[static_cast<size_t>(c)].flags & (kBreakAllowed | kBreakMandatory)) != 0) {
                end = c;
            }
        }
    }
    if (end < 0 || end >= last) return;
    LineBuilder cut;
    cut.setRoomBefore(leftIndent);
    fillLineBuilder(cut, startChar, end);
    if (!cut.hasLine()) return;
    cut.forcedBreak = chars[static_cast<size_t>(end)].has(kBreakMandatory);
    resolveLineAlignment(cut);
    cut.justify(snapWidthToGrid(width), justifier);
    line = cut;
}

// --- Total fit ---------------------------------------------------------------------------------

std::unique_ptr<TextLine> TextLayout::breakWithLineBreaker(float minWidth, bool mayForce,
                                                           bool& outOfSpace,
                                                           const Justifier* lineJustifier) {
    if (input == nullptr || !characters || characters->empty()) return nullptr;
    const auto length = static_cast<int32_t>(characters->size());
    const uint32_t element = input->getParagraphId();
    auto* breaker = dynamic_cast<ParagraphLineBreaker*>(lineBreaker.get());
    const auto giveUp = [&]() -> std::unique_ptr<TextLine> {
        breakerFailedElement = element;
        lineBreaker.reset();
        return nullptr;
    };
    const auto requestSlot = [&](const LineMetrics& m, text::LineSlot& slot) {
        if (frame == nullptr) {
            slot = text::LineSlot();
            slot.y = 0;
            slot.width = FLT_MAX;
            slot.height = roundedHeight(m.lineHeight);
            return;
        }
        slot = frame->getNextLineSlot(currentSlot, measureOf(m), style, minWidth, false);
        if (slot.width == 0 && mayForce) {
            slot = frame->getNextLineSlot(currentSlot, measureOf(m), style, minWidth, true);
        }
        outOfSpace = slot.width == 0;
    };
    LineMetrics measure;
    const auto build = [&](text::LineSlot& slot, const FittedLine& fitted) {
        return buildTextLine(slot, fitted.builder, baselineOffset(measure), fitted.firstLine,
                             fitted.lastLine);
    };
    TextLayoutLineSink sink(*this, build);

    if (hasUnplacedAnchoredFloat(*this)) return nullptr;
    if (breaker == nullptr) {
        if (!ParagraphLineBreaker::isApplicable(breakerFacts(), *input)) return nullptr;
        const int32_t reach = measureFirstStretch(0, length - 1, measure);
        text::LineSlot slot;
        requestSlot(measure, slot);
        if (slot.width == 0) return nullptr;
        std::shared_ptr<ILayoutState> state = layoutState.lock();
        if (frame != nullptr &&
            frame->hasExclusionBelow(state.get(), slot.y + std::min(slot.height, 0.0f))) {
            return nullptr;
        }
        text::applySlotInsets(slot, 0, 0, input->getLeftIndent(), input->getRightIndent());
        const float width = snapWidthToGrid(slot.width);
        std::unique_ptr<ParagraphLineBreaker> made = createLineBreaker(*this, width);
        if (!made || !collectParagraphCandidates(*made, *this)) return giveUp();
        breaker = made.get();
        lineBreaker = std::move(made);
        const auto& candidates = breaker->getCandidates();
        const float natural = candidates.empty() ? 0.0f : candidates.back().width;
        if (nextChar == 0 && breaker->getForcedBreakCount() == 1 && natural - width < 0.0001f &&
            natural <= width + 0.0001f) {
            breaker->setSingleLine();
            if (reach < length) {
                measureLineMetrics(0, length - 1, measure);
                requestSlot(measure, slot);
                if (slot.width == 0) return nullptr;
                text::applySlotInsets(slot, 0, 0, input->getLeftIndent(), input->getRightIndent());
                if (natural - slot.width >= 0.0001f) return giveUp();
            }
            std::unique_ptr<TextLine> line = breaker->nextLine(sink, slot, lineJustifier);
            if (!line) return giveUp();
            currentSlot = slot;
            breakerFailedElement = 0;
            return line;
        }
        addParagraphHyphenation(*breaker, *this);
        if (!breaker->computeBreaks(width)) return giveUp();
    }

    if (!breaker->seekToCharacter(nextChar)) return giveUp();
    measureLineMetrics(nextChar, std::max(breaker->currentLineEndCharacter(), nextChar), measure);
    text::LineSlot slot;
    requestSlot(measure, slot);
    if (slot.width == 0) return nullptr;
    text::applySlotInsets(slot, 0, 0, input->getLeftIndent(), input->getRightIndent());
    if (std::fabs(slot.width - breaker->getWidth()) >= 0.0001f &&
        !breaker->refitToWidth(slot.width)) {
        return giveUp();
    }
    std::unique_ptr<TextLine> line = breaker->nextLine(sink, slot, lineJustifier);
    if (!line) return giveUp();
    currentSlot = slot;
    breakerFailedElement = 0;
    return line;
}

// --- Cached lines ------------------------------------------------------------------------------

bool TextLayout::getCachedTextLine(bool& outOfSpace, std::unique_ptr<TextLine>& out) {
    if (lineCache == nullptr || input == nullptr) return false;
    // A paragraph without an element of its own has an empty position: lines of every such
    // paragraph would share its keys, so none is taken from the cache (nor dropped from it).
    if (input->getParagraphId() == 0) return false;
    const qzsdk::Position key(input->getParagraphId(),
                              qzsdk::ElementOffset::scalar(static_cast<uint32_t>(nextChar)));
    Container* taken = lineCache->take(key);
    if (taken == nullptr) return false;
    if (taken->getContentType() != 19) {
        lineCache->put(taken, key);
        return false;
    }
    std::unique_ptr<TextLine> line(static_cast<TextLine*>(taken));
    std::vector<Container*> dropCaps;
    for (Container* child : line->getChildren()) {
        if (child != nullptr && child->getContentType() == 21) dropCaps.push_back(child);
    }
    for (Container* child : dropCaps) line->releaseChild(child).reset();

    const bool rightToLeft = typography && typography->rightToLeft;
    const bool firstLine = !input->getParagraph().getText().hasSplitFront() && linesLaidOut == 0;
    const float textIndent = firstLine ? input->getTextIndent() : 0.0f;
    const float firstLeft = rightToLeft ? 0.0f : textIndent;
    const float firstRight = rightToLeft ? textIndent : 0.0f;
    const text::LineMeasure measure{roundedHeight(line->getHeight()),
                                    roundedHeight(line->getHeight())};
    const float minWidth = getFirstWordWidth(nextChar) + input->getLeftIndent() +
                           input->getRightIndent() + firstLeft + firstRight;
    text::LineSlot slot = frame != nullptr
                              ? frame->getNextLineSlot(currentSlot, measure, style, minWidth, false)
                              : text::LineSlot{};
    if (frame == nullptr) {
        slot.y = 0;
        slot.width = FLT_MAX;
        slot.height = measure.first;
    }
    if (slot.width == 0) {
        lineCache->put(line.release(), key);
        outOfSpace = true;
        out.reset();
        return true;
    }
    text::applySlotInsets(slot, firstLeft, firstRight, input->getLeftIndent(),
                          input->getRightIndent());
    // The width the line was laid out for: its available width less its indents.
    const float laidOutWidth =
        line->getAvailableWidth() - line->getPaddingLeft() - line->getPaddingRight();
    if (std::fabs(slot.width - laidOutWidth) > 0.001f) {
        line.reset();
        lineCache->dropElement(key);
        return false;
    }
    slot.markHyphenated((line->hyphenHistory & 1u) != 0);
    nextChar = static_cast<int32_t>(line->lastChar) + 1;
    ++linesLaidOut;
    if (characters && nextChar >= static_cast<int32_t>(characters->size())) {
        isDone = true;
        releaseBreakIterators();
    }
    currentSlot = slot;
    if (frame != nullptr) frame->attachLine(line.get(), style);
    line->lineIndex = linesLaidOut - 1;
    if (line->paragraph && line->paragraph->layout() != nullptr) {
        line->paragraph->layout()->setFrame(frame, slot);
    }
    line->placeInSlot(slot, firstLine, isDone);
    currentSlot.spaceBefore = 0;
    out = std::move(line);
    return true;
}

// --- First-line style --------------------------------------------------------------------------

bool TextLayout::finishFirstLineStyle(float slotWidth, std::unique_ptr<TextLine>& line) {
    if (firstLineCount <= 0) return false;
    --firstLineCount;
    if (line) firstStyleLines.push_back(line.get());
    if (firstLineCount > 0) return false;

    const int32_t dropCap = input != nullptr ? static_cast<int32_t>(input->getDropCapChars()) : 0;
    int32_t rangeEnd = nextChar - 1;
    const bool percentageMode = firstLinePercentage >= 0;
    if (percentageMode && characters && glyphs) {
        const UnicodeEntryArray& chars = *characters;
        const float limit = slotWidth * firstLinePercentage;
        int32_t c = 0;
        while (c < nextChar && isWhiteSpace(chars[static_cast<size_t>(c)].codePoint)) ++c;
        while (c < nextChar && !isWhiteSpace(chars[static_cast<size_t>(c)].codePoint)) ++c;
        rangeEnd = nextChar - 1;
        for (; c < nextChar; ++c) {
            if (isWhiteSpace(chars[static_cast<size_t>(c)].codePoint)) rangeEnd = c - 1;
            const int32_t g = chars[static_cast<size_t>(c)].glyph;
            if (g >= 0 && static_cast<uint32_t>(g) < glyphs->count &&
                (*glyphs)[static_cast<uint32_t>(g)].x >= limit) {
                break;
            }
        }
        if (c >= nextChar) rangeEnd = nextChar - 1;
    }
    rangeEnd = std::max(rangeEnd, dropCap);
    endFirstLineStyle(rangeEnd, percentageMode);

    bool outOfSpace = false;
    if (percentageMode) {
        firstStyleLines.clear();
        nextChar = 0;
        linesLaidOut = 0;
        currentSlot = text::LineSlot();
        isDone = false;
        line.reset();
        line = layoutNextLine(outOfSpace, false);
    } else {
        for (TextLine* styled : firstStyleLines) {
            for (TextRun& run : styled->getRuns()) run.resolveStyle(true);
        }
        firstStyleLines.clear();
    }
    if (lineMetrics) {
        lineMetrics->reset();
        lineMetrics->build(input, style, runs,
                           characters ? static_cast<int32_t>(characters->size()) : 0);
    }
    return outOfSpace;
}

}  // namespace qz
