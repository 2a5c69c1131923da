// Reads the `document_data` fragment: the book-wide document settings and the book's
// reading orders, which are handed to the book as they are read.
#include "fragments/DocumentDataCreator.h"

#include "fragments/ReadingOrderHandlers.h"
#include "fragments/StreamParser.h"
#include "fragments/VersionInfoReader.h"
#include "model/DocumentData.h"

namespace qzsdk {

// Fills a document-data object from a stream, passing plain fields straight to it and turning the
// version struct into its compatibility value. Reading orders take another path: their handler
// gets the book, not the new object, so what it does there is not undone if the rest of the
// fragment fails.
int DocDataParserHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    data_->setProperty(field, value);
    return 0;
}

int DocDataParserHandler::handleStruct(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("version_info")) {
        data_->setCompatibility(
            static_cast<unsigned>(readVersionInfo(book_, qzSymbol("document_data"), parser)));
        return 0;
    }
    return AbstractParserHandler::handleStruct(parser, field);
}

int DocDataParserHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("reading_orders")) {
        ReadingOrderListParserHandler orders(book_);
        // The result is dropped, so a failure inside the reading orders does not by itself make
        // the document data unreadable.
        parser.parseContainer(&orders);
        return 0;
    }
    return AbstractParserHandler::handleList(parser, field);
}

int DocumentDataCreator::createDocumentData(std::shared_ptr<DocumentData>& out,
                                            std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    auto data = std::make_shared<DocumentData>(book_);
    StreamParser parser(book_, stream, false, nullptr);
    DocDataParserHandler handler(book_, data.get());
    // On failure the new object is discarded and `out` is not touched.
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    out = std::move(data);
    return 0;
}

}  // namespace qzsdk
