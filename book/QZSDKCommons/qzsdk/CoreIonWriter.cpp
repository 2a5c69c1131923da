// The Ion writer of core objects and their property values.
#include "qzsdk/CoreIonWriter.h"

#include <cstdint>

#include "ionsdk/SymbolText.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

namespace {

constexpr int kNullArgument = 1;

int ionResult(int result) {
    return result == 0 ? 0 : kCoreIonFailed;
}

// The unit symbol of a measure kind's unit code.
SymbolID unitSymbol(std::uint32_t kind) {
    switch (kind & 0xF) {
        case 1:
            return qzSymbol("pt");
        case 2:
            return qzSymbol("percent");
        case 3:
            return qzSymbol("em");
        case 4:
            return qzSymbol("ex");
        case 5:
            return qzSymbol("lh");
        case 6:
            return qzSymbol("gridlines");
        case 7:
            return qzSymbol("rem");
        case 8:
            return qzSymbol("ch");
        case 9:
            return qzSymbol("vw");
        case 10:
            return qzSymbol("vh");
        case 11:
            return qzSymbol("vmin");
        case 12:
            return qzSymbol("vmax");
        default:
            return qzSymbol("px");
    }
}

bool isLeaf(ICondition const& condition) {
    auto const* expression = condition.getExpression();
    return expression == nullptr || expression->empty();
}

}  // namespace

int CoreBaseIonWriter::writeCondition(ICondition const* condition) {
    if (condition == nullptr) return kNullArgument;
    if (isLeaf(*condition)) {
        PropertyValue value = condition->getValue();
        return value.isUnset() ? 0 : writeValue(0, value);
    }
    if (startContainer(0, tid_SEXP) != 0) return kCoreIonFailed;
    for (ICondition const* child : *condition->getExpression()) {
        int result = writeCondition(child);
        if (result != 0) return result;
    }
    return ionResult(finishContainer());
}

int CoreBaseIonWriter::writeMeasure(PropertyName field, PropertyValue const& value) {
    std::uint32_t kind = value.getKind();
    std::uint32_t unit = kind & 0xFF;
    if (!value.isNumber() || unit < 1 || unit > 12) return kNullArgument;
    if (startContainer(field, tid_STRUCT) != 0) return kCoreIonFailed;
    int result = value.isInteger() ? writeInt64(qzSymbol("value"), value.asInt())
                                   : writeFloat(qzSymbol("value"), value.asFloat());
    if (result != 0) return kCoreIonFailed;
    if (IonWriter::writeSymbol(qzSymbol("unit"), unitSymbol(kind)) != 0) return kCoreIonFailed;
    return ionResult(finishContainer());
}

int CoreBaseIonWriter::writeStringValue(PropertyName field, PropertyValue const& value) {
    qzds::ImmutableString text;
    int result = value.asString(stringTable_, text);
    if (result != 0) return result;
    char const* bytes = text.cstring();
    if (bytes == nullptr) return 2;  // an index the table no longer resolves
    return ionResult(IonWriter::writeString(field, bytes, static_cast<int>(text.length())));
}

int CoreBaseIonWriter::writeValue(PropertyName field, PropertyValue const& value) {
    std::uint32_t kind = value.getKind();
    if (value.isFloat()) return ionResult(writeFloat(field, value.asFloat()));
    if (value.isInteger()) {
        auto payload = value.getPayload();
        long long number = kind == PropertyValue::kUnsignedInt
                               ? static_cast<long long>(payload)
                               : static_cast<long long>(static_cast<std::int32_t>(payload));
        return ionResult(writeInt64(field, number));
    }
    if (value.isSymbol()) return writeSymbol(field, value.getPayload());
    switch (kind) {
        case PropertyValue::kBool:
            return ionResult(writeBool(field, value.getPayload() != 0));
        case PropertyValue::kString:
        case PropertyValue::kInlineString:
            return writeStringValue(field, value);
        case PropertyValue::kList: {
            std::vector<PropertyValue> const* values = nullptr;
            if (!value.asList(&values) || values == nullptr) return kCoreNoListVector;
            return writeList(field, *values);
        }
        case PropertyValue::kCondition: {
            ICondition const* condition = value.asCondition();
            // A leaf without a value writes nothing, so no field name is left without one.
            if (condition == nullptr || (isLeaf(*condition) && condition->getValue().isUnset())) {
                return 0;
            }
            if (writeFieldName(field) != 0) return kCoreIonFailed;
            return writeCondition(condition);
        }
        case PropertyValue::kBlob: {
            int length = 0;
            std::uint8_t const* bytes = value.asBlob(&length);
            static unsigned char const kNoBytes = 0;
            if (bytes == nullptr || length <= 0) bytes = &kNoBytes, length = 0;
            return ionResult(writeBlob(field, bytes, length));
        }
        case PropertyValue::kCorePropertyList:
            return writeCoreProperties(field, value.asCorePropertyList(), true);
        default:
            // Unset, property lists, timestamps and parameters have no core form.
            return 0;
    }
}

int CoreBaseIonWriter::writeCoreProperties(PropertyName field,
                                           std::shared_ptr<CorePropertyList> const& properties,
                                           bool asStruct) {
    if (!properties || properties->properties().empty()) return 0;
    if (asStruct && startContainer(field, tid_STRUCT) != 0) return kCoreIonFailed;
    for (auto const& [name, value] : properties->properties()) {
        int result = writeValue(name, value);
        if (result != 0) return result;
    }
    return asStruct ? ionResult(finishContainer()) : 0;
}

int CoreBaseIonWriter::writeList(PropertyName field, std::vector<PropertyValue> const& values) {
    if (values.empty()) return 0;
    if (startContainer(field, tid_LIST) != 0) return kCoreIonFailed;
    for (PropertyValue const& value : values) {
        int result = writeValue(0, value);
        if (result != 0) return result;
    }
    return ionResult(finishContainer());
}

int CoreIonWriter::create(std::shared_ptr<CoreIonWriter>& out, _ion_symbol_table* table,
                          qzds::IStringTable const* strings,
                          std::shared_ptr<qzio::__ISimpleOStream> const& stream,
                          _ion_writer_options options, unsigned firstLocalSymbol) {
    std::shared_ptr<CoreIonWriter> writer(
        new CoreIonWriter(table, strings, options, firstLocalSymbol));
    if (writer->open(stream) != 0) return kCoreIonFailed;
    out = std::move(writer);
    return 0;
}

int CoreIonWriter::writeSymbol(ionsdk::SymbolID field, ionsdk::SymbolID value) {
    if (value < firstLocalSymbol_) return ionResult(IonWriter::writeSymbol(field, value));
    _ion_string* text = symbolText(value);
    if (text == nullptr) return 2;
    _ion_string* annotation = symbolText(qzSymbol("vzt_id"));
    if (annotation == nullptr) return 2;
    if (addAnnotation(annotation) != 0) return kCoreIonFailed;
    if (writeFieldName(field) != 0) return kCoreIonFailed;
    return ionResult(writeIonString(text, false));
}

}  // namespace qzsdk
