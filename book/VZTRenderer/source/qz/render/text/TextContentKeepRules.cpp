// Keep rules of a text content at the end of a page: the lines of a paragraph that would be
// left alone at the top of the next page (widows) or at the bottom of this one (orphans) move
// on to the next page.
#include <algorithm>
#include <cmath>

#include "model/Structure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/text/FloatLayout.h"
#include "qz/render/text/PageLayoutState.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextFlow.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/StandardContainer.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr uint32_t kKeepUnbroken = 0xFF;
constexpr uint32_t kKeepWithPrevious = 0x100;
constexpr uint32_t kKeepWithNext = 0x200;
constexpr uint32_t kKeepBreakAfter = 0x1000;
constexpr uint32_t kKeepBreakBefore = 0x2000;
// Lines pushed to the next page to keep a paragraph together take at most this share of the
// page.
constexpr float kKeepRulesPageShare = 0.15f;

// How many lines of the paragraph are still to come after the last line: the line breaker's
// count, else an estimate from the characters per line.
int32_t remainingLinesAfter(const RenderParagraph& paragraph, const TextLine& lastLine) {
    int32_t count = 0;
    if (paragraph.layout() != nullptr && paragraph.layout()->remainingLineCount(count)) {
        return count;
    }
    const uint32_t perLine = lastLine.lastChar - lastLine.firstChar + 1;
    const uint32_t length = paragraph.paragraph().charLength();
    const uint32_t left = length > lastLine.lastChar + 1 ? length - lastLine.lastChar - 1 : 0;
    return static_cast<int32_t>((left + perLine - 1) / perLine);
}

constexpr uint32_t kKeepContinues = 0x01;
constexpr int kKeepLineType = 19;
constexpr int kKeepImageType = 2;
constexpr int kKeepTextContentType = 18;

qzsdk::SymbolID keepSymbolOf(const Container& c, qzsdk::SymbolID name, qzsdk::SymbolID fallback) {
    const auto& style = c.getPropertyList();
    const qzsdk::PropertyValue v = style ? style->getProperty(name) : qzsdk::PropertyValue();
    return v.isSymbol() && v.getPayload() != 0 ? v.getPayload() : fallback;
}

// The content's first leaf, following first children down; null when it has no child.
const Container* keepFirstLeaf(const Container& content) {
    const Container* leaf = &content;
    for (int depth = 0; depth < 1000 && !leaf->getChildren().empty(); ++depth) {
        leaf = leaf->getChildren().front();
        if (leaf == nullptr) return nullptr;
    }
    return leaf == &content ? nullptr : leaf;
}

// The content's first leaf is a line or an image.
bool keepHoldsLineOrImage(const Container& content) {
    const Container* leaf = keepFirstLeaf(content);
    return leaf != nullptr &&
           (leaf->getContentType() == kKeepLineType || leaf->getContentType() == kKeepImageType);
}

}  // namespace

bool TextContent::isBreakInsideAvoidTooLarge(TextFlow* flow) {
    const std::shared_ptr<ILayoutState> state = flow ? flow->getLayoutState() : nullptr;
    if (!state || !state->keepRulesEnabled) return false;
    if (keepSymbolOf(*this, qzsdk::qzSymbol("break_inside"), qzsdk::qzSymbol("auto")) !=
        qzsdk::qzSymbol("avoid")) {
        return false;
    }
    const std::shared_ptr<qzsdk::IStructure> current = flow->currentStructure();
    if (!current) return false;
    if (current->getPropertyList() &&
        !current->getPropertyList()->getProperty(qzsdk::qzSymbol("float")).isUnset()) {
        return false;
    }
    const qzsdk::SymbolID mode =
        keepSymbolOf(*this, qzsdk::qzSymbol("writing_mode"), qzsdk::qzSymbol("horizontal_tb"));
    if (mode == qzsdk::qzSymbol("vertical_lr") || mode == qzsdk::qzSymbol("vertical_rl")) {
        return false;
    }
    if (!keepHoldsLineOrImage(*this)) return false;
    Container* parent = getParent();
    if (parent == nullptr || parent->getContentType() != kKeepTextContentType || !getStructure()) {
        return false;
    }
    // The whole block laid out on a page of its own, allowed to break, in a vertical stack
    // under a copy of the parent's style.
    std::shared_ptr<ILayoutState> trialState;
    ILayoutState::copyFrom(trialState, *state);
    if (!trialState) return false;
    const auto& parentStyle = parent->getPropertyList();
    StandardContainer holder(parentStyle ? parentStyle->clone(true) : nullptr);
    if (const auto holderStyle = std::const_pointer_cast<RenderPropertyList>(holder.getPropertyList())) {
        holderStyle->setProperty(qzsdk::qzSymbol("layout"),
                                 qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("vertical")), true);
    }
    std::unique_ptr<Container> trial = trialState->buildContainer(getStructure(), &holder);
    if (!trial) return false;
    if (const auto trialStyle = std::const_pointer_cast<RenderPropertyList>(trial->getPropertyList())) {
        trialStyle->setProperty(qzsdk::qzSymbol("break_inside"),
                                qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("auto")), true);
    }
    const float pageHeight =
        state->knowsContentSize() ? state->getContentHeight() : getAvailableHeight();
    LayoutResult result;
    trialState->layoutStory(getStructure(), *trial, Container::getAvailableWidth(), pageHeight,
                            result);
    return getAvailableHeight() < trial->getMarginRect().height &&
           !result.hasStatus(kKeepContinues);
}

uint32_t TextContent::keepLinesLimit(float pageHeight, float lineHeight, uint32_t cap) {
    // A line of no height (or a page of none) gives no count of lines: nothing moves.
    if (!(lineHeight > 0) || !(pageHeight > 0)) return 0;
    const float lines = std::floor(kKeepRulesPageShare * pageHeight / lineHeight);
    if (!std::isfinite(lines) || lines >= static_cast<float>(cap)) return cap;
    return static_cast<uint32_t>(lines);
}

float TextContent::keepLinesHeightLimit(const ILayoutState& state) {
    // Layouts of a kind above 1 (either half of the layout byte, the upper one signed) move
    // no line taller than twice the page's reference height; 0xFF is no such kind.
    const uint8_t mode = state.getLayoutMode();
    const int upper = static_cast<int8_t>(mode) >> 4;
    const bool limited = mode != 0xFF && ((mode & 0xF) > 1 || upper > 1);
    return limited ? 2 * state.textPageRecord.referenceHeight : 0;
}

uint32_t TextContent::pushLinesToNextPage(TextFlow* flow, const TextLine& lastLine, int32_t lines) {
    const std::shared_ptr<ILayoutState> state = flow ? flow->getLayoutState() : nullptr;
    const std::shared_ptr<RenderParagraph> paragraph = lastLine.paragraph;
    if (!state || !state->keepRulesEnabled || !paragraph) return 0;
    // Only the paragraph's own lines at the end of the content can move.
    uint32_t trailing = 0;
    for (int32_t i = lastChildIndex; i >= 0 && static_cast<size_t>(i) < indexedChildren.size();
         --i) {
        const Container* child = indexedChildren[static_cast<size_t>(i)];
        if (child == nullptr || child->getContentType() != 19 ||
            static_cast<const TextLine*>(child)->paragraph != paragraph) {
            break;
        }
        ++trailing;
    }
    const uint32_t onPage =
        std::min(static_cast<uint32_t>(std::max(lastLine.lineIndex, 0)) + 1, trailing);
    uint32_t n = lines < 0 ? onPage : std::min(static_cast<uint32_t>(lines), onPage);
    const uint32_t flags = paragraph->layoutFlags;
    if (!paragraph->isTitle && (flags & kKeepUnbroken) != kKeepUnbroken &&
        (flags & kKeepWithNext) == 0) {
        const Container* page = getPageRoot();
        const float pageHeight = page != nullptr ? page->getBorderRect().height : getHeight();
        const uint32_t m = keepLinesLimit(pageHeight, lastLine.getHeight(), onPage);
        if (lines < 0 && m < n) return 0;
        n = std::min(m, n);
    }
    if (n == 0 || keepsLinesWithAnchoredFloat(*state, lastLine, n)) return 0;
    int32_t count = static_cast<int32_t>(n);
    const uint32_t characters = flowRegions.removeTrailingLines(
        count, keepLinesHeightLimit(*state), &state->getPageLayoutState());
    if (characters == 0) return 0;
    lastChildIndex -= count;
    paragraph->rewindLayout(static_cast<int32_t>(characters), count);
    flow->moveBack(characters, paragraph);
    return characters;
}

bool TextContent::keepsLinesWithAnchoredFloat(ILayoutState& state, const TextLine& lastLine,
                                              uint32_t n) {
    const std::shared_ptr<RenderParagraph>& paragraph = lastLine.paragraph;
    const Container* leaf = keepFirstLeaf(*this);
    // Nothing placed to move.
    if (leaf == nullptr) return true;
    if (!paragraph || paragraph->layout() == nullptr || paragraph->layout()->isDone) return false;
    // Whether the content opens with the paragraph: a line of it, or an object in its text.
    bool opens = false;
    if (leaf->getContentType() == kKeepLineType) {
        const auto& line = static_cast<const TextLine&>(*leaf);
        opens = line.paragraph &&
                sameParagraphSpan(&line.paragraph->paragraph(), &paragraph->paragraph());
    } else if (leaf->getContentType() == kKeepImageType) {
        opens = paragraph->findInlineObjectFor(leaf) != nullptr;
    }
    if (!opens) return false;
    if (paragraph->properties() && FloatLayout::isBreakableFloat(*paragraph->properties()))
        return false;
    const int32_t index = flowRegions.currentColumn();
    if (index < 0 || index >= flowRegions.getColumnCount()) return false;
    const ColumnBox& column = flowRegions.columns()[static_cast<size_t>(index)];
    // All of the column would go while a float anchored in the paragraph stands in it: the
    // lines stay with the float.
    if (n < column.children.size()) return false;
    for (const ColumnEntry& entry : column.floats) {
        uint32_t offset = 0;
        if (entry.container != nullptr &&
            FloatLayout::findOffsetInAncestors(entry.container->getElementId(), lastLine, state,
                                               offset)) {
            return true;
        }
    }
    return false;
}

uint32_t TextContent::applyWidowsAndOrphans(TextFlow* flow, const TextLine& lastLine) {
    const std::shared_ptr<RenderParagraph> paragraph = lastLine.paragraph;
    if (!paragraph) return 0;
    const uint32_t flags = paragraph->layoutFlags;
    const int32_t a = std::max(lastLine.lineIndex, 0) + 1;
    const int32_t orphans = static_cast<int32_t>(flags & 0xF);
    const int32_t widows = static_cast<int32_t>((flags >> 4) & 0xF);
    const bool withPrevious = (flags & kKeepWithPrevious) != 0;
    int32_t push = 0;
    if ((flags & kKeepUnbroken) == kKeepUnbroken && !withPrevious) {
        push = -1;
    } else if (orphans == 0 || withPrevious || a >= orphans) {
        if (widows == 0) return 0;
        const int32_t r = remainingLinesAfter(*paragraph, lastLine);
        if (r >= widows) return 0;
        if (r + a < widows + orphans) {
            if (withPrevious) return 0;
            push = -1;
        } else {
            push = widows - r;
        }
    } else {
        push = -1;
    }
    const uint32_t characters = pushLinesToNextPage(flow, lastLine, push);
    paragraphChars = std::max(paragraphChars - static_cast<int32_t>(characters), 0);
    return characters;
}

uint32_t TextContent::applyKeepWithPrevious(TextFlow* flow, uint32_t nextFlags,
                                            const TextLine& lastLine) {
    const std::shared_ptr<RenderParagraph> previous = lastLine.paragraph;
    if (!previous) return 0;
    const uint32_t flags = previous->layoutFlags;
    if ((nextFlags & kKeepWithPrevious) == 0 && (flags & kKeepWithNext) == 0) return 0;
    if ((nextFlags & kKeepBreakBefore) != 0 || (flags & kKeepBreakAfter) != 0) return 0;
    const int32_t a = std::max(lastLine.lineIndex, 0) + 1;
    const int32_t orphans = static_cast<int32_t>(flags & 0xF);
    const int32_t widows = static_cast<int32_t>((flags >> 4) & 0xF);
    int32_t push = -1;
    if (a >= orphans + widows && a > orphans) {
        push = widows == 0 ? 1 : widows;
    } else if ((flags & kKeepWithPrevious) != 0) {
        return 0;
    }
    const uint32_t characters = pushLinesToNextPage(flow, lastLine, push);
    paragraphChars = std::max(paragraphChars - static_cast<int32_t>(characters), 0);
    return characters;
}

}  // namespace qz
