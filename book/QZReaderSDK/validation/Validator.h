// Checks a book against the format's document schema: how many fragments of each kind it
// may and must hold.
#pragma once

#include <map>
#include <string>

#include "ionsdk/ParserHandler.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

class IDigitalBook;

// The attributes of one schema element, by name.
using SchemaAttributes = std::map<std::string, PropertyValue>;
// The schema's elements by fragment annotation; "" for the element without one.
using SchemaElementTable = std::map<std::string, SchemaAttributes>;

// Made for one validation and thrown away.
class Validator {
  public:
    // The book satisfies the schema.
    static constexpr int kValid = result::kValid;
    // The book breaks the schema, or the schema could not be read.
    static constexpr int kInvalid = result::kInvalid;
    // The value "unbounded" stands for.
    static constexpr int kUnbounded = 0x7FFFFFFF;

    Validator() = default;
    virtual ~Validator() = default;

    // kValid or kInvalid, or the error of getting the book's storage. The flags are unused.
    virtual int validate(IDigitalBook* book, unsigned flags);
    // Reads the compiled-in schema into the element table: kValid or kInvalid.
    int loadSchema();

    SchemaElementTable const& elements() const { return elements_; }

  private:
    SchemaElementTable elements_;
};

// The compiled-in schema, Ion text.
char const* documentSchemaText();

// The handlers that read the schema text.
class SDLParserHandler : public ionsdk::ParserHandler {
  public:
    explicit SDLParserHandler(SchemaElementTable* table) : table_(table) {}
    int handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;
    int handleList(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;

  private:
    SchemaElementTable* table_;
};

class ElementListHandler : public ionsdk::ParserHandler {
  public:
    explicit ElementListHandler(SchemaElementTable* table) : table_(table) {}
    int handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;

  private:
    SchemaElementTable* table_;
};

class ElementHandler : public ionsdk::ParserHandler {
  public:
    int handleSymbol(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                     ionsdk::SymbolID value) override;
    int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, long long value) override;
    int handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;

    std::string const& annotation() const { return annotation_; }
    SchemaAttributes& attributes() { return attributes_; }

  private:
    std::string annotation_;
    SchemaAttributes attributes_;
};

class ElementTypeHandler : public ionsdk::ParserHandler {
  public:
    explicit ElementTypeHandler(SchemaAttributes* attributes) : attributes_(attributes) {}
    int handleSymbol(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                     ionsdk::SymbolID value) override;
    int handleList(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;

  private:
    SchemaAttributes* attributes_;
};

class ValueListHandler : public ionsdk::ParserHandler {
  public:
    explicit ValueListHandler(std::vector<PropertyValue>* values) : values_(values) {}
    int handleSymbol(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                     ionsdk::SymbolID value) override;

  private:
    std::vector<PropertyValue>* values_;
};

}  // namespace qzsdk
