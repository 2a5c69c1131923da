// Rotated views of render property lists: the one-turn name table, the aspect-ratio
// inversion and the border-style rule.
#include "qz/render/content/OrientedPropertyList.h"

#include <atomic>
#include <unordered_map>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/StyleSymbols.h"

namespace qz {

using qzsdk::ElementTypeExt;
using qzsdk::PropertyName;
using qzsdk::PropertyValue;

namespace {

using NameTable = std::unordered_map<PropertyName, PropertyName>;

// Closes four names into a ring in the order top, right, bottom, left, so one turn takes each name
// to the next and four turns bring it back. A name can belong to one ring only, since a later
// entry for the same key replaces the earlier one.
void addCycle(NameTable& table, PropertyName top, PropertyName right, PropertyName bottom,
              PropertyName left) {
    table[top] = right;
    table[right] = bottom;
    table[bottom] = left;
    table[left] = top;
}

// A pair repeats after two turns: one or three turns exchange the names, while zero or two leave
// them as they are.
void addSwap(NameTable& table, PropertyName a, PropertyName b) {
    table[a] = b;
    table[b] = a;
}

// The renderer's page-margin properties, registered at session start (0 until then).
std::atomic<PropertyName> gPageMargins[4] = {0, 0, 0, 0};

NameTable buildTable() {
    using namespace sym;
    NameTable t;
    addCycle(t, kMarginTop, kMarginRight, kMarginBottom, kMarginLeft);
    addCycle(t, kPaddingTop, kPaddingRight, kPaddingBottom, kPaddingLeft);
    addCycle(t, kTop, kRight, kBottom, kLeft);
    addCycle(t, kBorderColorTop, kBorderColorRight, kBorderColorBottom, kBorderColorLeft);
    addCycle(t, kBorderStyleTop, kBorderStyleRight, kBorderStyleBottom, kBorderStyleLeft);
    addCycle(t, kBorderWeightTop, kBorderWeightRight, kBorderWeightBottom, kBorderWeightLeft);
    addCycle(t, kUserMarginTop, kUserMarginRight, kUserMarginBottom, kUserMarginLeft);
    // Corners must run clockwise from the top left to agree with the sides. One turn takes top to
    // right and left to top, so the corner between top and left has to become the one between
    // right and top, the top right.
    addCycle(t, kRadiusTopLeft, kRadiusTopRight, kRadiusBottomRight, kRadiusBottomLeft);
    addSwap(t, kWidth, kHeight);
    addSwap(t, kMinWidth, kMinHeight);
    addSwap(t, kMaxWidth, kMaxHeight);
    addSwap(t, kBackgroundSizeX, kBackgroundSizeY);
    return t;
}

// Built once, thread-safely, on first use; never changed afterwards.
const NameTable& nameTable() {
    static const NameTable table = buildTable();
    return table;
}

// One quarter turn of a name; the name itself when the table has no entry.
PropertyName turnOnce(PropertyName name) {
    const NameTable& table = nameTable();
    const auto it = table.find(name);
    if (it != table.end()) return it->second;
    // Page-margin names are known only at run time, so they cannot be in the constant table and
    // are searched for here.
    for (int side = 0; side < 4; ++side) {
        const PropertyName n = gPageMargins[side].load(std::memory_order_relaxed);
        // An unregistered slot holds 0 and must not match, or a name of 0 would count as a page
        // margin.
        if (n != 0 && n == name) {
            // Stored in the order top, right, bottom, left.
            const PropertyName next = gPageMargins[(side + 1) & 3].load(std::memory_order_relaxed);
            // The index wraps, so left (3) is followed by top (0). If the next slot is still 0,
            // the name stays as it is instead of turning into 0, which ends name lists elsewhere.
            return next != 0 ? next : name;
        }
    }
    return name;
}

// These two names are not in the turn table: a turn keeps the name and inverts the value, which
// convertAspect() does.
bool isAspectRatio(PropertyName name) {
    return name == sym::kMinAspectRatio || name == sym::kMaxAspectRatio;
}

// The border style of the same logical side as a border weight, or 0.
PropertyName styleOfWeight(PropertyName name) {
    // Works on names before they are mapped. The caller looks the style up through the same view,
    // so weight and style are turned together and still belong to the same side.
    switch (name) {
        case sym::kBorderWeightTop:
            return sym::kBorderStyleTop;
        case sym::kBorderWeightLeft:
            return sym::kBorderStyleLeft;
        case sym::kBorderWeightBottom:
            return sym::kBorderStyleBottom;
        case sym::kBorderWeightRight:
            return sym::kBorderStyleRight;
        default:
            return 0;
    }
}

// A null pointer throws the same exception that shared_from_this() throws for a list no shared
// pointer owns, so callers have one failure to handle.
std::shared_ptr<const RenderPropertyList> sharedOf(const RenderPropertyList* list) {
    if (list == nullptr) throw std::bad_weak_ptr();
    return list->shared_from_this();
}

}  // namespace

QuarterTurns QuarterTurns::fromWritingMode(qzsdk::SymbolID writingMode, int base) {
    int count = 0;
    if (writingMode == sym::kVerticalLr) {
        count = 3;
    } else if (writingMode == sym::kVerticalRl) {
        count = 1;
    }
    // The mask also brings negative differences into 0-3: vertical_rl (1) over a base of 3 gives
    // -2, and -2 & 3 is 2.
    return QuarterTurns((count - base) & 3);
}

// The argument order matters, because turnOnce() takes the following slot as the next side. The
// four stores are separate, so register the names before any view has to rotate them; a lookup
// running meanwhile could find only some of them.
void registerPageMarginNames(PropertyName top, PropertyName right, PropertyName bottom,
                             PropertyName left) {
    gPageMargins[0] = top;
    gPageMargins[1] = right;
    gPageMargins[2] = bottom;
    gPageMargins[3] = left;
}

// A null shared pointer is accepted here: reads then find nothing and writes do nothing. The
// constructors taking a raw pointer throw instead.
OrientedPropertyList::OrientedPropertyList(std::shared_ptr<const RenderPropertyList> list)
    : list_(std::move(list)) {}

OrientedPropertyList::OrientedPropertyList(std::shared_ptr<const RenderPropertyList> list,
                                           int turns)
    : list_(std::move(list)), turns_(turns) {}

OrientedPropertyList::OrientedPropertyList(std::shared_ptr<RenderPropertyList> const& list)
    : list_(list) {}

OrientedPropertyList::OrientedPropertyList(std::shared_ptr<RenderPropertyList> const& list,
                                           int turns)
    : list_(list), turns_(turns) {}

OrientedPropertyList::OrientedPropertyList(const RenderPropertyList* list)
    : list_(sharedOf(list)) {}

OrientedPropertyList::OrientedPropertyList(const RenderPropertyList* list, int turns)
    : list_(sharedOf(list)), turns_(turns) {}

OrientedPropertyList::OrientedPropertyList(RenderPropertyList* list) : list_(sharedOf(list)) {}

OrientedPropertyList::OrientedPropertyList(RenderPropertyList* list, int turns)
    : list_(sharedOf(list)), turns_(turns) {}

PropertyName OrientedPropertyList::mapName(PropertyName name) const {
    // Four turns bring every name back: a count outside 0-3 maps like its remainder.
    const int turns = turns_.value() & 3;
    // With three turns margin top goes to right, bottom and then left, while width goes to height,
    // width and height again.
    for (int i = 0; i < turns; ++i) name = turnOnce(name);
    return name;
}

// One turn is enough to decide, since a name in a ring or pair changes on its first step. Page
// margins count only once they have been registered.
bool OrientedPropertyList::isOrientationDependent(PropertyName name) {
    return isAspectRatio(name) || turnOnce(name) != name;
}

// Used for both reads and writes. With one turn a ratio of 2 is stored as 0.5 and read back as 2,
// so callers only see values in their own orientation. Values that are not floats pass through
// unchanged.
PropertyValue OrientedPropertyList::convertAspect(PropertyName name, PropertyValue value) const {
    if (!isAspectRatio(name)) return value;
    for (int i = 0; i < (turns_.value() & 3) && value.isFloat(); ++i) {
        const float x = value.asFloat();
        // An aspect ratio of 0 has no inverse; it stays 0 rather than becoming infinite.
        value = PropertyValue::fromFloat(x != 0.0f ? 1.0f / x : 0.0f, PropertyValue::px);
    }
    return value;
}

PropertyValue OrientedPropertyList::getProperty(PropertyName name) const {
    return getProperty(name, PropertyValue::Unset, styleOfWeight(name) != 0);
}

PropertyValue OrientedPropertyList::getProperty(PropertyName name,
                                                PropertyValue const& fallback) const {
    return getProperty(name, fallback, styleOfWeight(name) != 0);
}

PropertyValue OrientedPropertyList::getProperty(PropertyName name, PropertyValue const& fallback,
                                                bool borderStyleRule) const {
    if (borderStyleRule) {
        if (const PropertyName style = styleOfWeight(name)) {
            // The style is asked for by its unmapped name, and the recursive call maps it. The
            // default of none makes a weight 0 when no style is set, even if the caller gave
            // another fallback or the view has no list.
            const PropertyValue s =
                getProperty(style, PropertyValue::fromSymbol(sym::kNone), false);
            if (s.getPayload() == sym::kNone || s.getPayload() == sym::kNull) {
                return PropertyValue::fromFloat(0.0f, PropertyValue::px);
            }
        }
    }
    if (!list_ || !list_->getProperties()) return fallback;
    const PropertyValue v = list_->getProperties()->getProperty(ElementTypeExt{mapName(name)});
    if (v.isUnset()) return fallback;
    // The original name can be used here because mapping never changes an aspect-ratio name.
    return convertAspect(name, v);
}

bool OrientedPropertyList::hasProperty(PropertyName name, bool transitive) const {
    return list_ && list_->getProperties() &&
           list_->getProperties()->hasProperty(mapName(name), transitive);
}

bool OrientedPropertyList::existsIncludingAncestor(PropertyName name) const {
    return list_ && list_->getProperties() &&
           list_->getProperties()->existsIncludingAncestor(mapName(name));
}

uint32_t OrientedPropertyList::getColor(PropertyName name, PropertyValue const& fallback) const {
    const PropertyValue v = getProperty(name, fallback);
    if (v.isNumber()) {
        const uint32_t c = v.isFloat() ? v.asUnsignedInt() : v.getPayload();
        // 0x336699 becomes 0xff336699, while 0x80336699 keeps its alpha. A number with zero alpha
        // therefore cannot express transparency; the symbol none does.
        return c < 0x1000000u ? c | 0xff000000u : c;
    }
    if (v.getKind() == PropertyValue::kSymbol && v.getPayload() == sym::kNone) return 0;
    return 0xff000000u;
}

int OrientedPropertyList::getDpi() const {
    return list_ ? list_->getDpi() : 72;
}

RenderPropertyList* OrientedPropertyList::mutableList() const {
    // Views write through the list they were made from; the list is never a true constant.
    return const_cast<RenderPropertyList*>(list_.get());
}

// Const because the view itself does not change; the shared list does, and every other holder of
// that list sees the new value. Without a list the call does nothing.
void OrientedPropertyList::setProperty(PropertyName name, PropertyValue const& value,
                                       bool flag) const {
    if (RenderPropertyList* list = mutableList()) {
        list->setProperty(mapName(name), convertAspect(name, value), flag);
    }
}

void OrientedPropertyList::setPropertyIfAbsent(PropertyName name, PropertyValue const& value,
                                               bool flag) const {
    // The test and the write go through the same mapping: with one turn, margin top both checks
    // and sets margin right.
    if (value.isUnset() || hasProperty(name, false)) return;
    setProperty(name, value, flag);
}

void OrientedPropertyList::unsetProperty(PropertyName name) const {
    if (list_ && list_->getProperties()) list_->getProperties()->unsetProperty(mapName(name), true);
}

// The mapped name is used on both sides, so source and target are both addressed by stored names
// and the value is copied without inverting aspect ratios.
void OrientedPropertyList::moveProperties(RenderPropertyList& source,
                                          const qzsdk::ElementTypeExt* names, bool remove) const {
    RenderPropertyList* target = mutableList();
    if (target == nullptr || !target->getProperties() || !source.getProperties() ||
        names == nullptr) {
        return;
    }
    for (; static_cast<PropertyName>(*names) != 0; ++names) {
        const ElementTypeExt mapped{mapName(static_cast<PropertyName>(*names))};
        const PropertyValue v = source.getProperties()->getProperty(mapped);
        // Skipping unset values keeps whatever the target already holds under that name.
        if (v.isUnset()) continue;
        target->getProperties()->setProperty(mapped, v);
        // Removal follows the copy, so with remove the source must not be the target's own list:
        // the value just written would be unset again.
        if (remove) source.getProperties()->unsetProperty(mapped, true);
    }
}

void OrientedPropertyList::moveProperties(RenderPropertyList& source, const PropertyName* names,
                                          bool remove) const {
    RenderPropertyList* target = mutableList();
    if (target == nullptr || !source.getProperties() || names == nullptr) return;
    for (; *names != 0; ++names) {
        const PropertyName mapped = mapName(*names);
        const PropertyValue v = source.getProperties()->getProperty(mapped);
        if (v.isUnset()) continue;
        // Calls the target list's setter directly because the name is already mapped; this view's
        // setProperty() would turn it a second time.
        target->setProperty(mapped, v, true);
        if (remove) source.getProperties()->unsetProperty(mapped, true);
    }
}

// Both names go through the view, so with an odd number of turns this asks for the stored height
// and minimum height.
bool hasWidthOrMinWidth(OrientedPropertyList const& view) {
    return view.hasProperty(sym::kWidth, true) || view.hasProperty(sym::kMinWidth, true);
}

}  // namespace qz
