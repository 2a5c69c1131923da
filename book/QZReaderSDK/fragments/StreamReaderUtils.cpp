// Readers of Ion containers whose shape a fragment does not fix, and the helpers that
// handlers share to store what they read.
#include "fragments/StreamReaderUtils.h"

#include <cmath>
#include <limits>

#include "fragments/ConditionHandler.h"
#include "qzsdk/Condition.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

namespace {

// Turns Ion containers into single PropertyValue objects for any handler that meets one. The three
// read methods near the end pick a small handler by field name, let the parser drive it, then take
// the finished value from that handler or from the vector it filled. A handler's result therefore
// counts only once the parse has returned 0; otherwise the error code goes back to the caller and
// nothing is stored, with placement lists as the one exception. Lists and structs inside a list
// come back through the same readers, one handler per level. The static helpers at the end work on
// values that have already been read.
constexpr int kMaxKeepTogetherCount = 15;

// Collects the symbols of a list and ignores everything else.
class SymbolCollector : public AbstractParserHandler {
  public:
    SymbolCollector(IDigitalBook* book, std::vector<SymbolID>* symbols)
        : AbstractParserHandler(book), symbols_(symbols) {}
    int setProperty(StreamParser&, SymbolID, PropertyValue const& value) override {
        if (value.isSymbol()) symbols_->push_back(value.getPayload());
        return 0;
    }

  private:
    // Not owned: the vector belongs to the caller and must outlive the parse.
    std::vector<SymbolID>* symbols_;
};

// The float flags of a list of placement words.
std::uint32_t floatFlags(std::vector<SymbolID> const& symbols) {
    // Bits 0-3 hold the horizontal placement, bits 4-7 the vertical one, and the snap flag lies
    // above both, so the two masks below can test each axis alone.
    std::uint32_t flags = 0;
    bool center = false;
    for (SymbolID symbol : symbols) {
        switch (symbol) {
            case qzSymbol("left"): flags |= 0x1; break;
            case qzSymbol("right"): flags |= 0x2; break;
            case qzSymbol("top"): flags |= 0x10; break;
            case qzSymbol("bottom"): flags |= 0x20; break;
            case qzSymbol("snap_block"): flags |= 0x100; break;
            case qzSymbol("center"): center = true; break;
            default: break;
        }
    }
    // Resolved after the loop because its meaning depends on the other words, wherever they stand
    // in the list. It fills only an axis that no other word has set: center alone gives 0x44,
    // center with top gives 0x14, and left with center gives 0x41.
    if (center) {
        if ((flags & 0xF) == 0) flags |= 0x4;
        if ((flags & 0xF0) == 0) flags |= 0x40;
    }
    return flags;
}

// Truncates toward zero, saturating at the int range (NaN gives 0).
int truncateToInt(double value) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it, so it
    // has to be caught first.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

// Separates the s-expressions that readSExpValue parses as conditions from those it parses as
// parameters.
bool isConditionField(SymbolID field) {
    return field == qzSymbol("condition") || field == qzSymbol("exclude") ||
           field == qzSymbol("include");
}

}  // namespace

// Keep-together struct.

int handler_KeepTogetherIonStruct::setProperty(StreamParser&, SymbolID field,
                                               PropertyValue const& value) {
    int shift = 0;
    if (field == qzSymbol("first")) {
        shift = 0;
    } else if (field == qzSymbol("last")) {
        shift = 4;
    } else {
        return kBadKeepTogether;
    }
    // A negative count counts as 0 so that it cannot spill into the other half.
    int count = value.isNumber() ? value.asInt() : 0;
    if (count < 0) count = 0;
    // The cap is the largest value four bits can hold. Without it a `first` of 20 (0x14) would set
    // a bit in the half that belongs to `last`.
    if (count > kMaxKeepTogetherCount) count = kMaxKeepTogetherCount;
    // Clears the half before writing it, so a repeated field replaces the earlier count instead of
    // mixing with it. With first 2 and last 3 the result is 0x32.
    packed_ = (packed_ & ~(0xFu << shift)) | (static_cast<std::uint32_t>(count) << shift);
    return 0;
}

// Arbitrary struct.

int handler_ArbitraryIonStruct::setProperty(StreamParser&, SymbolID field,
                                            PropertyValue const& value) {
    if (field == qzSymbol("unit")) {
        unit_ = value.getPayload();
        // Either field alone is enough to make a dimension: a struct with only a unit of em
        // becomes 0 em.
        isDimension_ = true;
    } else if (field == qzSymbol("value")) {
        std::uint32_t kind = value.getKind();
        // Tells which of the two number members is current; readers must check it first, since the
        // other one may be left over or still 0.
        numberIsInteger_ = kind == PropertyValue::kIntegerBit || kind == PropertyValue::kUnsignedInt;
        if (numberIsInteger_) {
            integer_ = static_cast<int>(value.getPayload());
        } else {
            number_ = static_cast<double>(value.asFloat());
        }
        isDimension_ = true;
    } else {
        // Created on the first field other than `unit` and `value`, so the mere existence of the
        // list tells result() that the struct is more than a dimension.
        if (!list_) list_ = std::make_shared<__PropertyList>(book_);
        list_->setProperty(field, value);
    }
    return 0;
}

PropertyValue handler_ArbitraryIonStruct::dimension() const {
    using Unit = PropertyValue::eValueUnits;
    // Points are the unit for everything converted by a factor, and also for `pt` and for unit
    // symbols the switch does not know.
    Unit unit = PropertyValue::point;
    double factor = 0;  // 0: the number as read
    switch (unit_) {
        case qzSymbol("em"): unit = PropertyValue::em; break;
        case qzSymbol("ex"): unit = PropertyValue::ex; break;
        case qzSymbol("lh"): unit = PropertyValue::lh; break;
        case qzSymbol("vw"): unit = PropertyValue::vw; break;
        case qzSymbol("vh"): unit = PropertyValue::vh; break;
        case qzSymbol("vmin"): unit = PropertyValue::vmin; break;
        case qzSymbol("percent"): unit = PropertyValue::percent; break;
        // Inches per centimetre times 72 points per inch, so 2.54 cm comes to about 72 points.
        case qzSymbol("cm"): factor = 0.39370078740157477 * 72; break;
        case qzSymbol("mm"): factor = 0.03937007874015748 * 72; break;
        case qzSymbol("in"): factor = 72; break;
        case qzSymbol("px"): unit = PropertyValue::px; break;
        case qzSymbol("rem"): unit = PropertyValue::rem; break;
        case qzSymbol("ch"): unit = PropertyValue::ch; break;
        case qzSymbol("vmax"): unit = PropertyValue::vmax; break;
        case qzSymbol("gridlines"): unit = PropertyValue::gridlines; break;
        default: break;
    }
    // An integer stays an integer even after conversion, which drops the fraction: integer 1 cm is
    // 28.35 points and becomes 28, while a float 1 cm keeps about 28.35.
    if (numberIsInteger_) {
        int n = factor != 0 ? truncateToInt(integer_ * factor) : integer_;
        return PropertyValue::fromInt(n, unit);
    }
    double n = factor != 0 ? number_ * factor : number_;
    return PropertyValue::fromFloat(static_cast<float>(n), unit);
}

PropertyValue handler_ArbitraryIonStruct::result() const {
    // Tested before isDimension_, because a struct with further fields may have a value and a unit
    // too; these go back into the list as ordinary properties.
    if (list_) {
        double number = numberIsInteger_ ? integer_ : number_;
        // Zero is also what the members hold when no `value` was read, so neither case adds the
        // property.
        if (number != 0) {
            list_->setProperty(qzSymbol("value"),
                               PropertyValue::fromFloat(static_cast<float>(number),
                                                        PropertyValue::px));
        }
        // `pt` is the initial unit, so an explicit `pt` and a missing unit look the same here and
        // neither is stored.
        if (unit_ != qzSymbol("pt")) {
            list_->setProperty(qzSymbol("unit"), PropertyValue::fromSymbol(unit_));
        }
        return PropertyValue::fromPropertyList(list_);
    }
    if (isDimension_) return dimension();
    // A struct without fields still yields a property list, an empty one.
    return PropertyValue::fromPropertyList(std::make_shared<__PropertyList>(book_));
}

// Lists.

int StreamReaderUtils::handler_ArbitraryIonList::setProperty(StreamParser&, SymbolID,
                                                             PropertyValue const& value) {
    values_->push_back(value);
    return 0;
}

int StreamReaderUtils::handler_ArbitraryIonList::handleStruct(StreamParser& parser,
                                                              SymbolID field) {
    PropertyValue value;
    int result = readStructValue(book_, parser, field, value);
    if (result != 0) return result;
    // Reached only when the struct was read completely, so a failed one leaves no placeholder
    // among the elements.
    values_->push_back(value);
    return 0;
}

int StreamReaderUtils::handler_ArbitraryIonList::handleList(StreamParser& parser, SymbolID) {
    // Each nested list fills a vector of its own and then becomes one element of the outer list:
    // [1, [2, 3]] gives two values, the second a list.
    std::vector<PropertyValue> nested;
    handler_ArbitraryIonList handler(book_, &nested);
    int result = parser.parseContainer(&handler);
    if (result != 0) return result;
    values_->push_back(PropertyValue::fromList(nested));
    return 0;
}

// Parameters.

int StreamReaderUtils::ParameterHandler::setProperty(StreamParser&, SymbolID,
                                                     PropertyValue const& value) {
    if (!value.isSymbol()) return kBadName;
    // Order matters, because the parameter is built with the type word seen so far. (asNumber x)
    // gives a number parameter, but (x asNumber) leaves x a symbol parameter. A later name
    // replaces an earlier one.
    switch (value.getPayload()) {
        case qzSymbol("asSymbol"): type_ = PropertyValue::SymbolParameter; break;
        case qzSymbol("asString"): type_ = PropertyValue::StringParameter; break;
        case qzSymbol("asNumber"): type_ = PropertyValue::NumberParameter; break;
        case qzSymbol("asList"): type_ = PropertyValue::ListParameter; break;
        case qzSymbol("asStructure"): type_ = PropertyValue::StructureParameter; break;
        default: result_ = PropertyValue::fromParameter(value.getPayload(), type_); break;
    }
    return 0;
}

// The container readers of every handler.

int AbstractParserHandler::readStructValue(IDigitalBook* book, StreamParser& parser,
                                           SymbolID field, PropertyValue& out) {
    if (field == qzSymbol("keep_together") || field == qzSymbol("keep_lines_together")) {
        handler_KeepTogetherIonStruct handler(book);
        int result = parser.parseContainer(&handler);
        if (result != 0) return result;
        // Both halves together take eight bits, so the cast to int cannot change the value.
        out = PropertyValue::fromInt(static_cast<int>(handler.packed()), PropertyValue::px);
        return 0;
    }
    handler_ArbitraryIonStruct handler(book);
    int result = parser.parseContainer(&handler);
    if (result != 0) return result;
    out = handler.result();
    return 0;
}

int AbstractParserHandler::readListValue(StreamParser& parser, SymbolID field, bool stepIn) {
    // Lets both kinds of list below be read by either parser call, as `stepIn` selects.
    auto walk = [&](AbstractParserHandler* handler) {
        return stepIn ? parser.parseContainer(handler) : parser.parseValues(handler);
    };
    if (field == qzSymbol("float")) {
        std::vector<SymbolID> symbols;
        SymbolCollector collector(book_, &symbols);
        // As the format's readers do, a broken placement list still sets what was collected.
        walk(&collector);
        // Goes through the virtual setProperty, so the handler in use stores the flags like any
        // scalar field.
        setProperty(parser, field,
                    PropertyValue::fromInt(static_cast<int>(floatFlags(symbols)),
                                           PropertyValue::px));
        return 0;
    }
    std::vector<PropertyValue> values;
    StreamReaderUtils::handler_ArbitraryIonList handler(book_, &values);
    int result = walk(&handler);
    if (result != 0) return result;
    return setProperty(parser, field, PropertyValue::fromList(values));
}

int AbstractParserHandler::readSExpValue(StreamParser& parser, SymbolID field) {
    if (isConditionField(field)) {
        // The unique_ptr frees the condition if the parse fails; after success release() hands the
        // pointer over to the value.
        auto condition = std::make_unique<Condition>();
        ConditionHandler handler(book_, condition.get());
        int result = parser.parseContainer(&handler);
        if (result != 0) return result;
        return setProperty(parser, field, PropertyValue::fromCondition(condition.release()));
    }
    StreamReaderUtils::ParameterHandler handler(book_);
    int result = parser.parseContainer(&handler);
    if (result != 0) return result;
    return setProperty(parser, field, handler.result());
}

// Shared helpers.

int StreamReaderUtils::applyStyleReferences(__PropertyList* list, bool parentStyle) {
    if (list == nullptr) return AbstractParserHandler::kNoPropertyList;
    PropertyValue styles =
        list->getProperty(parentStyle ? qzSymbol("parent_style") : qzSymbol("style"));
    std::vector<PropertyValue> const* elements = nullptr;
    if (styles.getKind() == PropertyValue::kList && styles.asList(&elements) && elements) {
        for (PropertyValue const& style : *elements) list->setBasedOnStyle(style.getPayload());
    } else if (styles.isSymbol()) {
        list->setBasedOnStyle(styles.getPayload());
    }
    return 0;
}

int StreamReaderUtils::toElementOffset(PropertyValue const& value, ElementOffset& out,
                                       bool allowSize) {
    if (value.getKind() == PropertyValue::kPropertyList) {
        std::shared_ptr<__PropertyList> list = value.asPropertyList();
        auto pointOf = [&](SymbolID x, SymbolID y) {
            // Both coordinates must be present. A `left` without `top` gives no point, and the
            // search moves on to the size pair if that is allowed.
            if (!list || !list->hasProperty(x, false) || !list->hasProperty(y, false)) {
                return false;
            }
            auto xs = static_cast<std::uint32_t>(list->getProperty(x).asInt());
            auto ys = static_cast<std::uint32_t>(list->getProperty(y).asInt());
            out = ElementOffset(ElementOffset::Point, ElementOffset::OffsetStorage(xs, ys));
            return true;
        };
        // Position comes before size, so a list holding both pairs gives its `left` and `top`.
        if (pointOf(qzSymbol("left"), qzSymbol("top"))) return 0;
        if (allowSize && pointOf(qzSymbol("width"), qzSymbol("height"))) return 0;
        return AbstractParserHandler::kBadOffset;
    }
    if (value.getKind() == PropertyValue::kBlob) {
        int length = 0;
        std::uint8_t const* bytes = value.asBlob(&length);
        // A length that is zero or negative becomes 0, giving a raw offset without bytes.
        out = ElementOffset(ElementOffset::Raw,
                            ElementOffset::OffsetStorage(bytes, length > 0 ? length : 0));
        return 0;
    }
    out = ElementOffset::scalar(static_cast<std::uint32_t>(value.asInt()));
    return 0;
}

int StreamReaderUtils::copyPropertyInto(SymbolID name, PropertyValue const& value,
                                        __PropertyList* target) {
    // A null target is skipped and still reported as 0, so a caller that passes this result on, as
    // StructureHandler::setProperty does, cannot tell that nothing was stored.
    if (target != nullptr) target->setProperty(name, value);
    return 0;
}

}  // namespace qzsdk
