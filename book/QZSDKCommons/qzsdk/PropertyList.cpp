// The properties of one model object or style: a table from property name to value, with
// links to the style the list is based on and to the list of its container parent.
#include "qzsdk/PropertyList.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <unordered_set>

#include "search/ConditionEvaluator.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"

namespace qzsdk {

namespace {

using PV = PropertyValue;

// Stores properties in a small open-addressing hash table and answers queries by walking two kinds
// of links: the style a list is based on, then its container parent. A 64-bit mask per list
// records which of the properties with a presence bit are set, so many questions need no probing.
// Setters turn shorthands, floats and font sizes into a normal form before storing, and readers
// resolve inheritance, parameters and relative font sizes on the way out. The setters of both
// links refuse cycles, because the walks run until a link is null.
constexpr SymbolID kFontSize = qzSymbol("font_size");
constexpr SymbolID kInherit = qzSymbol("inherit");
constexpr SymbolID kFloat = qzSymbol("float");
constexpr SymbolID kRender = qzSymbol("render");
constexpr SymbolID kStyleName = qzSymbol("style_name");
constexpr SymbolID kVztId = qzSymbol("vzt_id");
constexpr SymbolID kConditionalProperties = qzSymbol("qz.conditional_properties");

// Nested parameter references and printed property lists deeper than this are cut off:
// a book could make them refer to each other without end.
constexpr int kMaxDepth = 64;

std::uint8_t attributeOf(PropertyName name) {
    auto const& a = __PropertyList::gPropertyAttributes;
    // Names past the table get 0x40: the low seven bits say 64, which means no presence bit, and
    // the clear top bit means the property propagates to children.
    return name < a.size() ? a[name] : 0x40;
}

// The presence-mask bit of a property, or 0 when it has none.
std::uint64_t bitOf(PropertyName name) {
    unsigned bit = attributeOf(name) & 0x7F;
    // An attribute of 0x85 gives bit 5, so the mask is 0x20; its top bit marks the property as not
    // propagating.
    return bit < 64 ? std::uint64_t{1} << bit : 0;
}

bool propagates(PropertyName name) {
    return (attributeOf(name) & 0x80) == 0;
}

bool isEm(PV const& v) {
    return v.getKind() == 0x103 || v.getKind() == 0x403;
}

// The four properties that a shorthand stands for; 0 for other names.
SymbolID shorthandBase(PropertyName name) {
    switch (name) {
        case qzSymbol("margin"):
        case qzSymbol("padding"):
        case qzSymbol("border_color"):
        case qzSymbol("border_style"):
        case qzSymbol("border_weight"):
            // The four sides have consecutive ids right after the shorthand, and callers loop from
            // the first id to the first plus 3. Renumbering the symbols must keep them together.
            return name + 1;
        case qzSymbol("border_radius"):
            return qzSymbol("border_radius_top_left");
        default:
            return 0;
    }
}

// Font size is missing here because setProperty() raises the flag for it in a branch of its own.
bool changesFont(PropertyName name) {
    switch (name) {
        case qzSymbol("font_family"):
        case qzSymbol("font_style"):
        case qzSymbol("font_weight"):
        case qzSymbol("font_stretch"):
        case qzSymbol("font_scale"):
        case qzSymbol("line_height"):
        case qzSymbol("baseline_style"):
            return true;
        default:
            return false;
    }
}

// The low four bits hold the horizontal side and the next four the vertical one, so sides can be
// combined: top and left give 0x11. Center yields 0 here, since its bits depend on what else is
// named; setFloat() adds them.
std::uint32_t floatBitOf(SymbolID symbol) {
    switch (symbol) {
        case qzSymbol("top"):
            return 0x10;
        case qzSymbol("left"):
            return 0x1;
        case qzSymbol("bottom"):
            return 0x20;
        case qzSymbol("right"):
            return 0x2;
        case qzSymbol("snap_block"):
            return 0x100;
        default:
            return 0;
    }
}

// Guards against a typed parameter that leads to a value of another type: a number parameter whose
// target holds a symbol is rejected, and resolve() then returns the fallback.
bool fitsParameter(std::uint32_t type, PV const& v) {
    if (v.isUnset()) return false;
    switch (type) {
        case PV::SymbolParameter:
            return v.isSymbol();
        case PV::StringParameter:
            return v.isString();
        case PV::NumberParameter:
            return (v.getKind() & (PV::kFloatBit | PV::kIntegerBit)) != 0;
        case PV::ListParameter:
            return v.getKind() == PV::kList;
        case PV::StructureParameter:
            return v.getKind() == PV::kPropertyList;
        default:
            return false;
    }
}

// Names left out when one list is applied to another, so that the target keeps its own id, style
// name, layout name and the like.
bool skippedWhenApplied(PropertyName name) {
    return name == 4 || name == qzSymbol("id") ||
           (name >= qzSymbol("style_name") && name <= qzSymbol("reading_order_name")) ||
           name == qzSymbol("layout_name") || name == qzSymbol("component_name");
}

}  // namespace

std::shared_ptr<__PropertyList> createNewPropertyList(IDigitalBook const* book) {
    return std::make_shared<__PropertyList>(book);
}

// The table starts in the slots inside the object and moves to the heap on growth. A memberwise
// copy would therefore point at the source's slots; duplicate() is the way to copy a list.
__PropertyList::__PropertyList(IDigitalBook const* book) : table_(inline_), book_(book) {}

__PropertyList::~__PropertyList() = default;

// Returns the slot holding the name or the empty slot where it belongs. In a table of 16, name 5
// starts at slot 10, and name 13 also starts at 10 (26 & 15) and moves on to 11 when that is
// taken. The masking needs a capacity that is a power of two, and the loop ends because insert()
// keeps at least half the slots empty.
unsigned __PropertyList::slotOf(PropertyName name) const {
    unsigned mask = capacity() - 1;
    unsigned slot = (name * 2u) & mask;
    while (table_[slot].name != 0 && table_[slot].name != name) slot = (slot + 1) & mask;
    return slot;
}

__PropertyList::Entry const* __PropertyList::findOwn(PropertyName name) const {
    if (name == 0 || count_ == 0) return nullptr;
    std::uint64_t bit = bitOf(name);
    // A clear presence bit proves the name absent without touching the table. Names without a bit
    // have to be probed for.
    if (bit && !(mask_ & bit)) return nullptr;
    Entry const& e = table_[slotOf(name)];
    return e.name == name ? &e : nullptr;
}

__PropertyList::Entry const* __PropertyList::lookup(PropertyName name) const {
    if (name == 0) return nullptr;
    // A list's own entries, then its style's whole lookup, then its parent's when the name
    // propagates: the name's presence bit and propagation are read once for the whole walk.
    const std::uint64_t bit = bitOf(name);
    const bool viaParents = propagates(name);
    auto walk = [name, bit, viaParents](auto& self, __PropertyList const* list) -> Entry const* {
        for (; list != nullptr; list = viaParents ? list->parent_.get() : nullptr) {
            if (list->count_ != 0 && (bit == 0 || (list->mask_ & bit) != 0)) {
                // The same probe as slotOf(), done on the list being visited; both must change
                // together.
                const unsigned mask = list->capacity() - 1;
                for (unsigned slot = (name * 2u) & mask;; slot = (slot + 1) & mask) {
                    Entry const& e = list->table_[slot];
                    if (e.name == name) return &e;
                    if (e.name == 0) break;
                }
            }
            if (list->style_) {
                if (Entry const* e = self(self, list->style_.get())) return e;
            }
        }
        return nullptr;
    };
    return walk(walk, this);
}

// Turns the nearest entry into a usable value. References are followed from this list, not from
// the list where the entry was found, so a parameter in a style or parent sees this list's own
// settings.
PropertyValue __PropertyList::resolve(PropertyName name, PropertyValue const& fallback,
                                      int depth) const {
    Entry const* e = lookup(name);
    if (!e) return fallback;
    PV const& v = e->value;
    if (v.getKind() == PV::kSymbol && v.getPayload() == kInherit) {
        // An explicit inherit asks the parent directly, which also works for a property that does
        // not propagate. Without a parent the fallback stands in.
        return parent_ ? parent_->getPropertyDefault(name, fallback) : fallback;
    }
    if (v.isParameter()) {
        // The payload of a typed parameter is the name of another property. Two parameters that
        // name each other end here at the depth limit with the fallback.
        if (v.getKind() == PV::GenericParameter || v.getPayload() == 0 || depth >= kMaxDepth) {
            return fallback;
        }
        // Font size needs its own path, because em factors along the style chain have to be
        // multiplied.
        PV target = v.getPayload() == kFontSize ? resolveFontSize(fallback)
                                                : resolve(v.getPayload(), fallback, depth + 1);
        return fitsParameter(v.getKind(), target) ? target : fallback;
    }
    return v;
}

// Starts with the list's own size and multiplies in each em size met down the style chain: 2 em
// over a style of 1.5 em gives 3 em. The first size in another unit ends the walk. The parent is
// asked only when neither the list nor its styles set a size, so a relative result stays relative.
PropertyValue __PropertyList::resolveFontSize(PropertyValue const& fallback) const {
    Entry const* own = findOwn(kFontSize);
    PV running = own ? own->value : PV::Unset;
    for (__PropertyList const* s = style_.get(); s; s = s->style_.get()) {
        Entry const* e = s->findOwn(kFontSize);
        if (!e) continue;
        if (running.isUnset()) {
            running = e->value;
        } else if (isEm(e->value)) {
            float size = running.asFloat() * e->value.asFloat();
            // Clears both number bits and keeps the unit, then marks the value as a float: an
            // integer em, 0x403, becomes 0x103. On the next line px serves only to encode the
            // number, and its unit is dropped.
            std::uint32_t kind = (running.getKind() & ~0x500u) | PV::kFloatBit;
            running = PV(kind, PV::fromFloat(size, PV::px).getPayload());
        } else {
            break;
        }
    }
    if (running.isUnset() && parent_) return parent_->resolveFontSize(fallback);
    return running.isUnset() ? fallback : running;
}

PropertyValue __PropertyList::getPropertyDefault(PropertyName name,
                                                 PropertyValue const& fallback) const {
    if (name == kFontSize) return resolveFontSize(fallback);
    return resolve(name, fallback, 0);
}

PropertyValue __PropertyList::getPropertyDefault(ElementTypeExt name,
                                                 PropertyValue const& fallback) const {
    return getPropertyDefault(static_cast<PropertyName>(name), fallback);
}

// The flag is true when neither this list nor its styles hold the name, so the value, if there is
// one, comes from further up.
PropertyValue __PropertyList::getProperty(PropertyName name, bool* notLocal) const {
    if (notLocal) *notLocal = !hasProperty(name, false);
    return getPropertyDefault(name, PV::Unset);
}

PropertyValue __PropertyList::getProperty(ElementTypeExt name) const {
    return getPropertyDefault(static_cast<PropertyName>(name), PV::Unset);
}

bool __PropertyList::hasProperty(PropertyName name, bool transitive) const {
    // With a presence bit the answer comes from the masks alone; other names need the walk below.
    if (std::uint64_t bit = bitOf(name)) {
        return ((transitive ? getTransitiveBits() : getLocalBits()) & bit) != 0;
    }
    if (findOwn(name)) return true;
    if (style_ && style_->hasProperty(name, transitive)) return true;
    return transitive && parent_ && propagates(name) && parent_->hasProperty(name, true);
}

bool __PropertyList::hasProperty(ElementTypeExt name, bool transitive) const {
    return hasProperty(static_cast<PropertyName>(name), transitive);
}

bool __PropertyList::existsIncludingAncestor(PropertyName name) const {
    std::uint64_t bit = bitOf(name);
    if (bit) return (getTransitiveBits() & bit) != 0;
    // This walk climbs the parents whether or not the name propagates, unlike the one in
    // hasProperty().
    for (__PropertyList const* l = this; l; l = l->parent_.get()) {
        if (l->findOwn(name)) return true;
        if (l->style_ && l->style_->existsIncludingAncestor(name)) return true;
    }
    return false;
}

// Local means the list and its chain of styles. Parents are added by getTransitiveBits().
std::uint64_t __PropertyList::getLocalBits() const {
    std::uint64_t bits = 0;
    for (__PropertyList const* s = this; s; s = s->style_.get()) bits |= s->mask_;
    return bits;
}

std::uint64_t __PropertyList::getTransitiveBits() const {
    std::uint64_t bits = 0;
    for (__PropertyList const* l = this; l; l = l->parent_.get()) bits |= l->getLocalBits();
    return bits;
}

bool __PropertyList::isPropagated(ElementTypeExt name) {
    if (name >= gPropertyAttributes.size()) return false;
    return (gPropertyAttributes[name] & 0x80) == 0;
}

bool __PropertyList::nothingSet() const {
    for (__PropertyList const* l = this; l; l = l->parent_.get()) {
        for (__PropertyList const* s = l; s; s = s->style_.get()) {
            // Uses the entry count and not the mask, since a property without a presence bit
            // leaves no trace in the mask.
            if (s->count_ != 0) return false;
        }
    }
    return true;
}

void __PropertyList::grow() {
    unsigned newCapacity = capacity() * 2;
    auto table = std::make_unique<Entry[]>(newCapacity);
    Entry* old = table_;
    unsigned oldCapacity = capacity();
    // The new table and capacity must be in place before the loop, because slotOf() reads both to
    // find the new slots. The number of entries does not change.
    table_ = table.get();
    log2Capacity_++;
    for (unsigned i = 0; i < oldCapacity; ++i) {
        if (old[i].name == 0) continue;
        Entry& slot = table_[slotOf(old[i].name)];
        slot.name = old[i].name;
        slot.value = std::move(old[i].value);
    }
    if (old == inline_) {
        for (Entry& e : inline_) e = Entry{};
    }
    // Done last, as this assignment frees the previous heap table, which the loop was still
    // reading.
    heap_ = std::move(table);
}

void __PropertyList::insert(PropertyName name, PropertyValue const& value) {
    // Name 0 marks an empty slot, so it cannot be stored.
    if (name == 0) return;
    unsigned slot = slotOf(name);
    if (table_[slot].name == 0) {
        // Growing at half full keeps probes short and makes sure they meet an empty slot: a table
        // of 16 holds 8 entries and doubles on the ninth. Overwriting an existing name does not
        // grow it. The slot is looked up again because it depends on the capacity.
        if (count_ >= capacity() / 2) {
            grow();
            slot = slotOf(name);
        }
        count_++;
    }
    table_[slot].name = name;
    table_[slot].value = value;
    mask_ |= bitOf(name);
}

bool __PropertyList::removeOwn(PropertyName name) {
    if (!findOwn(name)) return false;
    unsigned mask = capacity() - 1;
    unsigned slot = slotOf(name);
    // A bare hole would cut off entries that had been pushed past it. With names 5 and 13 in slots
    // 10 and 11 of 16, clearing slot 10 alone would make 13 impossible to find.
    table_[slot] = Entry{};
    // Take out the rest of the cluster and put each entry back where probing finds it.
    std::vector<Entry> moved;
    for (unsigned i = (slot + 1) & mask; table_[i].name != 0; i = (i + 1) & mask) {
        moved.push_back(std::move(table_[i]));
        table_[i] = Entry{};
    }
    for (Entry& e : moved) {
        Entry& target = table_[slotOf(e.name)];
        target = std::move(e);
    }
    count_--;
    // This relies on a bit belonging to one name: another entry with the same bit would be hidden
    // from findOwn().
    mask_ &= ~bitOf(name);
    return true;
}

// Stores the value as given. Shorthands, float, render and font size get no special treatment
// here, unlike in the overload taking a PropertyName.
void __PropertyList::setProperty(ElementTypeExt name, PropertyValue const& value) {
    insert(static_cast<PropertyName>(name), value);
}

void __PropertyList::setFloat(PropertyValue const& value) {
    if (value.isSymbol()) {
        SymbolID s = value.getPayload();
        if (s == kInherit) {
            insert(kFloat, value);
            return;
        }
        // Center alone sets the center bit of both axes, 0x4 and 0x40. A symbol that has no bits
        // keeps its own id, stored as an integer.
        std::uint32_t bits = s == qzSymbol("center") ? 0x44 : floatBitOf(s);
        insert(kFloat, PV(PV::kIntegerBit, bits ? bits : s));
        return;
    }
    std::vector<PV> const* items = nullptr;
    if (value.getKind() == PV::kList && value.asList(&items)) {
        std::uint32_t bits = 0;
        bool center = false;
        for (PV const& item : *items) {
            bits |= floatBitOf(item.getPayload());
            center = center || item.getPayload() == qzSymbol("center");
        }
        // Center fills the axis that no other item names: top with center gives 0x14, left with
        // center 0x41, and center alone 0x44.
        if (center) {
            if (!(bits & 0xF)) bits |= 0x4;
            if (!(bits & 0xF0)) bits |= 0x40;
        }
        insert(kFloat, PV(PV::kIntegerBit, bits));
        return;
    }
    insert(kFloat, value);
}

void __PropertyList::setFontSize(PropertyValue const& value, bool absolute) {
    // Only an em value with an own size to build on is multiplied; anything else replaces the
    // entry. Sizes in styles are left out here, since resolveFontSize() multiplies them in on
    // reading.
    Entry const* current = absolute || !isEm(value) ? nullptr : findOwn(kFontSize);
    if (!current) {
        insert(kFontSize, value);
        return;
    }
    PV const& c = current->value;
    float size = c.asFloat() * value.asFloat();
    // The product keeps the unit of the current size: 12 point times 1.5 em is stored as 18 point,
    // and 2 em times 1.5 em as 3 em.
    std::uint32_t unit = 1;  // point
    switch (c.getKind()) {
        case 0x100:
        case 0x400:
            unit = 0;
            break;
        case 0x101:
        case 0x401:
            unit = 1;
            break;
        case 0x103:
        case 0x403:
            unit = 3;
            break;
        default:
            break;
    }
    PV product = PV::fromFloat(size, PV::px);
    insert(kFontSize, PV(PV::kFloatBit | unit, product.getPayload()));
}

// Brings a value into its stored form. The font flag is raised but not cleared, so a caller can
// start it at false and collect the result over several calls.
void __PropertyList::setProperty(PropertyName name, PropertyValue const& value, bool absolute,
                                 bool* fontChanged) {
    if (SymbolID first = shorthandBase(name)) {
        // Only the four sides are stored, not the shorthand itself, so a later lookup has to name
        // a side.
        for (SymbolID side = first; side < first + 4; ++side) insert(side, value);
        return;
    }
    if (name == kFloat) {
        setFloat(value);
        return;
    }
    if (name == kRender && value.getKind() == PV::kSymbol) {
        SymbolID s = value.getPayload();
        if (s == kInherit) {
            insert(name, value);
        } else {
            // Render is kept as a number: inline is 1, block is 0, and any other symbol keeps its
            // id.
            std::uint32_t n = s == qzSymbol("inline") ? 1 : s == qzSymbol("block") ? 0 : s;
            insert(name, PV(PV::kIntegerBit, n));
        }
        return;
    }
    if (name == kFontSize) {
        setFontSize(value, absolute);
        if (fontChanged) *fontChanged = true;
        return;
    }
    insert(name, value);
    if (fontChanged && changesFont(name)) *fontChanged = true;
}

bool __PropertyList::unsetProperty(ElementTypeExt name, bool withStyles) {
    // Styles are cleared first and regardless of an own entry. This changes the style's list
    // itself, and so every other list that shares it.
    bool removedInStyle = withStyles && style_ && style_->unsetProperty(name, true);
    if (removeOwn(static_cast<PropertyName>(name))) return true;
    return removedInStyle;
}

bool __PropertyList::unsetProperty(PropertyName name, bool withStyles) {
    if (SymbolID first = shorthandBase(name)) {
        bool any = false;
        for (SymbolID side = first; side < first + 4; ++side) {
            // The call stands before `|| any` so that it runs for all four sides; the other way
            // round, the loop would stop removing after the first success.
            any = unsetProperty(static_cast<ElementTypeExt>(side), withStyles) || any;
        }
        return any;
    }
    return unsetProperty(static_cast<ElementTypeExt>(name), withStyles);
}

// Follows one kind of link and counts the start itself, so a list that is made its own parent or
// style is refused too.
bool __PropertyList::reaches(__PropertyList const* target, bool viaParents) const {
    for (__PropertyList const* l = this; l; l = viaParents ? l->parent_.get() : l->style_.get()) {
        if (l == target) return true;
    }
    return false;
}

int __PropertyList::setParentProperties(std::shared_ptr<__PropertyList> const& parent) const {
    // A refused parent leaves the old link in place. A null parent is accepted and detaches the
    // list.
    if (parent && parent->reaches(this, true)) return kCyclicLink;
    parent_ = parent;
    return 0;
}

// Without an id or a book this does nothing and reports success; 13 means that the book's content
// or the style could not be had.
int __PropertyList::setBasedOnStyle(SymbolID id) {
    if (id == 0 || !book_) return 0;
    auto* book = const_cast<IDigitalBook*>(book_);
    std::shared_ptr<IBookContent> content;
    if (book->getBookContent(content) != 0 || !content) return 13;
    std::shared_ptr<IStyle> style;
    if (content->getStyle(id, style) != 0 || !style) return 13;
    // When the current style has another name, the request moves down the chain to the end or to
    // the style of that name. With A already set, asking for B makes A's own list based on B.
    if (style_ && style_->getProperty(kStyleName).getPayload() != id) {
        return style_->setBasedOnStyle(id);
    }
    std::shared_ptr<__PropertyList> list = style->getPropertyList();
    if (list && list->reaches(this, false)) return kCyclicLink;
    style_ = std::move(list);
    return 0;
}

// Replaces the first style link outright, where setBasedOnStyle() may extend the chain; a null
// style removes it.
int __PropertyList::updateStyle(std::shared_ptr<IStyle> const& style) {
    std::shared_ptr<__PropertyList> list = style ? style->getPropertyList() : nullptr;
    if (list && list->reaches(this, false)) return kCyclicLink;
    style_ = std::move(list);
    return 0;
}

qzds::IStringTable const* __PropertyList::getStringTable() const {
    if (book_) return const_cast<IDigitalBook*>(book_)->getStringTable();
    return gApplicationWideStringTable;
}

std::shared_ptr<__PropertyList> __PropertyList::duplicate() const {
    auto copy = std::make_shared<__PropertyList>(book_);
    // With this many entries the inline slots would be over half full, so the copy gets a heap
    // table of the same capacity. Equal capacity means equal slots, so entries can be copied in
    // place.
    if (count_ > kInlineSlots / 2) {
        copy->heap_ = std::make_unique<Entry[]>(capacity());
        copy->table_ = copy->heap_.get();
        copy->log2Capacity_ = log2Capacity_;
        for (unsigned i = 0; i < capacity(); ++i) copy->table_[i] = table_[i];
        copy->count_ = count_;
    } else {
        for (unsigned i = 0; i < capacity(); ++i) {
            // The source table may still be large after removals, so its slots do not fit the
            // inline table; inserting finds new ones and counts the entries.
            if (table_[i].name != 0) copy->insert(table_[i].name, table_[i].value);
        }
    }
    copy->mask_ = mask_;
    copy->parent_ = parent_;
    // The style chain is copied too, so changes to the copy's styles do not reach the source's.
    // The parent stays shared.
    if (style_) copy->style_ = style_->duplicate();
    return copy;
}

std::shared_ptr<__PropertyList> __PropertyList::copyDefaultProperties() {
    return gDefaultProperties ? gDefaultProperties->duplicate() : nullptr;
}

// Sets the source's properties on this list, then does the same for the styles level by level.
// Names found in `except` or its styles are left out; its parents are not asked.
void __PropertyList::applyPropertiesExcept(__PropertyList const* source,
                                           __PropertyList const* except, bool absolute) {
    if (!source) return;
    // The names are gathered first because the source may be this very list, and setting a value
    // can move the table during the walk.
    std::vector<PropertyName> names;
    names.reserve(source->count_);
    for (unsigned i = 0; i < source->capacity(); ++i) {
        if (source->table_[i].name != 0) names.push_back(source->table_[i].name);
    }
    bool otherBook = source->book_ != book_;
    for (PropertyName name : names) {
        if (skippedWhenApplied(name)) continue;
        if (except && except->hasProperty(name, false)) continue;
        // Inherit and parameters are settled in the source's surroundings, which the target may
        // not share. For font size this takes the nearest entry without multiplying styles, as
        // those are applied to the target's style below.
        PV value = source->resolve(name, PV::Unset, 0);
        // A string value refers to its own book's string table, so for another book the text is
        // read out and entered anew.
        if (otherBook && value.isString()) {
            int length = 0;
            char const* text = value.asRawString(source->getStringTable(), length);
            value = PV::fromString(getStringTable(), text, text ? length : 0);
        }
        if (name < gPropertyAttributes.size()) {
            setProperty(name, value, absolute, nullptr);
        } else {
            setProperty(static_cast<ElementTypeExt>(name), value);
        }
    }
    if (source->style_) {
        if (!style_) style_ = createNewPropertyList(book_);
        // When both lists share one style there is nothing to carry over, and applying it to
        // itself could multiply em sizes.
        if (style_.get() != source->style_.get()) {
            style_->applyPropertiesExcept(source->style_.get(), except, absolute);
        }
    }
}

bool __PropertyList::applyAllDefaultPropertiesTo(std::shared_ptr<__PropertyList> const& list) {
    // The absolute flag makes default font sizes replace existing ones instead of scaling them.
    if (list) list->applyPropertiesExcept(gDefaultProperties.get(), nullptr, true);
    return true;
}

bool __PropertyList::hasConditionalProperties() const {
    return hasProperty(kConditionalProperties, true);
}

bool __PropertyList::hasConditionalExpressions() const {
    // Read from the attribute table on each call: a value cached before the tables are
    // set up would stay 0 for the life of the process.
    std::uint64_t const bits =
        bitOf(qzSymbol("include")) | bitOf(qzSymbol("condition")) | bitOf(qzSymbol("exclude"));
    return (getLocalBits() & bits) != 0;
}

void __PropertyList::resolveConditionalProperties(ICondition::IConditionContext const* context) {
    // Styles settle their conditions in their own lists first, so this list's conditional values
    // still take precedence over them.
    if (style_ && style_->hasConditionalProperties()) {
        style_->resolveConditionalProperties(context);
    }
    Entry const* entry = findOwn(kConditionalProperties);
    if (!entry) return;
    std::vector<PV> items;
    // Works on a copy of the items, because applying properties can grow the table and move the
    // entry they came from.
    if (!entry->value.asListCopy(items)) return;
    for (PV const& item : items) {
        std::shared_ptr<__PropertyList> list = item.asPropertyList();
        if (list && ConditionEvaluator::evaluate(list.get(), context)) {
            // Matching items are applied in list order, so a later one overrides an earlier one
            // that sets the same name.
            applyPropertiesExcept(list.get(), nullptr, true);
        }
    }
    // Once settled, the conditions are removed here and in the styles, so a second call finds
    // nothing to apply.
    unsetProperty(static_cast<ElementTypeExt>(kConditionalProperties), true);
}

// Gathers the names from the tables of this list and its parents, up to but not including `stop`;
// a null `stop` means up to the root. Names that are set only in a style are not gathered.
void __PropertyList::getAllPropertyNames(std::set<PropertyName>& names,
                                         __PropertyList const* stop) const {
    for (__PropertyList const* l = this; l && l != stop; l = l->parent_.get()) {
        for (unsigned i = 0; i < l->capacity(); ++i) {
            if (l->table_[i].name != 0) names.insert(l->table_[i].name);
        }
    }
}

__PropertyList const* __PropertyList::getLowestCommonParentPropertyList(__PropertyList const* a,
                                                                        __PropertyList const* b) {
    if (a == b) return a;
    std::unordered_set<__PropertyList const*> seen;
    while (a || b) {
        // Both sides climb one step per round, and the first list met twice is the common one. A
        // side that reaches its root drops out while the other goes on; separate trees give null.
        for (__PropertyList const** side : {&a, &b}) {
            if (!*side) continue;
            if (!seen.insert(*side).second) return *side;
            *side = (*side)->parent_.get();
        }
    }
    return nullptr;
}

bool __PropertyList::operator==(__PropertyList const& other) const {
    if (this == &other) return true;
    // Names set at or above the common parent are shared by both lists, so only those set below it
    // are gathered.
    __PropertyList const* common = getLowestCommonParentPropertyList(this, &other);
    std::set<PropertyName> mine, theirs;
    getAllPropertyNames(mine, common);
    other.getAllPropertyNames(theirs, common);
    if (mine.size() != theirs.size()) return false;
    // With sets of equal size, finding each of these names on the other side proves the sets
    // equal. Values are compared as resolved, through styles and parents.
    for (PropertyName name : mine) {
        if (!theirs.count(name)) return false;
        if (getProperty(name) != other.getProperty(name)) return false;
    }
    return true;
}

void __PropertyList::getLocalProperties(
    std::vector<std::pair<PropertyName, PropertyValue>>& out) const {
    out.clear();
    out.reserve(count_);
    // This property goes first when the list or one of its styles has it, and the loop skips it to
    // avoid a second copy. The rest follow in table order, which is not sorted.
    if (hasProperty(kVztId, false)) out.emplace_back(kVztId, getProperty(kVztId));
    for (unsigned i = 0; i < capacity(); ++i) {
        PropertyName name = table_[i].name;
        if (name == 0 || name == kVztId) continue;
        out.emplace_back(name, resolve(name, PV::Unset, 0));
    }
}

namespace {

// The text of a symbol through the book's table, at most 255 characters.
std::string symbolText(IDigitalBook const* book, SymbolID id) {
    if (!book) return "doc is NULL";
    ISymbolTable* table = const_cast<IDigitalBook*>(book)->getSymbolTable();
    unsigned length = 0;
    char const* text = table ? table->symbolToString(id, &length) : nullptr;
    if (!text) return {};
    return std::string(text, std::min(length, 255u));
}

void line(FILE* file, char const* format, ...) __attribute__((format(printf, 2, 3)));
void line(FILE* file, char const* format, ...) {
    if (!file) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    std::fputc('\n', file);
}

}  // namespace

void __PropertyList::print(FILE* file, int indent) const {
    printLines(file, indent, 0);
}

void __PropertyList::printValue(FILE* file, int indent, char const* name, PropertyValue const& v,
                                int depth) const {
    static char const* const kUnits[] = {"",    " point",     " percent", " em", " ex",
                                         " lh", " gridlines", " rem",     " ch", " vw",
                                         " vh", " vmin",      " vmax"};
    // The clamp stops a negative indent from turning into a huge size when cast, and limits the
    // padding of deep nesting.
    std::string pad(static_cast<std::size_t>(std::clamp(indent, 0, 100)), ' ');
    char const* in = pad.c_str();
    std::uint32_t kind = v.getKind();
    if (kind == PV::kUnset) {
        line(file, "%s   %s UNSET", in, name);
    } else if (v.isString()) {
        int length = 0;
        char const* text = v.asRawString(getStringTable(), length);
        if (text) {
            // The length is passed along, so the text does not have to end in a NUL.
            line(file, "%s   %s : %.*s", in, name, length, text);
        } else {
            line(file, "%s   %s : %s", in, name, "!!!Invalid immutable string");
        }
    } else if (v.isSymbol()) {
        line(file, "%s   %s : %s(%d) (enum/symbol)", in, name,
             symbolText(book_, v.getPayload()).c_str(), static_cast<int>(v.getPayload()));
    } else if (kind == PV::kBool) {
        line(file, "%s   %s : %s", in, name, v.asBool() ? "TRUE" : "FALSE");
    } else if (kind >= 0x100 && kind <= 0x10C) {
        line(file, "%s   %s : %f%s", in, name, static_cast<double>(v.asFloat()),
             kUnits[kind & 0xF]);
    } else if (kind == PV::GenericParameter) {
        line(file, "%s   %s : %d (generic parameter)", in, name, v.asInt());
    } else if (kind >= 0x400 && kind <= 0x40C) {
        line(file, "%s   %s : %d (0x0%x)", in, name, v.asInt(), v.getPayload());
    } else if (kind == PV::kUnsignedInt) {
        line(file, "%s   %s : %u (0x0%x)", in, name, v.getPayload(), v.getPayload());
    } else if (kind == PV::kList) {
        line(file, "%s   %s : %d (Property Value List ID) [", in, name,
             static_cast<int>(v.getPayload()));
        std::vector<PV> const* items = nullptr;
        if (v.asList(&items) && depth < kMaxDepth) {
            for (PV const& item : *items) printValue(file, indent, "   ", item, depth + 1);
        }
        line(file, "%s   ]", in);
    } else if (kind == PV::kPropertyList) {
        line(file, "%s   %s : %d (Property List ID) { ", in, name,
             static_cast<int>(v.getPayload()));
        // Nested lists come from values, where no setter refuses cycles, so the depth is what ends
        // the recursion.
        if (auto nested = v.asPropertyList(); nested && depth < kMaxDepth) {
            nested->printLines(file, indent + 3, depth + 1);
        }
        line(file, "%s   }", in);
    } else if (kind == PV::kCondition) {
        line(file, "%s   %s : %d (condition ID)", in, name, static_cast<int>(v.getPayload()));
    } else if (kind == PV::kTimeStamp) {
        line(file, "%s   %s (timestamp)", in, name);
    } else if (kind == PV::kBlob) {
        line(file, "%s   %s (blob)", in, name);
    }
}

void __PropertyList::printLines(FILE* file, int indent, int depth) const {
    std::string pad(static_cast<std::size_t>(std::clamp(indent, 0, 100)), ' ');
    char const* in = pad.c_str();
    line(file, "%s------------------------", in);
    if (style_) {
        line(file, "%sStyle Properties: %p", in, static_cast<void const*>(style_.get()));
        // Style and parent links do not raise the depth; their setters already refuse cycles.
        style_->printLines(file, indent + 3, depth);
    }
    bool empty = nothingSet();
    if (parent_ && !parent_->nothingSet()) {
        line(file, "%sContainer parent: %p", in, static_cast<void const*>(parent_.get()));
        parent_->printLines(file, indent + 3, depth);
    }
    // Covers styles and parents as well, so the local heading is left out only when nothing is set
    // anywhere along them.
    if (empty) return;
    line(file, "%sLocal Properties: %p", in, static_cast<void const*>(this));
    for (unsigned i = 0; i < capacity(); ++i) {
        PropertyName name = table_[i].name;
        if (name == 0) continue;
        std::string text = symbolText(book_, name);
        printValue(file, indent, text.c_str(), resolve(name, PV::Unset, 0), depth);
    }
}

}  // namespace qzsdk
