// Writes the data-structure values of a reading position (values, property maps, lists) as
// Ion, with the position symbol table.
#include "writers/PositionIonWriter.h"

#include <unordered_map>

namespace qzsdk {

namespace {

// Applied to results of the Ion wrapper only. The codes of writeList and writePropertyList are
// returned unconverted, so that 21 stays distinct from 20.
int positionIonWriterWriteResult(int wrapperResult) {
    return wrapperResult == 0 ? 0 : PositionIonWriter::kWriteFailed;
}

}  // namespace

int PositionIonWriter::createPositionIonWriter(
    std::shared_ptr<PositionIonWriter>& out, ionsdk::SymbolTable* table,
    qzds::IStringTable const* strings, std::shared_ptr<qzio::__ISimpleOStream> const& stream,
    _ion_writer_options options) {
    std::shared_ptr<PositionIonWriter> writer(
        new PositionIonWriter(table ? table->accessIonSymbolTable() : nullptr, strings, options));
    // Any failure to open is reported as 20, and out is assigned only once the writer is usable.
    if (writer->open(stream) != 0) return kWriteFailed;
    out = std::move(writer);
    return 0;
}

// Picks the Ion form from the value's kind and recurses for lists and maps. Unset and unlisted
// kinds write nothing and still give 0, so such an element simply disappears from a list.
int PositionIonWriter::writePropertyValue(SymbolID const& field, qzds::PropertyValue const& value) {
    qzds::PropertyValueType kind = value.kind();
    if (kind == qzds::kKindUnset) return 0;
    // Floats and integers are families of kinds that differ outside the 0xF00 bits, so they are
    // matched by mask before the switch compares exact kinds.
    if ((kind & 0xF00) == qzds::kKindFloat)
        return positionIonWriterWriteResult(writeFloat(field, value.asFloat()));
    if ((kind & 0xF00) == qzds::kKindInteger) {
        // Kinds other than the unsigned one are read as signed 32-bit numbers before widening: a
        // payload of 0xFFFFFFFF goes out as -1.
        long long n = kind == qzds::kKindUnsignedInteger
                          ? static_cast<long long>(value.payload())
                          : static_cast<long long>(static_cast<std::int32_t>(value.payload()));
        return positionIonWriterWriteResult(writeInt64(field, n));
    }
    switch (kind) {
        case qzds::kKindBool:
            return positionIonWriterWriteResult(writeBool(field, value.payload() != 0));
        case qzds::kKindString:
        case qzds::kKindInlineString: {
            int length = 0;
            char const* text = value.asRawString(stringTable_, length);
            // A string without text is left out, field name included, and does not count as an
            // error.
            if (text == nullptr) return 0;
            return positionIonWriterWriteResult(writeString(field, text, length));
        }
        case qzds::kKindList: {
            std::vector<qzds::PropertyValue> const* list = nullptr;
            // Differs from an empty list, for which writeList writes nothing and gives 0.
            if (!value.asList(&list) || list == nullptr) return kNoList;
            return writeList(field, *list);
        }
        case qzds::kKindPropertyMap:
            return writePropertyList(field, value.asPropertyList(), true);
        case qzds::kKindBlob: {
            int length = 0;
            unsigned char const* bytes = value.asBlob(&length);
            return positionIonWriterWriteResult(writeBlob(field, bytes, length));
        }
        default:
            return 0;
    }
}

int PositionIonWriter::writePropertyList(SymbolID const& field,
                                         std::shared_ptr<qzds::IPropertyList> const& list,
                                         bool asStruct) {
    // The entries come from an unordered map, so their order in the output is not fixed. A null
    // list leaves it empty, which with asStruct set still writes an empty struct.
    std::unordered_map<std::uint32_t, qzds::PropertyValue> entries;
    if (list) entries = list->getProperties();
    if (asStruct) {
        if (startContainer(field, tid_STRUCT) != 0) return kWriteFailed;
    } else {
        writeFieldName(field);
    }
    for (auto const& [name, value] : entries) {
        // The first failing entry ends the loop and its code is passed up unchanged, so a 21 from
        // a nested list reaches the outermost caller.
        if (int rc = writePropertyValue(name, value); rc != 0) return rc;
    }
    if (asStruct && finishContainer() != 0) return kWriteFailed;
    return 0;
}

int PositionIonWriter::writeList(SymbolID const& field,
                                 std::vector<qzds::PropertyValue> const& values) {
    // An empty list leaves no trace in the output, not even its field name.
    if (values.empty()) return 0;
    if (startContainer(field, tid_LIST) != 0) return kWriteFailed;
    for (qzds::PropertyValue const& element : values) {
        // Field 0 stands for no name, as list elements have none.
        if (int rc = writePropertyValue(0, element); rc != 0) return rc;
    }
    return positionIonWriterWriteResult(finishContainer());
}

}  // namespace qzsdk
