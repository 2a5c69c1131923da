// Reads auxiliary-data fragments: the object's id and its key/value datums.
#include "fragments/AuxiliaryDataCreator.h"

#include "qzsdk/IDigitalBook.h"

namespace qzsdk {

// Builds an auxiliary-data object from a stream by letting one handler walk the outer struct and a
// second one read each datum. The outer handler writes the object's id directly, while a datum
// handler gathers a key and a value and stores the pair when its struct ends. Both write through a
// plain pointer to the object that the creator owns during the parse. The caller receives that
// object only if the whole parse succeeds.
int handler_AuxiliaryDataStruct::setProperty(StreamParser&, SymbolID field,
                                             PropertyValue const& value) {
    // An id that is not a symbol names nothing and is ignored.
    if (field == qzSymbol("vzt_id") && value.isSymbol()) {
        data_->setVZTId(std::make_shared<VZTIdBase>(value.getPayload(), book_));
    }
    return 0;
}

int handler_AuxiliaryDataStruct::handleStruct(StreamParser& parser, SymbolID) {
    AuxiliaryDatumHandler datum(book_, data_);
    return parser.parseContainer(&datum);
}

int handler_AuxiliaryDataStruct::handleList(StreamParser& parser, SymbolID) {
    // The list is parsed with this same handler, so structs inside it become datums and a nested
    // list comes back to this method.
    return parser.parseContainer(this);
}

int AuxiliaryDatumHandler::handleStringValue(StreamParser& parser, qzds::IStringTable const* table,
                                             SymbolID field) {
    std::string text;
    int result = readStringValue(parser, text);
    if (result != 0) return result;
    int length = static_cast<int>(text.size());
    if (field == qzSymbol("value")) {
        // Text under `value` is wrapped from its characters and length, without a string table,
        // unlike the key below.
        return setProperty(parser, field, PropertyValue::fromString(text.data(), length));
    }
    // A key is interned even when the parser does not intern strings.
    qzds::IStringTable const* strings = table != nullptr ? table : parser.getStringTable();
    return setProperty(parser, field, PropertyValue::fromString(strings, text.data(), length));
}

int AuxiliaryDatumHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (field == qzSymbol("key")) {
        // Key 0 means none: a later key that is not a string clears an earlier good one, and the
        // datum is then dropped.
        key_ = value.getKind() == PropertyValue::kString ? value.asStringID() : 0;
    } else if (field == qzSymbol("value")) {
        value_ = value;
    }
    return 0;
}

int AuxiliaryDatumHandler::finished(StreamParser&) {
    // Storing waits for the end of the struct because key and value may come in either order. A
    // datum that lacks one of them is skipped without failing the fragment.
    if (key_ != 0 && !value_.isUnset()) data_->setValueById(key_, value_);
    return 0;
}

int AuxiliaryDataCreator::createAuxiliaryData(SymbolID owner,
                                              std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                              std::shared_ptr<IAuxiliaryData>& out) {
    StreamParser parser(book_, stream, false, nullptr);
    auto data = std::make_shared<AuxiliaryData>(book_, owner);
    handler_AuxiliaryDataStruct handler(book_, data.get());
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    out = std::move(data);
    return 0;
}

}  // namespace qzsdk
