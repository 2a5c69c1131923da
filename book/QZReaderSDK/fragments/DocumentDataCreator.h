// Reads the `document_data` fragment: the book-wide document settings and the book's
// reading orders, which are handed to the book as they are read.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class DocumentData;

class DocDataParserHandler : public AbstractParserHandler {
  public:
    DocDataParserHandler(IDigitalBook* book, DocumentData* data)
        : AbstractParserHandler(book), data_(data) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    // A failure inside `reading_orders` is ignored: the orders read before it stay.
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    DocumentData* data_;
};

class DocumentDataCreator : public AbstractCreator {
  public:
    explicit DocumentDataCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // 0 with the new document data; 4 (`out` unchanged) when the fragment cannot be read.
    int createDocumentData(std::shared_ptr<DocumentData>& out,
                           std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
