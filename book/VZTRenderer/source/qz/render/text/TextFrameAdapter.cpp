// The text frame of a text content.
#include "qz/render/text/TextFrameAdapter.h"

#include <cfloat>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/layout/Container.h"

namespace qz {

namespace {

// Answers a paragraph's layout questions on behalf of one text content. Page sizes, scale, writing
// turns and rectangles are read from the container itself, while columns, pending floats,
// exclusions and nested objects are forwarded to the services object. That same object is what the
// search for the next line's band works on. Word iteration and text indent come from the content's
// own properties, but the float clearing rule comes from the style the caller passes in. No answer
// is stored here, so each call reflects the container as it is at that moment.
constexpr qzsdk::SymbolID kWordIterationType = qzsdk::qzSymbol("word_iteration_type");
constexpr qzsdk::SymbolID kModel = qzsdk::qzSymbol("model");
constexpr qzsdk::SymbolID kTextFrameAdapterTextIndent = qzsdk::qzSymbol("text_indent");
constexpr qzsdk::SymbolID kFloatClear = qzsdk::qzSymbol("qz.float_clear");
constexpr qzsdk::SymbolID kTextFrameAdapterNone = qzsdk::qzSymbol("none");
constexpr int kListDecorator = 8;

// A container without a property list gives a default-constructed value, so callers need no null
// check of the list.
qzsdk::PropertyValue propertyOf(const Container& c, qzsdk::SymbolID name) {
    const auto& list = c.getPropertyList();
    return list ? list->getProperty(name) : qzsdk::PropertyValue();
}

}  // namespace

// Looks at the direct parent only: text nested one container deeper inside a list decorator
// answers false, as does a content without a parent.
bool TextFrameAdapter::isListMarkerText() const {
    const Container* parent = content_.getParent();
    return parent && parent->getContentType() == kListDecorator;
}

bool TextFrameAdapter::isOnPage() const {
    return content_.getPageRoot() != nullptr;
}

bool TextFrameAdapter::usesModelWordIteration() const {
    const qzsdk::PropertyValue v = propertyOf(content_, kWordIterationType);
    // The type is tested before the payload, so a value of another type whose payload happens to
    // equal the symbol's number does not count.
    return v.isSymbol() && v.getPayload() == kModel;
}

bool TextFrameAdapter::continueFloatsFromPreviousPage(ILayoutState* layoutState) {
    return services_.continueFloatsFromPreviousPage(layoutState);
}

bool TextFrameAdapter::hasExclusionBelow(ILayoutState* layoutState, float y) const {
    return services_.hasExclusionBelow(layoutState, y);
}

float TextFrameAdapter::getPageMarginHeight() const {
    const Container* page = content_.getPageRoot();
    // Off a page the limit is so large that a plain "does it fit" comparison succeeds without a
    // special case. Arithmetic on it needs care: doubling it, for example, overflows to infinity.
    return page ? page->getMarginRect().height : FLT_MAX;
}

float TextFrameAdapter::getPageMarginWidth() const {
    const Container* page = content_.getPageRoot();
    return page ? page->getMarginRect().width : FLT_MAX;
}

float TextFrameAdapter::getPageContentHeight() const {
    const Container* page = content_.getPageRoot();
    return page ? page->getContentRect().height : FLT_MAX;
}

float TextFrameAdapter::getPageContentWidth() const {
    const Container* page = content_.getPageRoot();
    return page ? page->getContentRect().width : FLT_MAX;
}

float TextFrameAdapter::getScale() const {
    return content_.getInheritedScale();
}

float TextFrameAdapter::getColumnsTotalWidth() const {
    return services_.getColumnsTotalWidth();
}

int TextFrameAdapter::getColumnCount() const {
    return services_.getColumnCount();
}

int TextFrameAdapter::getQuarterTurns() const {
    return content_.getWritingTurns();
}

uint32_t TextFrameAdapter::getElementId() const {
    return content_.getElementId();
}

std::shared_ptr<PaginationLayoutPolicy> TextFrameAdapter::getPaginationLayoutPolicy() const {
    return content_.getPaginationLayoutPolicy();
}

Rectangle TextFrameAdapter::getContentRect() const {
    return content_.getContentRect();
}

float TextFrameAdapter::getAvailableWidth(const Container* child) const {
    return services_.getAvailableWidth(child);
}

float TextFrameAdapter::getTextIndentValue() const {
    // The raw number: the caller resolves it.
    return propertyOf(content_, kTextFrameAdapterTextIndent).asFloat();
}

int TextFrameAdapter::getContentType() const {
    return content_.getContentType();
}

void TextFrameAdapter::attachLine(TextLine* line,
                                  const std::shared_ptr<RenderPropertyList>& style) {
    // A null line is ignored. The style is handed on unchecked, even when null.
    if (line) line->applyProperties(&content_, style);
}

text::LineSlot TextFrameAdapter::getNextLineSlot(const text::LineSlot& previous,
                                                 const text::LineMeasure& measure,
                                                 const std::shared_ptr<RenderPropertyList>& style,
                                                 float minWidth, bool force) {
    // Without a style, or with a value that is not a symbol, no side is cleared and floats merely
    // narrow the band. With "left", a band pushed in by a left float gets width 0; for a minimum
    // width of 50 and a line height of 20, the search then retries 20 lower, then 40.
    qzsdk::SymbolID clear = kTextFrameAdapterNone;
    if (style) {
        const qzsdk::PropertyValue v = style->getProperty(kFloatClear);
        if (v.isSymbol()) clear = v.getPayload();
    }
    // The result can be an empty slot of width 0 when no band was found, so the caller must check
    // the width before placing a line.
    return text::findNextLineSlot(services_, previous, measure, clear, minWidth, force);
}

Rectangle TextFrameAdapter::getChildMarginRect(const Container* child) const {
    return child ? child->getMarginRect(&content_, true) : Rectangle{};
}

bool TextFrameAdapter::layoutNestedStructure(ILayoutState* layoutState,
                                             const std::shared_ptr<qzsdk::IStructure>& structure,
                                             text::LineSlot& lineSlot, LayoutResult& result) {
    return services_.layoutNestedStructure(layoutState, structure, lineSlot, result);
}

Container* TextFrameAdapter::createInlineObjectContainer(
    ILayoutState* layoutState, const std::shared_ptr<qzsdk::IStructure>& structure,
    InlineObjectRecord* inlineObject, const text::SizeLimits& sizeLimits, uint32_t flags,
    LayoutResult& result) {
    // A missing structure ends the call before the services are reached, leaving the result
    // argument untouched.
    if (!structure) return nullptr;
    return services_.createInlineObjectContainer(layoutState, structure, inlineObject, sizeLimits,
                                                 flags, result);
}

}  // namespace qz
