// Parser handlers that read core objects' Ion form into property lists.
#include "qzsdk/CoreParserHandlers.h"

#include <climits>
#include <cstdint>

#include "ionsdk/IonParser.h"

namespace qzsdk {

int CoreValueParserHandler::handle(ionsdk::IonParser*, ionsdk::SymbolID field, long long value) {
    auto low = static_cast<std::uint32_t>(static_cast<unsigned long long>(value));
    store(field, PropertyValue(PropertyValue::kIntegerBit, low));
    return 0;
}

int CoreValueParserHandler::handle(ionsdk::IonParser*, ionsdk::SymbolID field,
                                   std::string const& value) {
    if (value.size() > static_cast<std::size_t>(INT_MAX)) return 0;
    store(field,
          PropertyValue::fromString(strings_.get(), value.data(), static_cast<int>(value.size())));
    return 0;
}

int CoreValueParserHandler::handleSymbol(ionsdk::IonParser*, ionsdk::SymbolID field,
                                         ionsdk::SymbolID value) {
    store(field, PropertyValue::fromSymbol(value));
    return 0;
}

int CoreValueParserHandler::handle(ionsdk::IonParser*, ionsdk::SymbolID field, bool value) {
    store(field, PropertyValue::fromBool(value));
    return 0;
}

int CoreValueParserHandler::handle(ionsdk::IonParser*, ionsdk::SymbolID field, double value) {
    store(field, PropertyValue::fromFloat(static_cast<float>(value), PropertyValue::px));
    return 0;
}

int CoreValueParserHandler::handleLobRef(
    ionsdk::IonParser*, ionsdk::SymbolID field,
    std::unique_ptr<unsigned char, ionsdk::BlobRefDeleter>& data, unsigned int length) {
    if (!data || length > static_cast<unsigned int>(INT_MAX)) return 0;
    char* buffer = reinterpret_cast<char*>(data.release());
    store(field, makeAdoptedBlobValue(buffer, static_cast<int>(length)));
    return 0;
}

int CoreValueParserHandler::handleTimeStamp(ionsdk::IonParser*, ionsdk::SymbolID field,
                                            _ion_timestamp const* value) {
    if (value == nullptr) return 0;
    store(field, PropertyValue::fromTimeStamp(TimeStamp(value)));
    return 0;
}

int CoreValueParserHandler::handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID field) {
    auto nested = std::make_shared<CorePropertyList>();
    CoreStructParserHandler handler(nested, symbols_, strings_);
    int result = parser->parseNestedContent(&handler);
    if (result != 0) return result;
    store(field, PropertyValue::fromCorePropertyList(nested));
    return 0;
}

int CoreValueParserHandler::handleList(ionsdk::IonParser* parser, ionsdk::SymbolID field) {
    std::vector<PropertyValue> values;
    CoreListParserHandler handler(&values, symbols_, strings_);
    int result = parser->parseNestedContent(&handler);
    if (result != 0) return result;
    store(field, PropertyValue::fromList(values));
    return 0;
}

void CoreStructParserHandler::store(ionsdk::SymbolID field, PropertyValue const& value) {
    properties_->setProperty(field, value);
}

void CoreListParserHandler::store(ionsdk::SymbolID, PropertyValue const& value) {
    values_->push_back(value);
}

}  // namespace qzsdk
