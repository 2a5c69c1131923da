// Lists: numbering and indent of a list, the marker decorator, and the list item's placement of
// its marker beside or inside its text.
#include "qz/render/kinds/ListContainers.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/Paragraph.h"
#include "model/Structure.h"
#include "qz/render/content/BoxEdges.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerFactory.h"
#include "qz/render/layout/LayoutContext.h"
#include "qz/render/layout/LayoutPolicies.h"
#include "qz/render/layout/ILayoutState.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/text/RenderParagraph.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

constexpr qzsdk::PropertyName kListStyleName = qzSymbol("list_style");
constexpr qzsdk::PropertyName kListReplacer = qzSymbol("list_replacer");
constexpr qzsdk::PropertyName kListStartOffset = qzSymbol("list_start_offset");
constexpr qzsdk::PropertyName kListIndent = qzSymbol("list_indent");
constexpr qzsdk::PropertyName kListStylePosition = qzSymbol("list_style_position");
constexpr qzsdk::PropertyName kListStyleImage = qzSymbol("list_style_image");
constexpr qzsdk::PropertyName kListBidi = qzSymbol("bidi_direction");
constexpr qzsdk::PropertyName kListTextIndent = qzSymbol("text_indent");
constexpr qzsdk::PropertyName kListTextAlignment = qzSymbol("text_alignment");
constexpr qzsdk::PropertyName kListSelection = qzSymbol("selection");
constexpr qzsdk::SymbolID kListDisc = qzSymbol("disc");
constexpr qzsdk::SymbolID kListOutside = qzSymbol("outside");
constexpr qzsdk::SymbolID kListRtl = qzSymbol("rtl");
constexpr qzsdk::SymbolID kListItemType = qzSymbol("listitem");
constexpr qzsdk::SymbolID kListTextType = qzSymbol("text");
constexpr qzsdk::SymbolID kListImageStyle = qzSymbol("image");
// These numbers are compared with getContentType() before a static_cast: 7 is cast to ListItem and
// 19 to TextLine, so they must agree with what those classes return.
constexpr int kListItemContent = 7;
constexpr int kListDecoratorContent = 8;
constexpr int kListTextLineContent = 19;
// Below this scale of its parent, a list puts its markers inside the items.
constexpr float kListInsideScale = 0.2f;
// The largest share of a list's width that its indent takes without a template of its own.
constexpr float kListIndentShare = 0.2f;

// A value that is not a symbol, such as an unset property or a number, gives the fallback, so a
// missing style and a malformed one are treated alike.
qzsdk::SymbolID listSymbolOf(const PropertyValue& v, qzsdk::SymbolID fallback) {
    return v.isSymbol() ? v.getPayload() : fallback;
}

// The text is looked up in the list's own string table first and then in the application-wide one.
// Without text, or with a length of 0, the result is an empty string, so callers cannot tell a
// missing value from an empty one.
std::string listStringOf(const PropertyValue& v, const RenderPropertyList* list) {
    const qzds::IStringTable* table =
        list && list->getProperties() ? list->getProperties()->getStringTable() : nullptr;
    int length = 0;
    const char* text = v.asRawString(table, length);
    if (!text) text = v.asRawString(qzsdk::__PropertyList::gApplicationWideStringTable, length);
    return text && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

// Whether the list's own properties (not its parents') set the property.
bool listSetsLocally(const qzsdk::__PropertyList* list, qzsdk::PropertyName name) {
    if (!list) return false;
    // Starts as true so that a lookup that leaves the flag untouched counts as not local.
    bool notLocal = true;
    const PropertyValue v = list->getProperty(name, &notLocal);
    return !v.isUnset() && !notLocal;
}

// Asks the container's raw property list; a container without a style sets nothing locally.
bool listSetsLocally(const Container& c, qzsdk::PropertyName name) {
    const auto& style = c.getPropertyList();
    return style && listSetsLocally(style->getProperties().get(), name);
}

// A number read from a book, saturated into an int.
int listNumberOf(const PropertyValue& v, int fallback) {
    if (!v.isNumber()) return fallback;
    const double d = v.isFloat() ? static_cast<double>(v.asFloat()) : v.asInt();
    // NaN is the one value that differs from itself. It must be sorted out here because the clamp
    // below would let it through, and converting it to int is undefined.
    if (!(d == d)) return fallback;
    // The fraction is dropped toward zero and the range is limited before the cast: 3.9 gives 3,
    // -3.9 gives -3 and 1e12 gives INT_MAX.
    return static_cast<int>(
        std::clamp(std::trunc(d), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Numbering stays at INT_MAX once it gets there, since signed overflow would be undefined.
int listNextAfter(int number) {
    return number == INT_MAX ? number : number + 1;
}

// Without a flow, or with a flow that has no owner, there is no section; the list and item layouts
// accept that null and pass it on.
std::shared_ptr<RenderDocSection> listSectionOf(const std::shared_ptr<ContentFlowIterator>& flow) {
    const auto state = flow ? flow->getOwner() : nullptr;
    return state ? state->getSection() : nullptr;
}

// The section's book has precedence; the container's own book serves when there is no section or
// the section has no book.
const qzsdk::IDigitalBook* listBookOf(const std::shared_ptr<RenderDocSection>& section,
                                      const Container& fallback) {
    return section && section->getBook() ? section->getBook().get() : fallback.getDigitalBook();
}

// The child is measured against the parent's content rectangle worked out for the same width and
// height. Marker code runs this before it reads the child's available size.
void listLayoutChild(Container& child, Container& parent, float width, float height,
                     const std::shared_ptr<LayoutContext>& context) {
    child.layout(width, height, Container::getContentRectSize(&parent, width, height), context, 0,
                 Rectangle{}, nullptr);
}

// Searches direct children and not deeper levels. The pointer still belongs to the content, and
// null means that its layout produced no line.
const TextLine* listFirstLine(const Container& content) {
    for (const Container* child : content.getChildren()) {
        if (child && child->getContentType() == kListTextLineContent) {
            return static_cast<const TextLine*>(child);
        }
    }
    return nullptr;
}

// A rectangle with x 10 and width -4 becomes x 6 and width 4, so that x is the left edge when
// edges are compared. The height is left as it is.
Rectangle listNormalised(Rectangle r) {
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    return r;
}

}  // namespace

// ---- ListContent ----------------------------------------------------------------------------

ListContent::ListContent(std::shared_ptr<const RenderPropertyList> style)
    : Container(std::move(style)),
      listStyle_(listSymbolOf(getOrientedProperties().getProperty(kListStyleName), kListDisc)) {
    // The list starts with its paint flag cleared. Its style symbol was read in the initialiser
    // above and the layout methods reuse that value without reading the property again.
    setStateFlag(kPaints, false);
}

ListContent::~ListContent() = default;

std::unique_ptr<ListContent> ListContent::create(std::shared_ptr<const RenderPropertyList> style) {
    return std::make_unique<ListContent>(std::move(style));
}

// A layout without a flow has no section and no earlier items to count, so numbering begins at the
// list's start offset.
LayoutResult ListContent::layoutContent(const std::shared_ptr<LayoutContext>& context) {
    return doLayout(context, nullptr);
}

int ListContent::firstNumber(ContentFlowIterator* flow, int start) const {
    // A list laid out from its beginning, or without a flow, needs no counting.
    if (!flow || !flow->startsMidContent(true)) return start;
    // Resumed at a later item: its number is the one a layout from the first item gives it.
    int64_t count = 0;
    // The sum is kept in 64 bits until the final clamp. With start 1 and three earlier items the
    // next number is 3 + 1 = 4.
    int64_t from = start;
    flow->countPrecedingStructures(
        0, [&count, &from](const ContentFlowIterator::StructurePtr& s, uint32_t&) {
            if (s->getType() == kListItemType) ++count;
            const qzsdk::__PropertyList* own = s->getRawPropertyList();
            if (listSetsLocally(own, kListStartOffset)) {
                // An own start offset makes count the number of that item itself, so from then on
                // one more than count is the next number. If the second of three earlier items
                // sets 5, the count runs 1, 5, 6 and the resumed item gets 7.
                count = listNumberOf(own->getProperty(kListStartOffset), 0);
                from = 1;
            }
        });
    return static_cast<int>(std::clamp<int64_t>(count + from, INT_MIN, INT_MAX));
}

// Measures a trial marker and returns the larger of the given indent and the room that marker
// needs. It reads nextNumber_ and markerTemplate_, so both must be set before the call.
float ListContent::widenIndentForMarker(float indent, ContentFlowIterator* flow,
                                        const std::shared_ptr<RenderDocSection>& section) {
    auto marker = ListStyleAbstract::create(listStyle_, nextNumber_, markerTemplate_);
    const Container* resolved = flow ? flow->resolveContainer(this) : nullptr;
    const auto& source =
        resolved && resolved->getPropertyList() ? resolved->getPropertyList() : getPropertyList();
    // Without a style there is nothing to measure with, and the indent is returned unchanged.
    if (!source) return indent;
    // The trial works on a clone, so the properties applied to the probe do not end up in the
    // style of the list or of its resolved container.
    const auto style = source->clone(true);
    ListDecorator probe(style);
    probe.applyProperties(this, nullptr);
    listLayoutChild(probe, *this, getAvailableWidth(), getAvailableHeight(), nullptr);
    probe.layoutMarker(listStyle_, marker, section);
    float w = probe.getMarkerWidth();
    const MeasureContext measure(style.get(), getWidth());
    // The trial shows the first number alone, and later ones can be wider, as viii is wider than
    // i. The extra room allows for that: a numeric marker 12 wide at an em size of 16 asks for 28,
    // which still fits a default indent of 2 em, or 32.
    if (listStyle_ == qzSymbol("numeric")) w += measure.getEmSize();
    if (listStyle_ == qzSymbol("roman_lower") || listStyle_ == qzSymbol("roman_upper")) {
        w += 3.8f * measure.getChSize();
    }
    // The probe lives on the stack, so its link to this list is cleared before it is destroyed.
    probe.setParent(nullptr);
    return std::max(indent, w);
}

// Sets the template, the first number and the indent, in that order, and then runs the vertical
// policy over the children. onChildLayoutStarted hands these three values on to the items, so all
// of them must be ready before the policy starts.
LayoutResult ListContent::doLayout(const std::shared_ptr<LayoutContext>& context,
                                   const std::shared_ptr<ContentFlowIterator>& flow) {
    const OrientedPropertyList& view = getOrientedProperties();
    const auto section = listSectionOf(flow);
    const PropertyValue replacer = view.getProperty(kListReplacer);
    // Without a replacer the list takes the default template of its style; a replacer that is set
    // but empty stays empty.
    markerTemplate_ = replacer.isUnset() ? std::string(defaultMarkerTemplate(listStyle_))
                                         : listStringOf(replacer, getPropertyList().get());
    const int start = listNumberOf(view.getProperty(kListStartOffset), 1);
    // Must come before the indent is widened, because the trial marker is built from this number.
    nextNumber_ = firstNumber(flow.get(), start);

    const PropertyValue indentValue =
        view.getProperty(kListIndent, PropertyValue::fromFloat(2.0f, PropertyValue::em));
    float indent = asMeasure(indentValue, MeasureContext(getPropertyList(), getWidth()));
    // This view is built from the property list alone, while view is the container's own oriented
    // one; the marker position is read from this one.
    const OrientedPropertyList unrotated(getPropertyList());
    if (listSymbolOf(unrotated.getProperty(kListStylePosition), kListOutside) == kListOutside) {
        // An outside marker stands in the indent, so the indent has to hold it. An inside marker
        // takes its room from the item's text instead.
        indent = widenIndentForMarker(indent, flow.get(), section);
    }
    indent *= getParent() ? getParent()->getInheritedScale() : 1.0f;
    // Runs after widening and scaling, so it has the last word: a list 300 wide gives at most 60
    // to the indent unless it has its own template. A marker that is wider than the remaining room
    // is dealt with in ListItem::placeDecorator, which moves the item's text.
    if (indent > kListIndentShare * getWidth() && !view.hasProperty(kListReplacer, true)) {
        indent = kListIndentShare * getWidth();
    }
    indent_ = indent;

    LayoutResult result;
    VerticalLayoutPolicy policy;
    policy.layout(result, context, *this, flow, getWidth(), getHeight(),
                  !view.hasProperty(qzSymbol("height"), true));
    return result;
}

// Gives each child its indent and each list item its number as well. The counter advances with
// every item passed in, so within one layout an item must come through here once, in reading
// order.
bool ListContent::onChildLayoutStarted(Container* child) {
    if (!child) return true;
    const OrientedPropertyList childView(*child);
    const qzsdk::SymbolID direction =
        listSymbolOf(childView.getProperty(kListBidi), qzSymbol("ltr"));
    // A child that is not a list item gets the indent as its margin on the starting side, the
    // right one for right-to-left text. It uses up no number.
    if (child->getContentType() != kListItemContent) {
        const int side = direction == kListRtl ? BoxEdges::kRight : BoxEdges::kLeft;
        child->getMutableMargin().setSide(side, indent_, BoxEdges::kSet);
        return true;
    }
    auto* item = static_cast<ListItem*>(child);
    const float parentScale = getParent() ? getParent()->getInheritedScale() : 1.0f;
    // Written into the item's style because ListItem::doLayout and createDecorator read the
    // position from there.
    if (parentScale < kListInsideScale) {
        childView.setProperty(kListStylePosition, PropertyValue::fromSymbol(qzSymbol("inside")),
                              true);
    }
    std::string markerTemplate = markerTemplate_;
    const qzsdk::SymbolID childStyle =
        listSymbolOf(childView.getProperty(kListStyleName), listStyle_);
    // An item with a different style of its own needs that style's default template, as the list's
    // template belongs to another kind of marker. A template set explicitly on the item or on the
    // list prevents the switch.
    if (listSetsLocally(*child, kListStyleName) && childStyle != listStyle_ &&
        !childView.hasProperty(kListReplacer, true) &&
        !getOrientedProperties().hasProperty(kListReplacer, true)) {
        markerTemplate = std::string(defaultMarkerTemplate(childStyle));
    }
    // The template must be in the item's style before prepare runs, because prepare reads it from
    // there. An item that has its own keeps it.
    if (!listSetsLocally(*child, kListReplacer)) {
        childView.setProperty(kListReplacer,
                              PropertyValue::fromString(markerTemplate.c_str(),
                                                        static_cast<int>(markerTemplate.size())),
                              true);
    }
    // The counter goes in by reference and an item may restart it, so it is advanced afterwards:
    // if the item sets 7, it shows 7 and the next one gets 8.
    item->prepare(nextNumber_, indent_);
    nextNumber_ = listNextAfter(nextNumber_);
    // Comes after prepare, which decides whether the list's indent or the item's own applies.
    item->setIndentMargin(direction);
    return true;
}

// ---- ListDecorator --------------------------------------------------------------------------

ListDecorator::ListDecorator(std::shared_ptr<const RenderPropertyList> style)
    : Container(std::move(style)) {}

ListDecorator::~ListDecorator() = default;

// Lays the marker's text out as a small paragraph of its own and returns the container shrunk to
// that text. Null means no marker object or no line; the caller owns the result.
std::unique_ptr<TextContent> ListDecorator::buildMarkerContainer(
    const std::shared_ptr<ListStyleAbstract>& marker,
    const std::shared_ptr<RenderDocSection>& section) {
    if (!marker) return nullptr;
    const qzsdk::IDigitalBook* book = listBookOf(section, *this);
    auto contentStyle =
        std::make_shared<RenderPropertyList>(section.get(), qzsdk::createNewPropertyList(book));
    auto content = TextContent::create(contentStyle);
    content->applyProperties(this, nullptr);
    const OrientedPropertyList contentView(*content);
    contentView.setProperty(kListSelection, PropertyValue::fromSymbol(qzSymbol("disabled")), true);
    contentView.setProperty(qzSymbol("PRIVATE_is_storyline_content"), PropertyValue::False, true);
    contentView.setProperty(qzSymbol("fit_width"), PropertyValue::True, true);
    listLayoutChild(*content, *this, getAvailableWidth(), getAvailableHeight(), nullptr);
    // The qualified call takes the width from Container itself, even where a derived class
    // overrides it. The size must be set before the paragraph below is laid out in it.
    content->setSize(content->Container::getAvailableWidth(), content->getAvailableHeight());

    auto paragraph = std::make_shared<qzsdk::__Paragraph>(0, qzsdk::createNewPropertyList(book), 0);
    const std::string_view text = marker->getTextView();
    paragraph->getText().appendText(reinterpret_cast<const unsigned char*>(text.data()),
                                    static_cast<unsigned>(text.size()));
    auto renderParagraph = std::make_shared<RenderParagraph>(paragraph, section);
    if (const auto& style = renderParagraph->properties()) {
        // These are set on the marker's own paragraph so that the item's first-line indent and
        // alignment do not reach the marker through the parent set below. Everything else can
        // still come from the container's style.
        style->setProperty(kListTextIndent, PropertyValue::fromFloat(0, PropertyValue::px), true);
        style->setProperty(kListTextAlignment, PropertyValue(), true);
        style->setProperty(qzSymbol("text_alignment_last"), PropertyValue(), true);
        style->setParent(std::const_pointer_cast<RenderPropertyList>(content->getPropertyList()));
    }
    bool stopped = false;
    content->layoutSingleParagraph(renderParagraph, ILayoutState::create(section), stopped);
    // A text container without a line has no width or baseline to offer, so callers get null
    // instead. layoutMarker relies on this when it uses the first line without a check.
    if (!listFirstLine(*content)) return nullptr;
    // The marker's box is its text: the first line's width and the height of its lines.
    float bottom = 0.0f;
    for (const Container* child : content->getChildren()) {
        if (!child || child->getContentType() != kListTextLineContent) continue;
        const Rectangle r = child->getMarginRect(content.get());
        bottom = std::max(bottom, r.y + r.height);
    }
    content->setSize(content->getFirstLineRunWidth(), bottom);
    return content;
}

// Places the picture of the image style as the marker. The text container must not be null; it
// only lends the width of its first line and is destroyed on return. A missing image or picture
// gives false, which leaves the item without a marker.
bool ListDecorator::placeImageMarker(std::unique_ptr<TextContent> text,
                                     const std::shared_ptr<RenderDocSection>& section) {
    const PropertyValue image = getOrientedProperties().getProperty(kListStyleImage);
    const auto imageProperties = image.asPropertyList();
    if (image.isUnset() || !imageProperties) return false;
    // The image's properties are duplicated because fit_width is set on them next, and that must
    // not change the list's own style.
    auto imageStyle =
        std::make_shared<RenderPropertyList>(section.get(), imageProperties->duplicate());
    imageStyle->setProperty(qzSymbol("fit_width"), PropertyValue::True, true);
    std::unique_ptr<Container> picture(ContainerFactory::create(kListImageStyle, imageStyle));
    if (!picture) return false;
    picture->applyProperties(this, nullptr);
    listLayoutChild(*picture, *this, getAvailableWidth(), getAvailableHeight(), nullptr);
    const Rectangle r = picture->getMarginRect(this);
    // The baseline of a picture marker is its full margin height, so its bottom edge rests on the
    // text's baseline.
    markerBaseline_ = r.height;
    // A picture 10 wide with marker text 4 wide makes the marker 14 wide.
    markerWidth_ = r.width + text->getFirstLineRunWidth();
    // Read before adoptChild, since the move leaves picture null.
    const float height = picture->getContentRect(this).height;
    adoptChild(std::move(picture));
    setSize(markerWidth_, height);
    return true;
}

// Builds the marker as text or picture and records its width and baseline for the item. False
// makes createDecorator throw the decorator away.
bool ListDecorator::layoutMarker(qzsdk::SymbolID listStyle,
                                 const std::shared_ptr<ListStyleAbstract>& marker,
                                 const std::shared_ptr<RenderDocSection>& section) {
    setSize(getWidth(), 0.0f);
    if (listStyle == qzSymbol("null") || !marker) return false;
    // An empty marker still counts as a success: the item keeps a decorator of no size that does
    // not paint, so it is handled as an item with a marker.
    if (marker->getLength() == 0) {
        markerWidth_ = 0.0f;
        setSize(0.0f, 0.0f);
        setStateFlag(kPaints, false);
        return true;
    }
    std::unique_ptr<TextContent> text = buildMarkerContainer(marker, section);
    if (listStyle == kListImageStyle) {
        // The picture path reads the text's line width, so marker text without a line is replaced
        // by an empty container.
        if (!text) text = TextContent::create(getPropertyList());
        return placeImageMarker(std::move(text), section);
    }
    if (!text) return false;
    const TextLine* line = listFirstLine(*text);
    markerWidth_ = text->getFirstLineRunWidth();
    // Line is not null here, because buildMarkerContainer returns a container only when it has a
    // line. Moving the text into the decorator below transfers ownership and does not destroy that
    // line.
    markerBaseline_ = line->getBorderRect(this).y + line->getBaseline();
    const float height = text->getContentRect(this).height;
    adoptChild(std::move(text));
    setSize(markerWidth_, height);
    return true;
}

// ---- ListItem -------------------------------------------------------------------------------

ListItem::ListItem(std::shared_ptr<const RenderPropertyList> style)
    : TextContent(std::move(style)), listStyle_(qzSymbol("null")) {}

ListItem::~ListItem() = default;

std::unique_ptr<ListItem> ListItem::create(std::shared_ptr<const RenderPropertyList> style) {
    return std::make_unique<ListItem>(std::move(style));
}

// Takes over what the list has written into the item's style and must run before setIndentMargin
// and doLayout, which use the results. nextNumber is the list's own counter, so a start offset set
// on this item also changes the numbers of the items after it.
void ListItem::prepare(int& nextNumber, double indent) {
    const OrientedPropertyList& view = getOrientedProperties();
    listStyle_ = listSymbolOf(view.getProperty(kListStyleName), kListDisc);
    markerTemplate_ = listStringOf(view.getProperty(kListReplacer), getPropertyList().get());
    if (listSetsLocally(*this, kListStartOffset)) {
        // A start offset that is not a number leaves the count as it was.
        nextNumber = listNumberOf(view.getProperty(kListStartOffset), nextNumber);
    }
    number_ = nextNumber;
    indent_ = indent;
    if (listSetsLocally(*this, kListIndent)) {
        const float reference = getParent() ? getParent()->getContentRect().width : getWidth();
        // An indent set on the item replaces the list's value outright, so neither the list's
        // scaling nor its limit of a fifth of the width applies to it. It is measured against the
        // parent's content width, or the item's own width without a parent.
        indent_ =
            asMeasure(view.getProperty(kListIndent), MeasureContext(getPropertyList(), reference));
    }
}

void ListItem::setIndentMargin(qzsdk::SymbolID direction) {
    const int side = direction == kListRtl ? BoxEdges::kRight : BoxEdges::kLeft;
    // The side as the style gives it, so that a second layout does not indent twice.
    BoxEdges styled;
    BoxEdges::readFromProperties(styled, getOrientedProperties(), qzSymbol("margin_top"),
                                 qzSymbol("margin_left"), qzSymbol("margin_bottom"),
                                 qzSymbol("margin_right"), PropertyValue::Unset);
    const MeasureContext& measure = getHorizontalMeasure();
    const float base =
        side == BoxEdges::kLeft ? styled.resolveLeft(measure) : styled.resolveRight(measure);
    // With a styled left margin of 10 and an indent of 32 the margin is 42 after the first layout
    // and still 42 after the second.
    getMutableMargin().setSide(side, base + static_cast<float>(indent_), BoxEdges::kSet);
}

// Returns a decorator that the caller owns, or null when there is no marker to show; in that case
// the object has already been destroyed.
ListDecorator* ListItem::createDecorator(const std::shared_ptr<RenderDocSection>& section,
                                         const std::shared_ptr<LayoutContext>& /*context*/) {
    const qzsdk::IDigitalBook* book = listBookOf(section, *this);
    auto style =
        std::make_shared<RenderPropertyList>(section.get(), qzsdk::createNewPropertyList(book));
    auto decorator = std::make_unique<ListDecorator>(style);
    decorator->applyProperties(this, nullptr);
    const OrientedPropertyList view(*decorator);
    view.setProperty(qzSymbol("PRIVATE_is_storyline_content"), PropertyValue::False, true);
    view.setProperty(kListSelection, PropertyValue::fromSymbol(qzSymbol("disabled")), true);
    // The decorator carries the item's element id, which removeDecorator uses to find it among the
    // children.
    Container::setElementId(decorator.get(), getElementId());
    const bool outside = listSymbolOf(getOrientedProperties().getProperty(kListStylePosition),
                                      kListOutside) == kListOutside;
    // An outside marker may also use the indent. The width comes from Container and not from the
    // item's override, which already subtracts an estimated marker width.
    const float width =
        Container::getAvailableWidth() + (outside ? static_cast<float>(indent_) : 0.0f);
    listLayoutChild(*decorator, *this, width, getAvailableHeight(), nullptr);
    if (!decorator->layoutMarker(listStyle_, marker_, section)) return nullptr;
    return decorator.release();
}

// Makes room for the marker and moves it there. It needs decorator_ to be set and must run before
// the text is laid out, since it changes the item's width or first-line indent.
void ListItem::placeDecorator(bool outside, bool textFirst) {
    const OrientedPropertyList& view = getOrientedProperties();
    const float m = decorator_->getMarkerWidth();
    const float pad =
        listSetsLocally(*this, qzSymbol("padding_left"))
            ? getBoxModel().padding().resolveLeft(MeasureContext(getPropertyList(), getWidth()))
            : 0.0f;
    const float scale = getParent() ? getParent()->getInheritedScale() : 1.0f;
    const bool rtl = listSymbolOf(view.getProperty(kListBidi), qzSymbol("ltr")) == kListRtl;
    if (outside) {
        // The room for an outside marker is the left margin, or for right-to-left text what the
        // parent has left beyond the item's right edge.
        const float room = rtl ? (getParent() ? getParent()->getBorderRect().width : 0.0f) -
                                     (getMarginLeft() + getBorderBoxWidth())
                               : getMarginLeft();
        const float overlap = m - room;
        if (overlap > 0) {
            // A marker 40 wide beside a margin of 32 overlaps by 8: in left-to-right text the item
            // moves 8 to the right and becomes 8 narrower, so its right edge stays where it was.
            offsetPosition(rtl ? -overlap : overlap, 0);
            setSize(getWidth() - overlap, getHeight());
        }
        decorator_->offsetPosition(rtl ? pad + getWidth() : -(m + pad), 0);
        return;
    }
    if (textFirst) {
        const PropertyValue t = view.getProperty(kListTextIndent);
        const float number = t.isNumber() ? t.asFloat() : 0.0f;
        // When text comes first, the marker's room is a first-line indent, so later lines can run
        // under the marker. A marker 20 wide with a text indent of 10 at scale 1 gives 30 px.
        view.setProperty(kListTextIndent,
                         PropertyValue::fromFloat(m + scale * number, PropertyValue::px), true);
    } else {
        // When something other than text comes first, an indent would not move it. The content is
        // narrowed by the rounded-up marker width instead, and doLayout later shifts the first
        // child by the same amount.
        setSize(getWidth() - std::ceil(m), getHeight());
    }
    if (rtl) decorator_->offsetPosition(getMarginLeft() + getBorderBoxWidth() - m + pad, 0);
}

// Creates and places the marker, lays out the text, and then settles the marker according to how
// that went. prepare must have run, because the number, the style and the template come from it.
LayoutResult ListItem::doLayout(const std::shared_ptr<LayoutContext>& context,
                                const std::shared_ptr<ContentFlowIterator>& flow) {
    const OrientedPropertyList& view = getOrientedProperties();
    const bool outside =
        listSymbolOf(view.getProperty(kListStylePosition), kListOutside) == kListOutside;
    view.setProperty(kListSelection, PropertyValue::fromSymbol(qzSymbol("disabled")), true);
    const auto section = listSectionOf(flow);
    bool textFirst = true;
    // An item continued from the page before shows no marker again.
    if (!(flow && flow->startsMidContent(false))) {
        const auto structure = flow ? flow->getCurrentStructure() : nullptr;
        textFirst = !structure || structure->getType() == kListTextType;
        marker_ = ListStyleAbstract::create(listStyle_, number_, markerTemplate_);
        decorator_ = createDecorator(section, context);
        if (decorator_) {
            // The marker is placed and added before the text is laid out. The text then sees the
            // changed width or indent, and the first content child follows the marker at index 1.
            placeDecorator(outside, textFirst);
            addChild(decorator_);
        }
    }

    LayoutResult result = TextContent::doLayout(context, flow);
    if (decorator_ || !result.isEmpty()) {
        // The marker counts as one unit of the item's element in the result, next to the length of
        // its text. The paths that drop the marker have to take this unit back.
        if (decorator_ && !result.isEmpty()) result.addElementRangeAlways(getElementId(), 1);
        if (result.hasStatus(LayoutResult::kStatus3)) {
            if (result.hasStatus(LayoutResult::kDoesNotFit)) {
                // The local result gives its unit back here, and removeDecorator does the same for
                // the member layoutResult. The marker goes too, so it is not left behind when its
                // text does not fit.
                if (decorator_) result.removeLastLength(getElementId(), 1);
                removeDecorator();
            } else if (decorator_) {
                // The text's pass status (its flow ended) goes with the marker.
                LayoutResult markerOnly = layoutMarkerOnly();
                markerOnly.setStatus(result.getStatus(), true);
                return markerOnly;
            }
        } else {
            // The marker is moved sideways first; the vertical step in alignBaselines comes last
            // because it works on the final set of children and may set the height anew.
            alignDecorator();
            const auto& children = getChildren();
            if (decorator_ && !outside && !textFirst && children.size() >= 2) {
                // Moves the first content child clear of an inside marker, by the same rounded
                // width that placeDecorator took from the item.
                children[1]->offsetPosition(std::ceil(decorator_->getMarkerWidth()), 0);
            }
            if (decorator_ && listStyle_ == kListImageStyle) {
                // A picture marker's baseline equals its height, so the item becomes at least as
                // tall as the picture even when its text is lower.
                setSize(getWidth(), std::max(getHeight(), decorator_->getMarkerBaseline()));
            }
            alignBaselines();
        }
    }
    // With neither marker nor text the item has placed nothing, so the context is told to forget
    // the element.
    if (!decorator_ && result.isEmpty() && context) context->removeElement(getElementId());
    return result;
}

// Brings the marker next to text that does not begin at the item's starting edge. Left-to-right
// text needs this when centred or right aligned, right-to-left text when centred or left aligned;
// otherwise the marker stays put.
void ListItem::alignDecorator() {
    if (!decorator_) return;
    const OrientedPropertyList& view = getOrientedProperties();
    const qzsdk::SymbolID alignment =
        listSymbolOf(view.getProperty(kListTextAlignment), qzSymbol("justify"));
    const bool rtl = listSymbolOf(view.getProperty(kListBidi), qzSymbol("ltr")) == kListRtl;
    const Rectangle d = decorator_->getBorderRect(this);
    if (!rtl && (alignment == qzSymbol("center") || alignment == qzSymbol("right"))) {
        // Starts at the item's far edge and falls to the leftmost edge of the content children.
        float e = getMarginLeft() + getBorderBoxWidth();
        for (const Container* child : getChildren()) {
            if (child != decorator_) e = std::min(e, listNormalised(child->getBorderRect(this)).x);
        }
        // The marker's right edge, also for a negative width, where x itself is the right edge. A
        // marker at x -20 and 20 wide ends at 0, so text starting at 100 moves it by 100.
        const float start = d.width >= 0 ? d.x + d.width : d.x;
        decorator_->offsetPosition(e - start, 0);
    } else if (rtl && (alignment == qzSymbol("center") || alignment == qzSymbol("left"))) {
        // The mirrored case: e grows to the rightmost content edge, and the marker's left edge is
        // moved onto it.
        float e = getMarginLeft();
        for (const Container* child : getChildren()) {
            if (child == decorator_) continue;
            const Rectangle r = listNormalised(child->getBorderRect(this));
            e = std::max(e, r.x + r.width);
        }
        const float start = d.x + (d.width < 0 ? d.width : 0.0f);
        decorator_->offsetPosition(e - start, 0);
    }
}

// Goes depth first in child order and skips null entries. A container without children gives null;
// the container passed in is never returned itself.
const Container* ListItem::findFirstLeaf(const Container* container) {
    for (const Container* child : container->getChildren()) {
        if (!child) continue;
        if (child->getChildren().empty()) return child;
        if (const Container* leaf = findFirstLeaf(child)) return leaf;
    }
    return nullptr;
}

// Returns how far down the first content child has its baseline and sets isLine when that comes
// from a text line. With fewer than two children, so no content beside a marker, it answers 0 and
// false.
float ListItem::getFirstBaseline(bool& isLine) const {
    isLine = false;
    const auto& children = getChildren();
    if (children.size() < 2) return 0.0f;
    const Container* first = children[children[0] == decorator_ ? 1 : 0];
    if (first->getContentType() == kListTextLineContent) {
        isLine = true;
        return static_cast<const TextLine*>(first)->getBaseline() + first->getMarginTop();
    }
    const Container* leaf = findFirstLeaf(first);
    // A container without a leaf has no baseline, so its bottom edge serves as one.
    if (!leaf) return first->getContentRect(this).height + first->getMarginTop();
    float sums = 0.0f;
    // Climbs from the leaf to the item and adds up the top margins and paddings on the way. A text
    // line met during the climb replaces the leaf, because the baseline belongs to the line and
    // not to a box inside it.
    for (const Container* c = leaf->getParent(); c && c != this; c = c->getParent()) {
        sums += c->getMarginTop() + c->getPaddingTop();
        if (c->getContentType() == kListTextLineContent) leaf = c;
    }
    isLine = leaf->getContentType() == kListTextLineContent ||
             (leaf->getParent() && leaf->getParent()->getContentType() == kListTextLineContent);
    if (leaf->getContentType() == kListTextLineContent) {
        return static_cast<const TextLine*>(leaf)->getBaseline() + leaf->getMarginTop() + sums;
    }
    // Content that is not a line, such as a picture, is taken to stand on its bottom edge.
    return leaf->getContentRect(this).height + sums + leaf->getMarginTop();
}

// Brings the marker and the first line onto one baseline by lowering whichever is higher; nothing
// is moved up.
void ListItem::alignBaselines() {
    if (!decorator_) return;
    bool isLine = false;
    const float c = decorator_->getMarkerBaseline() - getFirstBaseline(isLine);
    const auto& children = getChildren();
    if (c <= 0) {
        // With a marker baseline of 12 and a text baseline of 20, c is -8 and the marker moves
        // down by 8. Beside content that has no line it stays at the top.
        if (isLine) decorator_->offsetPosition(0, -c);
        return;
    }
    if (children.size() < 2) return;
    float top = 0.0f;
    float bottom = 0.0f;
    bool any = false;
    for (Container* child : children) {
        if (child == decorator_) continue;
        // With a marker baseline of 30 and a text baseline of 20, c is 10 and every content child
        // moves down by 10, which keeps their distances from each other.
        child->offsetPosition(0, c);
        const Rectangle r = child->getBorderRect(this);
        const float childBottom = r.y + child->getContentRect(this).height;
        top = any ? std::min(top, r.y) : r.y;
        bottom = any ? std::max(bottom, childBottom) : childBottom;
        any = true;
    }
    // The height covers both the shifted content and the marker: content spanning 40 with a shift
    // of 10 needs 50, which also holds a marker 35 high.
    setSize(getWidth(), std::max(decorator_->getMarginRect(this).height, bottom - top + c));
}

// Sizes the item for its marker alone and reports the marker's one unit as the whole result;
// doLayout then copies the status of the text pass onto it.
LayoutResult ListItem::layoutMarkerOnly() {
    LayoutResult result;
    result.addElementRangeAlways(getElementId(), 1);
    const float m = decorator_ ? decorator_->getMarkerWidth() : 0.0f;
    // A tightly fitted item shrinks to its marker but does not grow beyond its present width.
    const float width = m < getWidth() && isFitTight() ? m : getWidth();
    float height = getHeight();
    if (isFitTight() || !getWidthValue().isUnset()) {
        RunFontInfo& font = getPropertyList()->getFontInfo();
        // One line of the item's font: an ascent of 10 and a descent of -3 give a height of 13.
        height = font.getAscent() - font.getDescent();
    }
    setSize(width, height);
    return result;
}

// Takes the marker back from both the recorded positions and the children. Without a marker it
// does nothing, so a second call is harmless.
void ListItem::removeDecorator() {
    if (!decorator_) return;
    const qzsdk::ElementID id = decorator_->getElementId();
    const int64_t first = decorator_->getStartPosition().getElementOffset().value();
    const int64_t last = decorator_->getEndPosition().getElementOffset().value();
    // Both ends belong to the range, hence the 1: a marker that starts and ends at the same offset
    // gives back one unit.
    layoutResult.removeLastLength(getElementId(), static_cast<uint32_t>(last - first + 1));
    // Collected first and discarded afterwards, because discarding changes the child list that the
    // loop walks through.
    std::vector<Container*> decorators;
    for (Container* child : getChildren()) {
        if (child && child->getContentType() == kListDecoratorContent &&
            child->getElementId() == id) {
            decorators.push_back(child);
        }
    }
    for (Container* child : decorators) discardChild(child);
    // The decorator is gone from the children by now, and the other methods take a null pointer
    // here as an item without a marker.
    decorator_ = nullptr;
}

// Inside a list the text may use the indent less an estimated marker width: a width of 268, an
// indent of 32 and an estimate of 20 give 280. Under any other parent, or none, the rule of
// TextContent applies.
float ListItem::getAvailableWidth(const Container* child) const {
    const Container* parent = getParent();
    if (!parent || parent->getContentType() != 6) return TextContent::getAvailableWidth(child);
    const auto* list = static_cast<const ListContent*>(parent);
    const RenderPropertyList* style =
        child ? child->getPropertyList().get() : getPropertyList().get();
    // The estimate depends on the font size of the child if one is given, else of the item; 12
    // stands in when there is no style.
    const float fontSize = style ? MeasureContext(style, 0).getEmSize() : 12.0f;
    float width = getWidth() + static_cast<float>(indent_) -
                  estimateMarkerWidth(list->getListStyle(), fontSize);
    if (child) width -= child->getMarginLeft() + child->getMarginRight();
    return width;
}

bool ListItem::adjustPositionsAfterLayout(RenderParagraph& paragraph) {
    // Applies to the paragraph that carries the item's own element id, and only when the item
    // itself sets a text indent, which placeDecorator does for an inside marker in front of text.
    if (listSetsLocally(*this, kListTextIndent) && paragraph.elementId() == getElementId() &&
        paragraph.properties()) {
        // Removed, not set to nothing: a value of nothing would hide the item's indent from
        // the paragraph when it is laid out again.
        if (const auto& own = paragraph.properties()->getProperties())
            own->unsetProperty(kListTextIndent, false);
    }
    return TextContent::adjustPositionsAfterLayout(paragraph);
}

void ListItem::layoutRemainder(const RenderParagraph& paragraph, uint32_t count) {
    // The base class goes first, because the checks below judge what is left in layoutResult after
    // it has run.
    TextContent::layoutRemainder(paragraph, count);
    if (!decorator_) return;
    const auto& positions = layoutResult.getPositions();
    // A remaining length of exactly 1 is the unit that stands for the marker, so no text of the
    // item is left in the layout.
    if (!positions || layoutResult.laidOutLengthExcluding({}) != 1) return;
    if (paragraph.elementId() == 0) return;
    // The model supplies the paragraph's start and length for the test below: with a start of 5,
    // 20 characters and a start offset of 0, a count of 25 means that the whole paragraph went.
    const qzsdk::__Paragraph& model = paragraph.paragraph();
    // The whole paragraph was taken back: the marker has no text left beside it.
    if (count == paragraph.startOffset + model.getStart() + model.charLength()) removeDecorator();
}

}  // namespace qz
