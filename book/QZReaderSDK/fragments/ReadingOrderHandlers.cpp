// Reads the `reading_orders` list of the document data and the book metadata: each
// reading order is handed to the book as soon as it has been read.
#include "fragments/ReadingOrderHandlers.h"

#include "fragments/StreamParser.h"
#include "qzsdk/IDigitalBook.h"

namespace qzsdk {

int ReadingOrderListParserHandler::handleStruct(StreamParser& parser, SymbolID) {
    std::vector<SymbolID> sections;
    ReadingOrderParserHandler order(book_, &sections);
    parser.parseContainer(&order);  // a failed reading order is not added; the list goes on
    return 0;
}

int ReadingOrderParserHandler::setProperty(StreamParser&, SymbolID field,
                                           PropertyValue const& value) {
    if (field == qzSymbol("reading_order_name")) {
        if (value.isSymbol()) name_ = value.getPayload();
    } else if (field == qzSymbol("title")) {
        if (!value.isString()) return 0;
        qzds::ImmutableString title;
        if (value.asString(book_ ? book_->getStringTable() : nullptr, title) == 0) title_ = title;
    }
    return 0;
}

int ReadingOrderParserHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("sections")) return 0;
    std::vector<SymbolID> read;
    ReadingOrderSectionListParserHandler list(book_, &read);
    parser.parseContainer(&list);
    sections_->insert(sections_->end(), read.begin(), read.end());
    return 0;
}

int ReadingOrderParserHandler::finished(StreamParser&) {
    if (book_) book_->addReadingOrder(name_, title_, *sections_);
    sections_->clear();
    return 0;
}

int ReadingOrderSectionListParserHandler::setProperty(StreamParser&, SymbolID,
                                                      PropertyValue const& value) {
    if (value.isSymbol()) sections_->push_back(value.getPayload());
    return 0;
}

}  // namespace qzsdk
