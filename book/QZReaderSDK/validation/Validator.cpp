// Reading the compiled-in schema and counting a book's fragments of each kind against it.
#include "validation/Validator.h"

#include <cstring>
#include <memory>
#include <vector>

#include "ionsdk/IonAllocationChain.h"
#include "ionsdk/IonParser.h"
#include "ionsdk/SymbolTable.h"
#include "qzio/InputStreams.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "storage/IBookStorage.h"
#include "storage/IObjectStream.h"

namespace qzsdk {

namespace {

// Symbol ids depend on the parser's symbol table, so the handlers below turn them into text here
// and compare names.
std::string symbolText(ionsdk::IonParser* parser, ionsdk::SymbolID id) {
    std::string text;
    ionsdk::SymbolTable::symbolToString(parser->accessSymbolTable(), id, text);
    return text;
}

// The blob's length is the text's size, without a closing null.
PropertyValue textBlob(std::string const& text) {
    return PropertyValue::fromBlob(reinterpret_cast<std::uint8_t const*>(text.data()),
                                   static_cast<int>(text.size()));
}

// Only the low 32 bits are kept; Validator::kUnbounded, 0x7FFFFFFF, fits unchanged.
PropertyValue integerValue(long long value) {
    return PropertyValue(PropertyValue::kIntegerBit, static_cast<std::uint32_t>(value));
}

// The number of fragments of one type in the storage; none when the listing fails.
unsigned countFragments(IBookStorage& storage, SymbolID type) {
    std::vector<std::shared_ptr<IObjectStream>> streams;
    storage.getObjectStreamsByType(streams, type);
    return static_cast<unsigned>(streams.size());
}

// Both limits are inclusive, and an absent one sets no limit on its side. With min_occurs 1 and
// max_occurs 1, a count of 0 or 2 fails and 1 passes; with min_occurs alone, any count from it
// upwards passes.
bool withinBounds(SchemaAttributes const& attributes, unsigned count) {
    if (auto max = attributes.find("max_occurs"); max != attributes.end()) {
        if (count > static_cast<unsigned>(max->second.asInt())) return false;
    }
    if (auto min = attributes.find("min_occurs"); min != attributes.end()) {
        if (count < static_cast<unsigned>(min->second.asInt())) return false;
    }
    return true;
}

}  // namespace

int Validator::loadSchema() {
    char const* text = documentSchemaText();
    auto stream = std::make_shared<qzio::__SimpleIStream_Buffer>(
        reinterpret_cast<unsigned char const*>(text), static_cast<unsigned>(std::strlen(text)),
        false);
    // Declared before the parser that is given its address, so it is destroyed after the parser's
    // pointer here.
    ionsdk::IonAllocationChain chain;
    std::shared_ptr<ionsdk::IonParser> parser;
    if (ionsdk::IonParser::getInstance(parser, stream, &chain,
                                       static_cast<ionsdk::SymbolTable const*>(nullptr)) != 0) {
        return kInvalid;
    }
    // The handler writes straight into elements_, so a parse that fails halfway leaves the
    // elements read so far. validate returns on that failure before it looks at the table.
    SDLParserHandler handler(&elements_);
    return parser->parseIonSequence(&handler) == 0 ? kValid : kInvalid;
}

int Validator::validate(IDigitalBook* book, unsigned /*flags*/) {
    if (book == nullptr) return kInvalid;
    std::shared_ptr<IBookStorage> storage;
    // The storage's own error goes back to the caller unchanged; the later failures all become
    // kInvalid.
    if (int rc = book->getBookStorage(storage); rc != 0) return rc;
    if (!storage) return kInvalid;
    if (int rc = loadSchema(); rc != kValid) return rc;
    ISymbolTable* symbols = book->getSymbolTable();
    if (symbols == nullptr) return kInvalid;
    for (auto const& [annotation, attributes] : elements_) {
        // The element without an annotation names no fragment type, so there is nothing to count
        // for it.
        if (annotation.empty()) continue;
        SymbolID type = symbols->stringToSymbol(annotation.c_str(), -1);
        // An annotation that yields symbol 0 fails the book at once, even where min_occurs is 0.
        if (type == 0) return kInvalid;
        if (!withinBounds(attributes, countFragments(*storage, type))) return kInvalid;
    }
    return kValid;
}

// Goes down with the same handler, so an "elements" list is found however deeply structs and lists
// enclose it.
int SDLParserHandler::handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID) {
    return parser->parseNestedContent(this);
}

int SDLParserHandler::handleList(ionsdk::IonParser* parser, ionsdk::SymbolID field) {
    if (symbolText(parser, field) == "elements") {
        // From here the nested content goes to another handler, which fills the same table. It can
        // live on the stack because it is needed only during this call.
        ElementListHandler elements(table_);
        return parser->parseNestedContent(&elements);
    }
    return parser->parseNestedContent(this);
}

int ElementListHandler::handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID) {
    ElementHandler element;
    int rc = parser->parseNestedContent(&element);
    // Stored only after the whole struct is read, since the annotation may come after the limits.
    // A later element with the same annotation replaces the earlier one, and a failed parse stores
    // nothing.
    if (rc == 0) (*table_)[element.annotation()] = std::move(element.attributes());
    return rc;
}

int ElementHandler::handleSymbol(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                                 ionsdk::SymbolID value) {
    std::string name = symbolText(parser, field);
    if (name == "type_annotation") {
        annotation_ = symbolText(parser, value);
    } else if (name == "max_occurs") {
        // Any symbol given for max_occurs means no upper limit; its text is not looked at. A
        // symbol for min_occurs is passed over and sets no limit.
        attributes_.emplace(name, integerValue(Validator::kUnbounded));
    }
    return 0;
}

int ElementHandler::handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, long long value) {
    std::string name = symbolText(parser, field);
    // emplace keeps the first value, so a repeated limit does not replace the one already read.
    if (name == "min_occurs" || name == "max_occurs")
        attributes_.emplace(name, integerValue(value));
    return 0;
}

int ElementHandler::handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID field) {
    if (symbolText(parser, field) != "type") return 0;
    // The type's fields land in the element's own attribute map, beside its limits, under one set
    // of names.
    ElementTypeHandler type(&attributes_);
    return parser->parseNestedContent(&type);
}

int ElementTypeHandler::handleSymbol(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                                     ionsdk::SymbolID value) {
    attributes_->emplace(symbolText(parser, field), textBlob(symbolText(parser, value)));
    return 0;
}

int ElementTypeHandler::handleList(ionsdk::IonParser* parser, ionsdk::SymbolID field) {
    if (symbolText(parser, field) != "values") return 0;
    std::vector<PropertyValue> values;
    ValueListHandler list(&values);
    // The list is gathered apart and stored only when read to its end, so a failure leaves no
    // partial "values". An empty list is stored as an empty one.
    if (int rc = parser->parseNestedContent(&list); rc != 0) return rc;
    attributes_->emplace("values", PropertyValue::fromList(values));
    return 0;
}

int ValueListHandler::handleSymbol(ionsdk::IonParser* parser, ionsdk::SymbolID,
                                   ionsdk::SymbolID value) {
    // Symbols are kept in the order of the schema, repeats included.
    values_->push_back(textBlob(symbolText(parser, value)));
    return 0;
}

}  // namespace qzsdk
