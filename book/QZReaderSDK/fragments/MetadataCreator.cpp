// Reads the book metadata fragment (the book's metadata properties and its reading orders)
// and the categorised metadata fragment (metadata entries grouped by category).
#include "fragments/MetadataCreator.h"

#include <utility>

#include "fragments/ReadingOrderHandlers.h"
#include "fragments/StreamParser.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {

bool hasStringTable(IDigitalBook* book) {
    return book != nullptr && book->getStringTable() != nullptr;
}

}  // namespace

// Book metadata.

int MetadataParserHandler::setProperty(StreamParser& /*parser*/, SymbolID field,
                                       PropertyValue const& value) {
    properties_->setProperty(field, value);
    return 0;
}

int MetadataParserHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("reading_orders")) return readReadingOrders(parser);
    return AbstractParserHandler::handleList(parser, field);
}

int MetadataParserHandler::readReadingOrders(StreamParser& parser) {
    if (book_ == nullptr) return 0;
    ReadingOrderListParserHandler handler(book_);
    // A reading order that cannot be read is left out; the metadata goes on with its next
    // field, the parser having stepped back out of the list.
    parser.parseContainer(&handler);
    return 0;
}

int MetadataParserHandler::finished(StreamParser& /*parser*/) {
    metadata_->setPropertyList(properties_);
    return 0;
}

// Categorised metadata.

int CategorisedMetadataWrapperHandler::handleList(StreamParser& parser, SymbolID field) {
    if (!hasStringTable(book_)) return kListFailed;
    if (field != qzSymbol("categorised_metadata")) return 0;
    CategorisedMetadataHandler handler(book_, categories_);
    return parser.parseContainer(&handler);
}

int CategorisedMetadataHandler::handleStruct(StreamParser& parser, SymbolID /*field*/) {
    if (!hasStringTable(book_)) return kListFailed;
    auto category = std::make_shared<CategorisedMetadata>(book_);
    GenericMetadataHandler handler(book_, *category);
    int result = parser.parseContainer(&handler);
    if (result != 0) return result;
    qzds::ImmutableString name;
    if (category->getCategory(name) == 0) {
        qzstl::StringID id =
            book_->getStringTable()->findStringIndex(name.cstring(), name.length(), true);
        categories_.emplace(id, category);
    }
    return 0;
}

int CategorisedMetadataHandler::handleList(StreamParser& parser, SymbolID /*field*/) {
    if (depth_ >= kMaxListNesting) return result::kBadData;
    ++depth_;
    int result = parser.parseContainer(this);
    --depth_;
    return result;
}

int GenericMetadataHandler::setProperty(StreamParser& /*parser*/, SymbolID field,
                                        PropertyValue const& value) {
    if (!hasStringTable(book_)) return kListFailed;
    if (field == qzSymbol("category") && value.isString()) {
        qzds::ImmutableString name;
        int result = value.asString(book_->getStringTable(), name);
        if (result != 0) return result;
        category_.setCategory(name);
    }
    return 0;
}

int GenericMetadataHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("metadata")) return 0;
    return parser.parseContainer(this);
}

int GenericMetadataHandler::handleStruct(StreamParser& parser, SymbolID /*field*/) {
    auto metadatum = std::make_shared<__Metadatum>();
    metadatumHandler_.setTarget(metadatum.get());
    int result = parser.parseContainer(&metadatumHandler_);
    metadatumHandler_.setTarget(nullptr);
    if (result != 0) return result;
    qzds::ImmutableString key = metadatum->key;
    category_.addMetadatum(key, std::make_shared<CategorisedMetadatum>(std::move(metadatum)));
    return 0;
}

int MetadatumHandler::setProperty(StreamParser& /*parser*/, SymbolID field,
                                  PropertyValue const& value) {
    if (metadatum_ == nullptr) return 0;
    if (field == qzSymbol("key")) {
        if (!value.isString()) return 0;
        qzds::ImmutableString key;
        int result = value.asString(book_ != nullptr ? book_->getStringTable() : nullptr, key);
        if (result != 0) return result;
        metadatum_->key = key;
    } else if (field == qzSymbol("value")) {
        metadatum_->value = value;
    } else if (field == qzSymbol("refines")) {
        metadatum_->refines = value.asInt();
    } else if (field == qzSymbol("priority")) {
        metadatum_->priority = value.asInt();
    } else if (field == qzSymbol("id")) {
        metadatum_->id = value.asInt();
    }
    return 0;
}

// The creator.

int MetadataCreator::createBookMetadata(std::shared_ptr<BookMetadata>& out,
                                        std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book_, stream, false, nullptr);
    auto metadata = std::make_shared<BookMetadata>(book_, createNewPropertyList(book_));
    MetadataParserHandler handler(book_, createNewPropertyList(book_), metadata);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return result::kBadData;
    }
    out = metadata;
    return 0;
}

int MetadataCreator::createCategorisedMetadata(
    CategorisedMetadataMap& out, std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book_, stream, false, nullptr);
    // Read into a map of our own so that a failed read leaves the caller's map as it was.
    CategorisedMetadataMap categories;
    CategorisedMetadataWrapperHandler handler(book_, categories);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return result::kBadData;
    }
    for (auto& category : categories) out.emplace(category.first, std::move(category.second));
    return 0;
}

}  // namespace qzsdk
