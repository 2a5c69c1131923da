// Readers of the Ion form of positions over the generic Ion parser: the properties of a
// position as data-structure values, and a whole serialized position.
#include "fragments/PositionReaderUtils.h"

#include <cfloat>
#include <cmath>

#include "qzsdk/FormatSymbolTables.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

// Turns Ion values into data-structure values and builds a whole position from them. Each scalar
// callback makes one value and passes it to `setValue`, which is where the handlers differ: one
// stores it under its field, one appends it to a list, and the position handler picks out id and
// offset and keeps the rest as properties. Nested structs and lists are read by
// `readPositionStruct` and `readPositionList` with a new handler on the same parser, so an inner
// value is complete before its parent stores it.
constexpr int kListFailed = 5;

// Converting a double outside float's range is undefined in C++, so such values are caught first:
// 1e39 becomes infinity and -1e39 minus infinity. NaN passes through as NaN.
float narrow(double value) {
    if (std::isnan(value)) return static_cast<float>(value);
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(value);
}

}  // namespace

using Handler = PositionReaderUtils::handler_GenericIonStruct;

int Handler::handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, long long value) {
    qzds::PropertyValue v;
    // Only the low 32 bits are kept, without an error: 4294967301 (2^32 + 5) is stored as 5.
    v.createInt(static_cast<int>(static_cast<std::uint32_t>(value)), qzds::PropertyValue::none);
    return setValue(parser, field, v);
}

int Handler::handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, std::string const& value) {
    qzds::PropertyValue v;
    v.createString(value.data(), static_cast<int>(value.size()));
    return setValue(parser, field, v);
}

int Handler::handleSymbol(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                          ionsdk::SymbolID value) {
    qzds::PropertyValue v;
    v.createSymbol(value);
    return setValue(parser, field, v);
}

int Handler::handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, bool value) {
    qzds::PropertyValue v;
    v.createBool(value);
    return setValue(parser, field, v);
}

int Handler::handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, double value) {
    qzds::PropertyValue v;
    v.createFloat(narrow(value), qzds::PropertyValue::none);
    return setValue(parser, field, v);
}

int Handler::handleLobRef(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                          std::unique_ptr<unsigned char, ionsdk::BlobRefDeleter>& data,
                          unsigned int length) {
    qzds::PropertyValue v;
    v.createBlob(data.get(), static_cast<int>(length));
    data.reset();
    return setValue(parser, field, v);
}

int Handler::handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID field) {
    qzds::PropertyValue v;
    int result = readPositionStruct(parser, v);
    if (result != 0) return result;
    return setValue(parser, field, v);
}

int Handler::handleList(ionsdk::IonParser* parser, ionsdk::SymbolID field) {
    qzds::PropertyValue v;
    int result = readPositionList(parser, v);
    if (result != 0) return result;
    return setValue(parser, field, v);
}

int Handler::setValue(ionsdk::IonParser*, SymbolID const& field, qzds::PropertyValue const& value) {
    if (!properties_) properties_ = std::make_shared<PositionPropertyList>();
    properties_->setProperty(field, value);
    return 0;
}

int PositionReaderUtils::handler_GenericIonList::setValue(ionsdk::IonParser*, SymbolID const&,
                                                          qzds::PropertyValue const& value) {
    values_->push_back(value);
    return 0;
}

int PositionReaderUtils::readPositionStruct(ionsdk::IonParser* parser, qzds::PropertyValue& out) {
    handler_GenericIonStruct handler;
    int result = parser->parseNestedContent(&handler);
    if (result != 0) return result;
    // Without properties `out` stays as the caller passed it and the call still succeeds, so
    // `handleStruct` then stores a default-constructed value under the field.
    if (handler.hasProperties()) out.createPropertyList(handler.takeProperties());
    return 0;
}

int PositionReaderUtils::readPositionList(ionsdk::IonParser* parser, qzds::PropertyValue& out) {
    std::vector<qzds::PropertyValue> values;
    handler_GenericIonList handler(&values);
    int result = parser->parseNestedContent(&handler);
    if (result != 0) return result;
    out.createList(values);
    std::vector<qzds::PropertyValue> const* made = nullptr;
    // Reading the list back shows whether it was really made; if not, the caller gets an error
    // instead of storing a value that holds no list.
    return out.asList(&made) ? 0 : kListFailed;
}

// Lists are always walked to their elements, while `deep` decides only whether property maps are
// entered. With `deep` false, a list of two maps has both checked for being position property
// lists, but not the fields inside them. Scalars always pass.
bool PositionReaderUtils::isValidComplexPositionValue(qzds::PropertyValue const& value, bool deep) {
    if (value.kind() == qzds::kKindList) {
        std::vector<qzds::PropertyValue> const* elements = nullptr;
        if (!value.asList(&elements) || elements == nullptr) return true;
        for (auto const& element : *elements) {
            if (!isValidComplexPositionValue(element, deep)) return false;
        }
        return true;
    }
    if (value.kind() == qzds::kKindPropertyMap) {
        auto list = std::dynamic_pointer_cast<PositionPropertyList>(value.asPropertyList());
        if (!list) return false;
        if (!deep) return true;
        for (auto const& [id, property] : list->getProperties()) {
            if (!isValidComplexPositionValue(property, deep)) return false;
        }
        return true;
    }
    return true;
}

// The property list exists from the start, unlike the struct handler's, which is made by the first
// field. The offset starts as raw with empty storage, which is what a position without an offset
// field keeps.
handler_PositionV2::handler_PositionV2()
    : positionProperties_(std::make_shared<PositionPropertyList>()),
      offset_(ElementOffset::Raw, ElementOffset::OffsetStorage()) {}

int handler_PositionV2::setValue(ionsdk::IonParser*, SymbolID const& field,
                                 qzds::PropertyValue const& value) {
    if (field == kPositionId) {
        ElementOffset number;
        ElementOffset::createComplexElementOffset(number, value, false);
        // A number (a float truncated) names the element; other values are not ids.
        if ((value.kind() & 0xF00) == qzds::kKindInteger ||
            (value.kind() & 0xF00) == qzds::kKindFloat) {
            elementId_ = number.value();
        }
        return 0;
    }
    if (field == kPositionOffset) {
        // Here the conversion's result does go back to the parser, unlike for the id.
        return ElementOffset::createComplexElementOffset(offset_, value, false);
    }
    positionProperties_->setProperty(field, value);
    return 0;
}

int PositionReaderUtils::deserializePosition(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                             Position& out) {
    std::shared_ptr<ionsdk::IonParser> parser;
    if (!stream || ionsdk::IonParser::getInstance(parser, stream, getPositionReaderPool()) != 0 ||
        parser->parseNext() != 0) {
        return result::kBadData;
    }
    handler_PositionV2 handler;
    if (parser->parseNestedContent(&handler) != 0) return result::kBadData;
    // `out` is written only after the whole struct has parsed, so a failed read leaves the
    // caller's position untouched.
    out.setElementID(handler.elementId());
    out.setElementOffset(handler.offset());
    out.setProperties(handler.properties());
    return 0;
}

}  // namespace qzsdk
