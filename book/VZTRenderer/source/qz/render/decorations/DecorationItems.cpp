// Rectangles with what they were cut from, the map's reading interface, and the three styles
// of custom decorations read from their property lists.
#include "qz/render/resources/DecorationItems.h"

#include "qz/graphics/Color.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/decorations/DecorationIterators.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/layout/Container.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Classifies rectangles by the container they came from, gives read access to the map's items, and
// reads decoration styles from property lists. fromContainer settles the flags that layout code
// later tests, such as inline image or vertical text. The style readers share two helpers that
// write a field only when the property is a number, so the defaults of each style struct fill
// whatever the list leaves out.
constexpr int kRectImageType = 2;
constexpr int kRectVectorType = 4;
// Has to stay equal to kGlossTextLineType in the gloss code, as both are compared with
// getContentType.
constexpr int kRectTextLineType = 19;

// A colour property as 0xAARRGGBB (opaque when the value has no alpha byte); none when the
// value is not a number.
bool decorationStyleColor(const qzsdk::__PropertyList& list, qzsdk::SymbolID name, uint32_t& out) {
    const qzsdk::PropertyValue v = list.getProperty(name);
    if (!v.isNumber()) return false;
    // A float is converted to an unsigned integer first, while other numbers are taken straight
    // from the payload. On the false return above, out keeps its earlier value.
    out = Color(v.isFloat() ? v.asUnsignedInt() : v.getPayload());
    return true;
}

bool decorationStyleLength(const qzsdk::__PropertyList& list, qzsdk::SymbolID name, float& out) {
    const qzsdk::PropertyValue v = list.getProperty(name);
    if (!v.isNumber()) return false;
    out = v.asFloat();
    return true;
}

// False for a container without a property list and for a value that is not a symbol, so a number
// with the same payload does not match.
bool symbolPropertyIs(const Container& c, qzsdk::SymbolID name, qzsdk::SymbolID value) {
    if (!c.getPropertyList()) return false;
    const qzsdk::PropertyValue v = c.getPropertyList()->getProperty(name);
    return v.isSymbol() && v.getPayload() == value;
}

}  // namespace

// A null container yields the bare rectangle with the default flags, so callers may pass
// rectangles that have no source.
RectInfo RectInfo::fromContainer(const Rectangle& r, const Container* container) {
    RectInfo info(r);
    if (container == nullptr) return info;
    info.contentType = container->getContentType();
    const Container* parent = container->getParent();
    // An image is inline only when its direct parent is a text line; one nested deeper is not
    // flagged.
    info.inlineInTextLine = info.contentType == kRectImageType && parent != nullptr &&
                            parent->getContentType() == kRectTextLineType;
    // Lines carry no flag that takes their words out of the text, so every line counts.
    info.countsAsText = info.contentType == kRectTextLineType;
    info.nonTextDrawing = info.contentType == kRectVectorType &&
                          symbolPropertyIs(*container, qzsdk::qzSymbol("zrv_content_type"),
                                           qzsdk::qzSymbol("nontext"));
    const qzsdk::PropertyValue mode =
        container->getPropertyList()
            ? container->getPropertyList()->getProperty(qzsdk::qzSymbol("writing_mode"))
            : qzsdk::PropertyValue();
    // Horizontal is the fallback: an absent list, an unset mode or a non-symbol value all count as
    // horizontal, and only a symbol other than horizontal_tb makes the text vertical.
    info.horizontal = !mode.isSymbol() || mode.getPayload() == qzsdk::qzSymbol("horizontal_tb");
    return info;
}

// The cursor yields raw pointers while the list keeps its shared ownership, so a pointer is good
// only as long as its item lives.
std::shared_ptr<IClientIterator<DecorationInfoMap::Item>> DecorationInfoMap::begin() const {
    return std::make_shared<SharedPtrClientIteratorImpl<Item, ItemList::const_iterator>>(
        itemList_.begin());
}

std::shared_ptr<IClientIterator<DecorationInfoMap::Item>> DecorationInfoMap::end() const {
    return std::make_shared<SharedPtrClientIteratorImpl<Item, ItemList::const_iterator>>(
        itemList_.end());
}

// Walks the whole list on each call, so the cost grows with the number of items.
size_t DecorationInfoMap::size() const {
    size_t n = 0;
    for (auto it = itemList_.begin(); it != itemList_.end(); ++it) ++n;
    return n;
}

// The identity leaves coordinates unchanged for a caller that applies it.
GenericMatrix33<double> DecorationInfoMap::getPageTransform() const {
    return GenericMatrix33<double>::identity();
}

// An unknown style id gives the same result as a style with no properties: the defaults.
DecorationStyle DecorationStyle::read(const StyleStorage& storage, uint32_t styleId) {
    const auto list = storage.getStyle(styleId);
    return list ? fromProperties(*list) : DecorationStyle{};
}

// The bottom border stands for the whole border and the bottom left radius for all corners; values
// set on other sides are not read.
DecorationStyle DecorationStyle::fromProperties(const qzsdk::__PropertyList& list) {
    DecorationStyle s;
    decorationStyleColor(list, qzsdk::qzSymbol("text_color"), s.textColor);
    decorationStyleColor(list, qzsdk::qzSymbol("text_background_color"), s.backgroundColor);
    decorationStyleColor(list, qzsdk::qzSymbol("border_color_bottom"), s.borderColor);
    decorationStyleLength(list, qzsdk::qzSymbol("border_weight_bottom"), s.borderWidth);
    decorationStyleLength(list, qzsdk::qzSymbol("border_radius_bottom_left"), s.cornerRadius);
    return s;
}

// Reads the same three border properties as DecorationStyle, without the text and background
// colours.
FrameStyle::FrameStyle(const qzsdk::__PropertyList& list) {
    decorationStyleColor(list, qzsdk::qzSymbol("border_color_bottom"), color);
    decorationStyleLength(list, qzsdk::qzSymbol("border_weight_bottom"), weight);
    decorationStyleLength(list, qzsdk::qzSymbol("border_radius_bottom_left"), cornerRadius);
}

// An underline has no corners, so only the bottom border's colour and weight are read.
UnderlineStyle::UnderlineStyle(const qzsdk::__PropertyList& list) {
    decorationStyleColor(list, qzsdk::qzSymbol("border_color_bottom"), color);
    decorationStyleLength(list, qzsdk::qzSymbol("border_weight_bottom"), weight);
}

}  // namespace qz
