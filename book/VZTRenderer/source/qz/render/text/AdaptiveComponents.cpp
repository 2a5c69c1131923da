// Host components placed beside the lines of a paragraph while they are built.
#include "qz/render/text/AdaptiveComponents.h"

#include <utility>

#include "model/IBookPositionInfo.h"
#include "qz/base/SessionResult.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/EmbeddedComponent.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/LineSlot.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextFlow.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

// Makes a box for each decoration anchored in a line and fits it beside the paragraph's text.
// handleLine drives the work: processOneLine retries a waiting box, looks up the decorations
// between the line's first and last position, and passes new boxes through makeComponent and
// tryPlace to commit, after which the line is built again. Placed and waiting entries live in the
// shared page state and so outlast this object, while the offsets already handled belong to it
// alone.
constexpr float kComponentSideMargin = 10.0f;
// Components are as tall as this many lines of the line they are anchored in.
constexpr float kComponentLines = 3.9f;
// Share of the column width a component may take.
constexpr float kComponentWidthShare = 0.4f;

qzsdk::PropertyValue componentLength(float value) {
    return qzsdk::PropertyValue::fromFloat(value, qzsdk::PropertyValue::px);
}

float componentLineTop(const Container& line) {
    return line.getPositionOffsets().getNumber(BoxEdges::kTop);
}

float componentLineHeight(const Container& line) {
    return line.getMarginRect().height;
}

}  // namespace

// Each early return leaves active_ false, which makes handleLine keep lines as they are. The tests
// run in order because each one uses a pointer checked just before it.
AdaptiveComponentLayout::AdaptiveComponentLayout(RenderParagraph& paragraph, TextContent& content,
                                                 std::shared_ptr<AdaptiveLayoutState> pageState)
    : paragraph_(paragraph), content_(content), pageState_(std::move(pageState)) {
    if (!pageState_ || pageState_->getMode() == AdaptiveLayoutState::kModeOff) return;
    const std::shared_ptr<RenderDocSection>& section = paragraph_.section();
    if (!section) return;
    const std::shared_ptr<LayoutSettings> settings = section->getLayoutSettings();
    if (!settings || !settings->adaptiveLayout) return;
    const DocumentRender* renderer = section->getRenderer();
    if (renderer == nullptr || renderer->isComponentViewer()) return;
    decorationSource_ = renderer->getDecorationProvider();
    if (decorationSource_ == nullptr) return;
    const DecorationCollection anchored(decorationSource_, kComponentKind,
                                        paragraph_.getFirstCharacterPosition(),
                                        paragraph_.getLastCharacterPosition());
    if (anchored.size() == 0) return;
    active_ = true;
    const std::shared_ptr<qzsdk::IDigitalBook>& book = section->getBook();
    // A missing book and a successful call that yields no resolver both end as code 15, so an
    // active object has the resolver that offsetOf dereferences.
    int code = book ? book->getBookPositionInfo(resolver_) : 15;
    if (code == 0 && !resolver_) code = 15;
    throwIfError(code, "AdaptiveComponentLayout", 85);
}

AdaptiveComponentLayout::~AdaptiveComponentLayout() = default;

// Turns a position into a number that can be compared and remembered. The line argument is only
// passed on to throwIfError and has nothing to do with text lines.
uint32_t AdaptiveComponentLayout::offsetOf(const qzsdk::Position& position, int line) const {
    unsigned pid = 0;
    throwIfError(resolver_->getPIDForPosition(position, pid), "processOneLine", line);
    return pid;
}

void AdaptiveComponentLayout::dropPending() {
    while (pageState_->hasPending()) pageState_->popPending();
}

int AdaptiveComponentLayout::processOneLine(TextLine& line, text::TextFrame* frame) {
    int result = processPending(line, frame);
    if (!active_) return result;
    const qzsdk::Position first = line.getStartPosition();
    const qzsdk::Position last = line.getEndPosition();
    const DecorationCollection anchored(decorationSource_, kComponentKind, first, last);
    for (const PositionSpan& decoration : anchored) {
        if (decoration.styleId != kComponentKind) continue;
        const uint32_t from = offsetOf(first, 116);
        const uint32_t to = offsetOf(last, 117);
        const uint32_t at = offsetOf(decoration.first, 118);
        // A line is built again after a placement and then finds the same decoration, so seen_
        // keeps it from getting a second box. The range is tested first, so an offset outside this
        // line is not remembered and stays open for a later one.
        if (at < from || at > to || !seen_.insert(at).second) continue;
        const float height = componentLineHeight(line);
        std::unique_ptr<Container> component = makeComponent(height, decoration);
        if (!component) {
            dropPending();
            pageState_->reopen();
            result |= kFailed;
            continue;
        }
        AdaptiveLayoutEntry entry(decoration.first);
        entry.setContainer(std::move(component));
        entry.setExtraHeight(2.0f * height);
        const int outcome = tryPlace(line, frame, &entry);
        if (outcome == kPlaced) {
            commit(std::move(entry));
        } else if (outcome == kWaits) {
            // Earlier waiting entries are dropped first, which leaves just the new one waiting.
            dropPending();
            pageState_->pushPending(std::move(entry));
        } else {
            dropPending();
            pageState_->reopen();
        }
        result |= outcome;
    }
    return result;
}

// Only a placed entry leaves the queue; with any other outcome it stays at the front for a later
// line.
int AdaptiveComponentLayout::processPending(TextLine& line, text::TextFrame* frame) {
    if (!pageState_ || !pageState_->hasPending()) return kNothing;
    const int outcome = tryPlace(line, frame, &pageState_->frontPending());
    if (outcome == kPlaced) {
        // The entry is moved out before the pop, since the pop discards the front element.
        AdaptiveLayoutEntry entry = std::move(pageState_->frontPending());
        pageState_->popPending();
        commit(std::move(entry));
    }
    return outcome;
}

std::unique_ptr<Container> AdaptiveComponentLayout::makeComponent(float lineHeight,
                                                                  const PositionSpan& decoration) {
    const std::shared_ptr<RenderDocSection> section = paragraph_.section()->share();
    const float widthLimit =
        pageState_->getMode() == AdaptiveLayoutState::kModeOn
            ? content_.getColumnLayoutRegions().columnWidth() * kComponentWidthShare
            : 0.0f;
    RenderPropertyList style(content_.getDigitalBook());
    const float height = kComponentLines * lineHeight;
    style.setProperty(qzsdk::qzSymbol("margin_left"), componentLength(kComponentSideMargin), false);
    style.setProperty(qzsdk::qzSymbol("margin_right"), componentLength(kComponentSideMargin),
                      false);
    style.setProperty(qzsdk::qzSymbol("min_height"), componentLength(height), false);
    style.setProperty(qzsdk::qzSymbol("max_height"), componentLength(height), false);
    const std::shared_ptr<EmbeddedComponent> component =
        EmbeddedComponent::createPlugin(section, nullptr, style);
    LayoutResult result;
    const int status = component->layout(widthLimit, height, result);
    if (status != EmbeddedComponent::kPluginLaidOut &&
        status != EmbeddedComponent::kContentLaidOut) {
        return nullptr;
    }
    // The box keeps the decoration it was made for.
    component->markDecoration(decoration, static_cast<int32_t>(kComponentKind));
    return component->takeContent();
}

// The box is moved to the line even when it is not placed in the end. With a content height of
// 800, a line top of 740 and a box 78 high, the bottom is 818 and the result is kFailed.
int AdaptiveComponentLayout::tryPlace(TextLine& line, text::TextFrame*,
                                      AdaptiveLayoutEntry* entry) {
    if (entry == nullptr || entry->getTarget() == nullptr) return kFailed;
    Container& component = *entry->getTarget();
    std::vector<AdaptiveLayoutEntry>& placed = pageState_->placedEntries();
    positionComponent(placed, line, component);
    const float bottom = componentLineTop(line) + component.getMarginRect().height;
    if (bottom > content_.getHeight()) return kFailed;
    if (placed.empty()) return kPlaced;
    // Touching counts as meeting: with the last box ending at 300, a line top of 300 waits and 301
    // is placed.
    return componentLineTop(line) <= placed.back().getPlacedRect().bottom() ? kWaits : kPlaced;
}

// With nothing placed x is 0; with one box placed, a content 600 wide and a component 200 wide, x
// is 400.
void AdaptiveComponentLayout::positionComponent(const std::vector<AdaptiveLayoutEntry>& placed,
                                                const TextLine& line, Container& component) const {
    const float x =
        placed.size() % 2 == 0 ? 0.0f : content_.getWidth() - component.getMarginRect().width;
    component.setPositionOffset(x, componentLineTop(line));
}

// The entry joins the placed list even after giving up its container, because the list's size
// picks the next side and its last rectangle decides whether the next box waits.
void AdaptiveComponentLayout::commit(AdaptiveLayoutEntry entry) {
    std::unique_ptr<Container> owned = entry.releaseContainer();
    if (owned) {
        Container* component = owned.release();
        content_.addChild(component);  // the content owns it from now on
        content_.addPlacedBox(*component);
    }
    pageState_->addPlaced(std::move(entry));
}

// Repeats until a pass places nothing new, since the rebuilt line may hold other anchors. Outcomes
// 0 and 1 keep the line. The line can also come back empty with a true result, when there is no
// text layout or no further line is built.
bool AdaptiveComponentLayout::handleLine(AdaptiveComponentLayout* layout,
                                         RenderParagraph& paragraph,
                                         std::unique_ptr<TextLine>& line,
                                         const text::LineSlot& savedSlot, uint32_t startChar) {
    while (line && layout != nullptr && layout->isActive()) {
        const int outcome = layout->processOneLine(*line, paragraph.frame());
        if (outcome != kPlaced && outcome != kFailed) return true;
        TextLayout* textLayout = paragraph.layout();
        // With startChar 120 and nextChar 165, characters from 120 on are given back so that the
        // new line starts where the old one did. Nothing is returned when the layout has not moved
        // past startChar.
        if (textLayout != nullptr && textLayout->nextChar > static_cast<int32_t>(startChar)) {
            textLayout->returnCharacters(static_cast<int32_t>(startChar), textLayout->nextChar);
        }
        line.reset();
        if (outcome == kFailed) return false;
        if (textLayout == nullptr) return true;
        // Restoring the saved slot puts the new line at the old one's place; it must come before
        // layoutNextLine.
        textLayout->setFrame(paragraph.frame(), savedSlot);
        bool outOfSpace = false;
        line = paragraph.layoutNextLine(outOfSpace, false);
    }
    return true;
}

// A missing flow, layout state or adaptive state counts as nothing placed and answers false.
bool AdaptiveComponentLayout::checkPageTemplate(const TextContent& content, TextFlow* flow) {
    const std::shared_ptr<ILayoutState> state = flow ? flow->getLayoutState() : nullptr;
    const std::shared_ptr<AdaptiveLayoutState> adaptive =
        state ? state->getAdaptiveState() : std::shared_ptr<AdaptiveLayoutState>();
    if (!adaptive || adaptive->placedEntries().empty()) return false;
    if (!containsImageOrTable(content.getChildren())) return false;
    adaptive->reopen();
    return true;
}

}  // namespace qz
