// Reads `external_resource` fragments into resources, and the `resource_path` fragment
// (or, without one, each resource fragment) into the book's resource search paths.
#include "fragments/ResourceCreator.h"

#include <vector>

#include "fragments/IdRenameMap.h"
#include "fragments/StreamParser.h"
#include "fragments/VersionInfoReader.h"
#include "model/Resource.h"
#include "qzio/FileUtils.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ISymbolTable.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/ResultCodes.h"

namespace qzsdk {

namespace {}  // namespace

bool isPathInsideBook(std::string const& name) {
    boost::filesystem::path joined;
    return qzio::FilenameUtils::joinUnderRoot(joined, boost::filesystem::path("/book"), name) == 0;
}

int ResourceParserHandler::symbolsFromTexts(PropertyValue const& list, PropertyValue& out) const {
    std::vector<PropertyValue> const* elements = nullptr;
    if (!list.asList(&elements) || !elements) return result::kNotPossible;
    ISymbolTable* symbols = book_ ? book_->getSymbolTable() : nullptr;
    if (!symbols) return result::kNotPossible;
    qzds::IStringTable const* strings = book_->getStringTable();
    std::vector<PropertyValue> converted;
    converted.reserve(elements->size());
    for (PropertyValue const& element : *elements) {
        qzds::ImmutableString text;
        if (!element.isString() || element.asString(strings, text) != 0)
            return result::kNotPossible;
        SymbolID id = symbols->registerSymbol(text.cstring(), static_cast<int>(text.length()));
        if (id == 0) return result::kNotPossible;
        converted.push_back(PropertyValue::fromBookSymbol(id));
    }
    out = PropertyValue::fromList(converted);
    return 0;
}

int ResourceParserHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (field != qzSymbol("referred_resources")) {
        resource_->setProperty(field, value);
        return 0;
    }
    std::vector<PropertyValue> const* elements = nullptr;
    if (value.getKind() != PropertyValue::kList || !value.asList(&elements) || !elements) {
        return result::kNotPossible;
    }
    if (elements->empty()) return 0;
    if (!elements->front().isString()) {
        resource_->setProperty(field, value);
        return 0;
    }
    PropertyValue symbols;
    int rc = symbolsFromTexts(value, symbols);
    if (rc != 0) return rc;
    resource_->setProperty(field, symbols);
    return 0;
}

int ResourceParserHandler::handleStruct(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("version_info")) {
        resource_->setCompatibility(
            static_cast<unsigned>(readVersionInfo(book_, qzSymbol("external_resource"), parser)));
        return 0;
    }
    return AbstractParserHandler::handleStruct(parser, field);
}

int ResourceParserHandler::handleList(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("referred_resources") || field == qzSymbol("qz.variants") ||
        field == qzSymbol("qz.tiles")) {
        readListValue(parser, field, true);
    }
    return 0;
}

int ResourceParserHandler::mapStringValue(IdRenameMap const* map, SymbolID field,
                                          std::string const& in, std::string& out) {
    out = in;
    if (field == qzSymbol("location") && map && map->getSourceTable() && map->contains(in)) {
        out = map->mappedName(in);
    }
    return 0;
}

int handler_ResourcePathRootStruct::handleList(StreamParser& parser, SymbolID field) {
    if (field != qzSymbol("entries")) return 0;
    handler_ResourcePathEntryList entries(book_);
    return parser.parseContainer(&entries);
}

int handler_ResourcePathEntryList::handleStruct(StreamParser& parser, SymbolID) {
    handler_ResourcePathEntryStruct entry(book_);
    return parser.parseContainer(&entry);
}

int handler_ResourcePathEntryStruct::setProperty(StreamParser&, SymbolID field,
                                                 PropertyValue const& value) {
    if (field == qzSymbol("search_path")) {
        if (!value.isString()) return 0;
        qzds::ImmutableString text;
        if (value.asString(book_ ? book_->getStringTable() : nullptr, text) != 0) return 0;
        searchPath_.assign(text.cstring(), text.length());
        hasSearchPath_ = true;
    } else if (field == qzSymbol("resource_name")) {
        if (value.isSymbol()) resourceName_ = value.getPayload();
    }
    return 0;
}

int handler_ResourcePathEntryStruct::finished(StreamParser&) {
    if (!hasSearchPath_ || resourceName_ == 0 || !book_) return 0;
    // A search path comes from the book: one that leaves the book's directory is ignored.
    if (!isPathInsideBook(searchPath_)) return 0;
    book_->addResourceLocation(resourceName_, searchPath_.c_str());
    return 0;
}

int ResourceCreator::createResource(std::shared_ptr<IResource>& out,
                                    std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                    IdRenameMap* renameMap) {
    auto resource = std::make_shared<Resource>(createNewPropertyList(book_), book_);
    StreamParser parser(book_, stream, false, renameMap);
    ResourceParserHandler handler(book_, resource.get());
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    resource->setVZTId(std::make_shared<VZTIdBase>(resource->getResourceName(), book_));
    out = std::move(resource);
    return 0;
}

namespace {

template <typename Handler>
int readEntries(IDigitalBook* book, std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book, stream, false, nullptr);
    Handler handler(book);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    return 0;
}

}  // namespace

int ResourcePathCreator::readResourcePath(std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    return readEntries<handler_ResourcePathRootStruct>(book_, stream);
}

int ResourcePathCreator::readResourcePathEntry(
    std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    return readEntries<handler_ResourcePathEntryStruct>(book_, stream);
}

}  // namespace qzsdk
