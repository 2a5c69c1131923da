// Reads a `font` fragment into the record of an embedded font: its face and where the
// font file lies in the book.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class EmbeddedFontRecord;

class handler_EmbeddedFontStruct : public AbstractParserHandler {
  public:
    handler_EmbeddedFontStruct(IDigitalBook* book, EmbeddedFontRecord* record)
        : AbstractParserHandler(book), record_(record) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    // `version_info` gives the version; any other struct is read as if its fields stood at
    // the top level.
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    void setLocation(PropertyValue const& value);

    EmbeddedFontRecord* record_;
};

class FontCreator : public AbstractCreator {
  public:
    explicit FontCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // Fills the record from the fragment; 0, or 4 when it cannot be read (the record then
    // holds what was read before the failure).
    int createEmbeddedFont(EmbeddedFontRecord& record,
                           std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
