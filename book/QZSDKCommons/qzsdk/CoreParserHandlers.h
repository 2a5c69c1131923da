// Parser handlers that read the Ion form of core objects back into core property lists
// and value lists.
#pragma once

#include <memory>
#include <vector>

#include "ion_symbol_table.h"
#include "ionsdk/ParserHandler.h"
#include "qzds/StringTable.h"
#include "qzsdk/CorePropertyList.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

// The conversions both handlers share; `store` receives each converted value with its
// field id. Strings are interned into the string table; nested structs and lists are read
// by nested handlers over the same tables.
class CoreValueParserHandler : public ionsdk::ParserHandler {
  public:
    int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, long long value) override;
    int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field,
               std::string const& value) override;
    int handleSymbol(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                     ionsdk::SymbolID value) override;
    int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, bool value) override;
    int handle(ionsdk::IonParser* parser, ionsdk::SymbolID field, double value) override;
    int handleLobRef(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                     std::unique_ptr<unsigned char, ionsdk::BlobRefDeleter>& data,
                     unsigned int length) override;
    int handleTimeStamp(ionsdk::IonParser* parser, ionsdk::SymbolID field,
                        _ion_timestamp const* value) override;
    int handleStruct(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;
    int handleList(ionsdk::IonParser* parser, ionsdk::SymbolID field) override;

  protected:
    CoreValueParserHandler(_ion_symbol_table* symbols, std::shared_ptr<qzds::IStringTable> strings)
        : symbols_(symbols), strings_(std::move(strings)) {}
    virtual void store(ionsdk::SymbolID field, PropertyValue const& value) = 0;

    _ion_symbol_table* symbols_;  // not owned
    std::shared_ptr<qzds::IStringTable> strings_;
};

// Stores each field of a struct under its field-name id.
class CoreStructParserHandler : public CoreValueParserHandler {
  public:
    CoreStructParserHandler(std::shared_ptr<CorePropertyList> properties,
                            _ion_symbol_table* symbols, std::shared_ptr<qzds::IStringTable> strings)
        : CoreValueParserHandler(symbols, std::move(strings)), properties_(std::move(properties)) {}

  protected:
    void store(ionsdk::SymbolID field, PropertyValue const& value) override;

  private:
    std::shared_ptr<CorePropertyList> properties_;
};

// Appends each element of a list to the vector it fills.
class CoreListParserHandler : public CoreValueParserHandler {
  public:
    CoreListParserHandler(std::vector<PropertyValue>* values, _ion_symbol_table* symbols,
                          std::shared_ptr<qzds::IStringTable> strings)
        : CoreValueParserHandler(symbols, std::move(strings)), values_(values) {}

  protected:
    void store(ionsdk::SymbolID field, PropertyValue const& value) override;

  private:
    std::vector<PropertyValue>* values_;  // not owned
};

}  // namespace qzsdk
