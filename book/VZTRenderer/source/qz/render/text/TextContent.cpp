// The text content container: construction, the container operations it changes, what its
// frame asks of it, and the exclusion edges its lines avoid.
#include "qz/render/text/TextContent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

#include "qz/fonts/Font.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/ScriptTags.h"
#include "qz/render/text/TextAnnotation.h"
#include "qz/render/text/TextExclusions.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLine.h"
#include "qz/tables/Language.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// These ids are compile-time constants, so a style test is a plain comparison of ids. Keep
// kContentNone and kContentNull apart: "none" is a wrap rule a style can state, while "null" is
// what wrapRule holds until importPageEdges has read the style.
constexpr qzsdk::SymbolID kContentWrapRule = qzsdk::qzSymbol("wrap_rule");
constexpr qzsdk::SymbolID kContentAlways = qzsdk::qzSymbol("always");
constexpr qzsdk::SymbolID kContentNone = qzsdk::qzSymbol("none");
constexpr qzsdk::SymbolID kContentNull = qzsdk::qzSymbol("null");
constexpr qzsdk::SymbolID kContentFootnoteSpacing = qzsdk::qzSymbol("footnote_spacing");
constexpr qzsdk::SymbolID kContentFitText = qzsdk::qzSymbol("fit_text");
constexpr qzsdk::SymbolID kContentForce = qzsdk::qzSymbol("force");
constexpr qzsdk::SymbolID kContentWordIteration = qzsdk::qzSymbol("word_iteration_type");
constexpr qzsdk::SymbolID kContentModel = qzsdk::qzSymbol("model");
constexpr qzsdk::SymbolID kContentStoryName = qzsdk::qzSymbol("story_name");
constexpr qzsdk::SymbolID kContentTextAlignment = qzsdk::qzSymbol("text_alignment");
constexpr qzsdk::SymbolID kContentBoxAlign = qzsdk::qzSymbol("box_align");
constexpr qzsdk::SymbolID kContentPosition = qzsdk::qzSymbol("position");
constexpr qzsdk::SymbolID kContentFloat = qzsdk::qzSymbol("float");
constexpr qzsdk::SymbolID kContentJustify = qzsdk::qzSymbol("justify");
constexpr qzsdk::SymbolID kContentFixed = qzsdk::qzSymbol("fixed");
constexpr qzsdk::SymbolID kContentDefault = qzsdk::qzSymbol("default");
constexpr qzsdk::SymbolID kContentTextCombine = qzsdk::qzSymbol("text_combine");
constexpr qzsdk::SymbolID kContentAll = qzsdk::qzSymbol("all");
constexpr qzsdk::SymbolID kContentFitWidth = qzsdk::qzSymbol("fit_width");

// A value of the wrong type counts as missing: a property that is unset or holds, say, a number
// gives the fallback, just as a container without a property list does.
qzsdk::SymbolID contentSymbolOf(const Container& c, qzsdk::SymbolID name,
                                qzsdk::SymbolID fallback) {
    const auto& list = c.getPropertyList();
    if (!list) return fallback;
    const qzsdk::PropertyValue v = list->getProperty(name);
    return v.isSymbol() ? v.getPayload() : fallback;
}

}  // namespace

TextContent::TextContent(std::shared_ptr<const RenderPropertyList> style)
    : Container(std::move(style)), flowRegions(*this) {
    // The adapter takes the content twice, once as the container and once as the
    // TextContentServices it asks about columns, footnotes and exclusions.
    frame = std::make_unique<TextFrameAdapter>(*this, *this);
    setStateFlag(kPaints, false);
    // A tate-chu-yoko box fits its text to its width, one em per line.
    const auto& own = getPropertyList();
    // Without a property list this is an empty value, which is no symbol, so the branch below
    // never dereferences a null list.
    const qzsdk::PropertyValue combine =
        own ? own->getProperty(kContentTextCombine) : qzsdk::PropertyValue();
    if (combine.isSymbol() && combine.getPayload() == kContentAll) {
        // The const is cast away to write into the list itself and not a copy, so every holder of
        // this style object sees fit_width and the defaults too.
        auto list = std::const_pointer_cast<RenderPropertyList>(own);
        list->setProperty(kContentFitWidth, qzsdk::PropertyValue::fromBool(true), false);
        TextAnnotation::applyLineHeightAndTextDefaults(*list);
    }
}

TextContent::~TextContent() {
    // These are bare pointers; the child list owns the containers, so clearing deletes nothing.
    indexedChildren.clear();
}

std::unique_ptr<TextContent> TextContent::create(std::shared_ptr<const RenderPropertyList> style) {
    return std::make_unique<TextContent>(std::move(style));
}

void TextContent::addChild(Container* child) {
    // The counter starts at -1, so the first child takes index 0.
    ++lastChildIndex;
    addChildAt(child, static_cast<size_t>(lastChildIndex));
}

void TextContent::addChildAt(Container* child, size_t index) {
    if (child == nullptr) return;
    // Storing at index 5 in an empty index makes six slots, the first five null. Code that walks
    // indexedChildren must therefore expect null entries.
    if (indexedChildren.size() <= index) indexedChildren.resize(index + 1, nullptr);
    indexedChildren[index] = child;
    child->setParent(this);
    // The call names the base class on purpose: the virtual addChild would come back here through
    // the override and take another index.
    Container::addChild(child);
}

void TextContent::removeAllChildren(bool deleteThem) {
    // The index goes first, so that it never points at children the base call deletes.
    // lastChildIndex is left as it stands; a caller that wants numbering to start again must reset
    // it.
    indexedChildren.clear();
    Container::removeAllChildren(deleteThem);
}

Container* TextContent::findChildAtPosition(const qzsdk::Position& position) {
    if (position.getElementID() != getElementId()) return nullptr;
    for (Container* child : getChildren()) {
        // Content type 19 is the mark of a TextLine throughout this code; blocks, which have other
        // types, are passed over.
        if (child->getContentType() != 19) continue;
        // A line's range is its first position and its length.
        const auto [first, length] = child->getPositionRange();
        if (qzsdk::PositionRange(first, length.getElementOffset()).contains(position)) return child;
    }
    return nullptr;
}

Container* TextContent::findContainerForPosition(const qzsdk::Position& position) {
    if (position.getElementID() != getElementId()) return nullptr;
    for (Container* child : getChildren()) {
        if (child->getContentType() != 19) continue;
        const auto line = static_cast<const TextLine*>(child);
        // Both ends belong to the line: one holding characters 10 to 14 takes 10 and 14 but not
        // 15. The bounds are cast to signed so that a negative index would fall before the line
        // and not wrap round to a large number.
        if (line->charIndexOf(position) >= static_cast<int32_t>(line->firstChar) &&
            line->charIndexOf(position) <= static_cast<int32_t>(line->lastChar)) {
            return child;
        }
    }
    return nullptr;
}

bool TextContent::handleEvent(const Event& event) {
    // Before anything is laid out the event is turned down here and the base class does not see
    // it.
    return hasLaidOutContent != 0 && Container::handleEvent(event);
}

bool TextContent::dispatchLocationEvent(const LocationEvent& event, const Point& point) {
    // The answer before layout is the opposite of handleEvent's: true, again without asking the
    // base class.
    return hasLaidOutContent == 0 || Container::dispatchLocationEvent(event, point);
}

float TextContent::getMinHeight(int orientation, const MeasureContext* measure) const {
    const float own = Container::getMinHeight(orientation, measure);
    const auto& style = getPropertyList();
    // The content is never lower than one line of its own font, even when the base minimum is
    // smaller or zero.
    return style ? std::max(own, style->getFontInfo().getLineHeight()) : own;
}

int64_t TextContent::estimateMemoryUsage() const {
    // The base call accounts for the Container part, so just the size that this class adds is
    // counted, along with the paragraph memory gathered in paragraphMemory.
    return Container::estimateMemoryUsage() +
           static_cast<int64_t>(sizeof(TextContent) - sizeof(Container)) + paragraphMemory;
}

bool TextContent::hasPlainBorders() const {
    return Container::hasPlainBorders() && flowRegions.allSeparatorsPlain();
}

float TextContent::getAvailableWidth(const Container& child) const {
    return getWidth() - child.getMarginLeft() - child.getMarginRight();
}

float TextContent::getAvailableWidth(const Container* child) const {
    // The frame may ask without a child; the whole width is then available, with no margins taken
    // off.
    return child ? getAvailableWidth(*child) : getWidth();
}

float TextContent::getFootnoteSpacingValue() {
    // A negative value means not read yet. The first call stores the result, and later changes of
    // width or style no longer affect it, since getFootnoteSpacing returns the stored value from
    // then on.
    if (footnoteSpacing < 0) footnoteSpacing = getFootnoteSpacing();
    return footnoteSpacing;
}

float TextContent::getFootnoteSpacing() const {
    if (footnoteSpacing >= 0) return footnoteSpacing;
    const auto& style = getPropertyList();
    if (!style) return 0;
    const qzsdk::PropertyValue v = style->getProperty(kContentFootnoteSpacing);
    // A relative length is measured with the content's present width as reference. Negative
    // results become 0, which also keeps the stored value from looking unread.
    return v.isNumber() ? std::max(0.0f, asMeasure(v, MeasureContext(style.get(), getWidth())))
                        : 0.0f;
}

bool TextContent::isFitTextForced() const {
    return contentSymbolOf(*this, kContentFitText, qzsdk::qzSymbol("auto")) == kContentForce;
}

bool TextContent::namesStory() const {
    return contentSymbolOf(*this, kContentStoryName, 0) != 0;
}

bool TextContent::usesModelWordIteration() const {
    return contentSymbolOf(*this, kContentWordIteration, 0) == kContentModel;
}

float TextContent::getFirstLineRunWidth() const {
    for (const Container* child : getChildren()) {
        if (child->getContentType() != 19) continue;
        const auto& runs = static_cast<const TextLine*>(child)->getRuns();
        // Only the first line counts: when it has no runs the answer is 0, and later lines are not
        // tried.
        if (runs.empty()) return 0;
        const auto line = static_cast<const TextLine*>(child);
        float left = FLT_MAX;
        float right = -FLT_MAX;
        for (const TextRun& run : runs) {
            // Runs need not come in order from left to right, so both extremes are tracked. Gaps
            // count as well: a run from 10 to 40 and another from 50 to 70 give 60, not 50.
            const float l = line->getRunLeft(run, true);
            left = std::min(left, l);
            right = std::max(right, l + run.right - run.left);
        }
        return right - left;
    }
    return 0;
}

float TextContent::getFirstLineBaselineOffset() const {
    for (const Container* child : getChildren()) {
        if (child->getContentType() != 19) continue;
        const auto* line = static_cast<const TextLine*>(child);
        const float descent = line->getDescent();
        const RenderPropertyList* style =
            line->paragraph ? line->paragraph->properties().get() : nullptr;
        // Without a paragraph style, or without a font below, there is no baseline to subtract and
        // the descent alone is returned.
        if (style == nullptr) return descent;
        const auto font = style->getFontInfo().getFontInstance();
        if (!font) return descent;
        const uint32_t script = openTypeScriptTag(static_cast<UScriptCode>(style->getScript()));
        return descent -
               font->getBaselinePosition(script, font->getDefaultBaseline(script, true), true);
    }
    return 0;
}

void TextContent::performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode) {
    // The base layout must run first, because the grid is fitted to the width it leaves.
    // hasCharacterGrid is false in this class, so the fitting happens only for a derived class
    // that overrides it.
    Container::performLayout(outcome, width, height, mode);
    const auto& style = getPropertyList();
    if (!style || !Language::isChineseOrJapanese(style->getLanguage()) || !hasCharacterGrid()) {
        return;
    }
    fitCharacterGrid(style->getFontInfo().getFontSize());
}

void TextContent::fitCharacterGrid(float fontSize) {
    const float w = getWidth();
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // sizes.
    if (!(fontSize > 0) || !(w > 0)) return;
    float n = w / fontSize;
    // A width just short of a whole count is taken as whole: 9.99995 characters stay as they are
    // and are not cut to 9. Below one character there is nothing to fit.
    if (n < 1 || std::ceil(n) - n < 0.0001f) return;
    n = std::floor(n);
    // With a width of 105 and a font size of 10, n falls from 10.5 to 10, each side padding grows
    // by 2.5 and the width becomes 100, so the total stays 105.
    const float d = (w - n * fontSize) / 2;
    BoxEdges& padding = getMutablePadding();
    for (const int side : {BoxEdges::kLeft, BoxEdges::kRight}) {
        const float own = padding.isSet(side) ? padding.getNumber(side) : 0.0f;
        padding.setSide(side, own + d, BoxEdges::kSet);
    }
    // This is not setSize, whose override here would align the children again.
    setSizeFields(n * fontSize, getHeight());
}

void TextContent::discardChild(Container* child) {
    if (child == nullptr) return;
    // The slot is emptied, not erased, so that the other children keep their placement indexes.
    std::replace(indexedChildren.begin(), indexedChildren.end(), child,
                 static_cast<Container*>(nullptr));
    // Edges stay where they were cut out, but no longer name a container that is gone.
    edgeOwners.resize(exclusionEdges.edges().size(), nullptr);
    // An edge's owner can lie deeper than the child, for instance a box inside a line added by
    // importLineExclusions, so the whole subtree is walked.
    const std::function<void(const Container&)> forget = [&](const Container& c) {
        std::replace(edgeOwners.begin(), edgeOwners.end(), &c, static_cast<const Container*>(nullptr));
        for (const Container* grandChild : c.getChildren()) forget(*grandChild);
    };
    forget(*child);
    // Taking the child out hands over its ownership, and it is deleted when this pointer goes out
    // of scope. That must come last, since the walk above still reads the child and its
    // descendants.
    std::unique_ptr<Container> gone = releaseChild(child);
}

float TextContent::getChildrenWidth() const {
    float left = FLT_MAX;
    float right = -FLT_MAX;
    for (const Container* child : getChildren()) {
        const float x = child->getPositionOffsets().getNumber(BoxEdges::kLeft);
        left = std::min(left, x);
        right = std::max(right, x + child->getMarginRect().width);
    }
    // The extremes start out crossed, so a content without children ends with right below left and
    // gives 0.
    return right > left ? right - left : 0.0f;
}

IntrinsicWidths TextContent::computeIntrinsicWidths(Container*, const MeasureContext& measure,
                                                    int mode) {
    IntrinsicWidths out;
    out.setWidth(4, getMinWidth(getOrientation(), &measure));
    const RenderParagraph* measured = nullptr;
    for (Container* child : getChildren()) {
        if (child->getContentType() != 19) {
            out.merge(child->computeIntrinsicWidths(this, measure, mode));
            continue;
        }
        // Lines of one paragraph share its measure.
        const RenderParagraph* paragraph = static_cast<const TextLine*>(child)->paragraph.get();
        // Only the paragraph measured last is remembered, which is enough while the lines of a
        // paragraph stand next to each other in the child list. Lines whose paragraph is missing
        // or has no layout add nothing.
        if (paragraph == nullptr || paragraph == measured || paragraph->layout() == nullptr) {
            continue;
        }
        measured = paragraph;
        out.merge(paragraph->layout()->measureParagraph(measure, true));
    }
    const float insets = getMarginLeft() + getMarginRight() + getBorderLeft() + getBorderRight() +
                         getPaddingLeft() + getPaddingRight();
    // The insets are the content's own, so they are added once, after all children have been
    // merged, and not for each child.
    out.setWidth(2, out.getWidth(2) + insets);
    return out;
}

// Sizing and the alignment of children ---------------------------------------------------------

void TextContent::setSize(float width, float height) {
    // The new size must be stored before the alignment, which reads the width and the columns.
    Container::setSize(width, height);
    alignChildren();
}

void TextContent::alignChildren() {
    std::vector<Rectangle> regions;
    flowRegions.appendRects(regions);
    const auto& ownStyle = getPropertyList();
    for (Container* child : getChildren()) {
        if (contentSymbolOf(*child, kContentPosition, 0) == kContentFixed) continue;
        const bool isLine = child->getContentType() == 19;
        const auto& style = child->getPropertyList();
        // A block whose style sets any float value keeps the position it was given; lines are
        // never skipped for this.
        if (!isLine && style && !style->getProperty(kContentFloat).isUnset()) continue;
        qzsdk::SymbolID align = isLine
                                    ? static_cast<const TextLine*>(child)->alignment
                                    : contentSymbolOf(*child, kContentTextAlignment, kContentNull);
        // An alignment not set on the child comes from the content's text_alignment, and failing
        // that is justify.
        if (align == kContentNull || align == 0) {
            align = ownStyle ? contentSymbolOf(*this, kContentTextAlignment, kContentJustify)
                             : kContentJustify;
        }
        const qzsdk::SymbolID box = isLine ? 0 : contentSymbolOf(*child, kContentBoxAlign, 0);
        // A block's box_align wins over its text alignment, so a block with justified text can
        // still be centred or set to the right. Lines do not look at box_align.
        if (box == qzsdk::qzSymbol("right") || box == qzsdk::qzSymbol("center") ||
            box == qzsdk::qzSymbol("left")) {
            align = box;
        } else if (align == kContentJustify) {
            // Justified children already stand where layout put them and are not moved.
            continue;
        }
        const float x = child->getPositionOffsets().getNumber(BoxEdges::kLeft);
        const float w = child->getMarginRect().width;
        const auto region = std::find_if(regions.begin(), regions.end(), [&](const Rectangle& r) {
            // The child must lie inside the region horizontally, give or take 0.0001; its height
            // on the page plays no part. In a region from 0 to 200, a child at 0 that is 220 wide
            // fits no region and stays where it is.
            return r.x - x < 0.0001f && (x + w) - (r.x + r.width) < 0.0001f;
        });
        if (region == regions.end()) continue;
        Rectangle band{region->x, child->getPositionOffsets().getNumber(BoxEdges::kTop),
                       region->width, child->getBorderRect().height};
        if ((child->getStateFlags() & kTextKindFlag) != 0) {
            // A narrowed line is aligned in what the exclusions leave of its band.
            const Point offset = contentBoxOffset();
            // The exclusion edges are kept with the content box's offset added (see addEdges),
            // while child positions are without it. The band is shifted to match the edges,
            // narrowed, and shifted back.
            band.x += offset.x;
            band.y += offset.y;
            for (const ShapeEdge& edge : exclusionEdges.edges()) band.avoidShapeEdge(edge, 0);
            band.x -= offset.x;
            band.y -= offset.y;
        }
        // For a band at 20 that is 200 wide and a child 150 wide, room is 50: right alignment puts
        // the child at 70, centre at 45. A child wider than its band gets no room rather than a
        // negative shift.
        const float room = std::max(0.0f, std::min(getWidth(), band.width) - w);
        float left = x;
        if (align == qzsdk::qzSymbol("right")) left = band.x + room;
        if (align == qzsdk::qzSymbol("center")) left = band.x + room / 2;
        // The target comes from the band and not from the present place, so aligning again with
        // unchanged sizes moves nothing. Left alignment keeps x as it is.
        child->offsetPosition(left - x, 0);
    }
}

bool TextContent::adjustPositionsAfterLayout(RenderParagraph& paragraph) {
    // Only a content that is a single paragraph applied the paragraph's box itself.
    const auto& style = paragraph.properties();
    // The paragraph must be the content's own element; the style of a paragraph that is merely one
    // of several inside belongs to that paragraph and stays untouched.
    if (paragraph.elementId() != getElementId() || !style || !style->getProperties()) return false;
    // An unset value hides what the paragraph's style gave.
    const auto remove = [&style](qzsdk::PropertyName name) {
        style->setProperty(name, qzsdk::PropertyValue(), true);
    };
    remove(kContentTextAlignment);
    const BoxEdges& margin = getBoxModel().margin();
    const BoxEdges& padding = getBoxModel().padding();
    bool anySide = false;
    for (int side = 0; side < 4; ++side) anySide |= margin.isSet(side) || padding.isSet(side);
    const bool positioned =
        contentSymbolOf(*this, kContentPosition, kContentDefault) != kContentDefault;
    // With no margin, padding, width or position of its own, the content has applied no box that
    // the paragraph could apply a second time.
    if (!anySide && getWidthValue().isUnset() && !positioned) return false;
    remove(qzsdk::qzSymbol("width"));
    remove(qzsdk::qzSymbol("font_size"));
    style->setProperty(kContentPosition, qzsdk::PropertyValue::fromSymbol(kContentDefault), true);
    // In the side order of the box edges: top, right, bottom, left.
    static constexpr qzsdk::PropertyName kMargins[] = {
        qzsdk::qzSymbol("margin_top"), qzsdk::qzSymbol("margin_right"),
        qzsdk::qzSymbol("margin_bottom"), qzsdk::qzSymbol("margin_left")};
    static constexpr qzsdk::PropertyName kPaddings[] = {
        qzsdk::qzSymbol("padding_top"), qzsdk::qzSymbol("padding_right"),
        qzsdk::qzSymbol("padding_bottom"), qzsdk::qzSymbol("padding_left")};
    for (int side = 0; side < 4; ++side) {
        // Only the sides set on the content are hidden. If just the left margin is set there, the
        // paragraph keeps its other three.
        if (margin.isSet(side)) remove(kMargins[side]);
        if (padding.isSet(side)) remove(kPaddings[side]);
    }
    return true;
}

void TextContent::layoutRemainder(const RenderParagraph& paragraph, uint32_t count) {
    layoutResult.removeLastLength(paragraph.elementId(), count);
}

// What the frame asks ---------------------------------------------------------------------------

bool TextContent::columnsHoldChild() const {
    return flowRegions.firstChild() != nullptr;
}

bool TextContent::columnHasNoFootnotes(int32_t column) const {
    // The regions take a line slot, so one is made with just its column filled in.
    text::LineSlot slot;
    slot.columnIndex = column;
    return flowRegions.hasNoFootnotes(slot);
}

bool TextContent::placeLineBox(text::LineSlot& slot, float height, float offset, bool stay) {
    return flowRegions.placeLineBox(slot, height, offset, stay);
}

bool TextContent::wrapsText() const {
    // While the rule is still "null", before importPageEdges has read it, the content counts as
    // wrapping.
    return wrapRule != kContentNone;
}

Point TextContent::contentBoxOffset() const {
    return Point{getContentOffsetX(), getContentOffsetY()};
}

bool TextContent::narrowByExclusions(text::LineSlot& slot, std::vector<uint32_t>& floatFlags) {
    // The old exclusions are dropped first, so the flags added below come from this band alone.
    // floatFlags itself is only appended to; emptying it is up to the caller.
    slot.exclusions.clear();
    if (!text::narrowBand(slot, exclusionEdges.edges())) return false;
    for (const ShapeEdge* edge : slot.exclusions) floatFlags.push_back(edge->extra);
    return true;
}

bool TextContent::continueFloatsFromPreviousPage(ILayoutState* layoutState) {
    // The state must already be owned by a shared pointer, since shared_from_this throws
    // otherwise.
    return layoutState != nullptr && continuePendingFloats(layoutState->shared_from_this());
}

bool TextContent::hasExclusionBelow(ILayoutState*, float y) const {
    const std::vector<ShapeEdge>& edges = exclusionEdges.edges();
    // With one column the height alone decides. With several, text can also go on in later
    // columns, so the test is given the current free rectangle and those that follow it.
    if (flowRegions.getColumnCount() <= 1) return text::hasExclusionBelow(edges, y);
    std::vector<Rectangle> later;
    flowRegions.forEachFreeRectAfterCurrent([&later](const Rectangle& r) {
        later.push_back(r);
        return 0;
    });
    return text::hasExclusionBelow(edges, flowRegions.currentFreeRect(), later, y, false);
}

// Exclusions -------------------------------------------------------------------------------------

void TextContent::importPageEdges(const ShapeEdgeList& edges, bool clearFirst) {
    // Clearing comes before the tests below, so old edges go even when the new list is empty or
    // the content does not wrap. Both lists are cleared together to stay in step.
    if (clearFirst) {
        exclusionEdges = ShapeEdgeList();
        edgeOwners.clear();
    }
    // The style is read once, at the first import; a wrap_rule changed later is not seen.
    if (wrapRule == kContentNull)
        wrapRule = contentSymbolOf(*this, kContentWrapRule, kContentAlways);
    if (wrapRule != kContentAlways || edges.empty()) return;
    // Page edges are in page coordinates; the content's margin box starts at its offsets.
    const float dx = getPositionOffsets().getNumber(BoxEdges::kLeft);
    const float dy = getPositionOffsets().getNumber(BoxEdges::kTop);
    // For a content at left 50 and top 100, a page edge point at (80, 130) is stored as (30, 30).
    // Page edges have no owner here, so no child is named for them.
    for (const ShapeEdge& edge : edges.edges()) insertEdge(edge.translated(-dx, -dy), nullptr);
}

void TextContent::insertEdge(const ShapeEdge& edge, const Container* owner) {
    // The owner goes where the list puts the edge.
    if (edgeOwners.size() < exclusionEdges.edges().size()) {
        // Without the padding, the iterator below could point past the end of a shorter owner
        // list.
        edgeOwners.resize(exclusionEdges.edges().size(), nullptr);
    }
    // The two lists run in parallel. With edges A and C stored, an edge B sorted between them gets
    // index 1, and its owner is inserted at 1 as well, pushing C's owner to 2. Adding to
    // exclusionEdges by another way would break this pairing.
    const size_t index = exclusionEdges.insertSorted(edge);
    edgeOwners.insert(edgeOwners.begin() + static_cast<std::ptrdiff_t>(index), owner);
}

void TextContent::addEdges(const std::vector<ShapeEdge>& edges, const Container* owner) {
    const Point offset = contentBoxOffset();
    // Callers give coordinates of the content box; the list is kept from the margin box's origin,
    // hence the offset.
    for (const ShapeEdge& edge : edges) insertEdge(edge.translated(offset.x, offset.y), owner);
}

void TextContent::moveEdgesOf(const Container& container, float dx, float dy) {
    if (exclusionEdges.empty() || (dx == 0 && dy == 0)) return;
    std::vector<ShapeEdge> edges = exclusionEdges.edges();
    std::vector<const Container*> owners = edgeOwners;
    owners.resize(edges.size(), nullptr);
    std::vector<text::OwnedEdge> pending;
    // The entries point into the local edges vector, so it must not grow or shrink until the move
    // is done.
    for (size_t i = 0; i < edges.size(); ++i) pending.push_back({&edges[i], owners[i]});
    text::moveEdgesOf(pending, container, dx, dy);
    exclusionEdges = ShapeEdgeList();
    edgeOwners.clear();
    // Moving edges can change their sorted order, so both lists are built afresh, each edge going
    // in with its owner, instead of being changed in place.
    for (size_t i = 0; i < edges.size(); ++i) insertEdge(edges[i], owners[i]);
}

void TextContent::importLineExclusions(const TextLine& line) {
    for (Container* child : line.getChildren()) {
        ShapeEdgeList own;
        const bool knockout = child->addKnockoutRegion(own);
        const bool knockoutMode = (static_cast<uint32_t>(child->getFloatMode()) & 0x1000u) != 0;
        // A box is taken when it reports a knockout region or when its float mode has the 0x1000
        // bit; either way it must have given at least one edge.
        if ((!knockout && !knockoutMode) || own.empty()) continue;
        const float dx =
            line.getPositionOffsets().getNumber(BoxEdges::kLeft) + line.getContentOffsetX();
        const float dy =
            line.getPositionOffsets().getNumber(BoxEdges::kTop) + line.getContentOffsetY();
        std::vector<ShapeEdge> moved;
        for (const ShapeEdge& edge : own.edges()) moved.push_back(edge.translated(dx, dy));
        // The edges are now in the content box's coordinates, as addEdges expects. The owner is
        // the box and not the line, yet discarding the line still finds it, because discardChild
        // searches the descendants.
        addEdges(moved, child);
    }
}

void TextContent::addPlacedBox(Container& box) {
    ShapeEdgeList own;
    box.addKnockoutRegion(own);
    addEdges(own.edges(), &box);
    const BoxEdges& offsets = box.getPositionOffsets();
    const Rectangle margin = box.getMarginRect();
    // The rectangle is recorded in child position coordinates, without the content box offset that
    // addEdges adds to the edges; code that compares the two must allow for it.
    floatRects.push_back(Rectangle{offsets.getNumber(BoxEdges::kLeft),
                                   offsets.getNumber(BoxEdges::kTop), margin.width, margin.height});
}

}  // namespace qz
