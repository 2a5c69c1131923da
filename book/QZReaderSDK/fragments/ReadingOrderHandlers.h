// Reads the `reading_orders` list of the document data and the book metadata: each
// reading order is handed to the book as soon as it has been read.
#pragma once

#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "qzds/StringTable.h"

namespace qzsdk {

class ReadingOrderListParserHandler : public AbstractParserHandler {
  public:
    explicit ReadingOrderListParserHandler(IDigitalBook* book) : AbstractParserHandler(book) {}
    // Each struct element is one reading order; one that fails half way is left out.
    int handleStruct(StreamParser& parser, SymbolID field) override;
};

class ReadingOrderParserHandler : public AbstractParserHandler {
  public:
    ReadingOrderParserHandler(IDigitalBook* book, std::vector<SymbolID>* sections)
        : AbstractParserHandler(book), sections_(sections) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    // Adds the reading order to the book, then empties the section vector.
    int finished(StreamParser& parser) override;

  private:
    SymbolID name_ = qzSymbol("default");
    qzds::ImmutableString title_;
    std::vector<SymbolID>* sections_;
};

class ReadingOrderSectionListParserHandler : public AbstractParserHandler {
  public:
    ReadingOrderSectionListParserHandler(IDigitalBook* book, std::vector<SymbolID>* sections)
        : AbstractParserHandler(book), sections_(sections) {}
    // Symbols are appended; any other element is skipped.
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    std::vector<SymbolID>* sections_;
};

}  // namespace qzsdk
