// Reads a `font` fragment into the record of an embedded font: its face and where the
// font file lies in the book.
#include "fragments/FontCreator.h"

#include <cstring>
#include <string>

#include "fragments/ResourceCreator.h"
#include "fragments/StreamParser.h"
#include "fragments/VersionInfoReader.h"
#include "model/EmbeddedFontRecord.h"
#include "qzio/FileUtils.h"
#include "qzsdk/IDigitalBook.h"
#include "storage/IBookStorage.h"

namespace qzsdk {

void handler_EmbeddedFontStruct::setLocation(PropertyValue const& value) {
    qzds::IStringTable* strings = book_->getStringTable();
    qzds::ImmutableString location;
    if (!value.isString() || value.asString(strings, location) != 0) return;
    record_->location = location;

    std::shared_ptr<IBookStorage> storage;
    if (book_->getBookStorage(storage) == 0 && storage) {
        std::shared_ptr<qzio::__ISimpleIStream> data;
        if (storage->getResourceStream(data, location) == 0 && data) record_->data = data;
    }

    // The file name joins the location to the book's directory; a location that would
    // leave that directory (absolute, or with "..") gets no file name.
    std::string name(location.cstring(), location.length());
    if (!isPathInsideBook(name)) return;
    char complete[qzio::FileSystemUtils::kPathBufferSize] = {};
    book_->makeCompleteFileName(complete, name.c_str());
    if (complete[0] == '\0') return;
    record_->resolvedPath = strings ? strings->registerString(complete, static_cast<int>(
                                                                        std::strlen(complete)))
                                : qzds::ImmutableString(complete, std::strlen(complete));
}

int handler_EmbeddedFontStruct::setProperty(StreamParser&, SymbolID field,
                                            PropertyValue const& value) {
    if (!book_) return 0;
    if (field == qzSymbol("location")) {
        setLocation(value);
    } else if (field == qzSymbol("font_family")) {
        qzds::ImmutableString family;
        if (value.isString() && value.asString(book_->getStringTable(), family) == 0) {
            record_->family = family;
        }
    } else if (field == qzSymbol("font_style")) {
        if (value.isSymbol()) record_->style = value.getPayload();
    } else if (field == qzSymbol("font_weight")) {
        if (value.isSymbol()) record_->weight = value.getPayload();
    } else if (field == qzSymbol("font_stretch")) {
        if (value.isSymbol()) record_->stretch = value.getPayload();
    }
    return 0;
}

int handler_EmbeddedFontStruct::handleStruct(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("version_info")) {
        record_->compatibility =
            static_cast<unsigned>(readVersionInfo(book_, qzSymbol("font"), parser));
        return 0;
    }
    return parser.parseContainer(this);
}

int FontCreator::createEmbeddedFont(EmbeddedFontRecord& record,
                                    std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book_, stream, false, nullptr);
    handler_EmbeddedFontStruct handler(book_, &record);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    return 0;
}

}  // namespace qzsdk
