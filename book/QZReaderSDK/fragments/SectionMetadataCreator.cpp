// Reads a `section_metadata` fragment: the free properties of one section.
#include "fragments/SectionMetadataCreator.h"

#include "fragments/StreamParser.h"
#include "fragments/VersionInfoReader.h"
#include "model/VZTObjectInfo.h"

namespace qzsdk {

// Builds one section's metadata by letting a handler write straight into a SectionMetadata object
// while the parser walks the stream. Strings are turned into property values and then join the
// other values in setProperty, whereas a version struct is reduced to a single number and other
// structs go to the base handler. The creator hands the object out only once the whole container
// has parsed, so partly filled metadata never reaches the caller.
int handler_SectionMetadataStruct::handleStringValue(StreamParser& parser,
                                                     qzds::IStringTable const* table,
                                                     SymbolID field) {
    std::string text;
    int rc = readStringValue(parser, text);
    if (rc != 0) return rc;
    int length = static_cast<int>(text.size());
    // StreamParser passes a null table while string interning is switched off; the value is then
    // made from the text alone.
    PropertyValue value = table ? PropertyValue::fromString(table, text.data(), length)
                                : PropertyValue::fromString(text.data(), length);
    return setProperty(parser, field, value);
}

int handler_SectionMetadataStruct::setProperty(StreamParser&, SymbolID field,
                                               PropertyValue const& value) {
    metadata_->setMetadataProperty(field, value);
    return 0;
}

int handler_SectionMetadataStruct::handleStruct(StreamParser& parser, SymbolID field) {
    if (field == qzSymbol("version_info")) {
        metadata_->setVersion(
            static_cast<unsigned>(readVersionInfo(book_, qzSymbol("section_metadata"), parser)));
        return 0;
    }
    return AbstractParserHandler::handleStruct(parser, field);
}

int SectionMetadataCreator::createSectionMetadata(
    VZTObjectInfo const& info, std::shared_ptr<SectionMetadata>& out,
    std::shared_ptr<qzio::__ISimpleIStream> const& stream) {
    StreamParser parser(book_, stream, false, nullptr);
    auto metadata = std::make_shared<SectionMetadata>(book_, info.getId());
    handler_SectionMetadataStruct handler(book_, metadata.get());
    // next has to run first, because a new reader stands before the top-level value and
    // parseContainer steps into the value the reader stands on.
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return 4;
    }
    out = std::move(metadata);
    return 0;
}

}  // namespace qzsdk
