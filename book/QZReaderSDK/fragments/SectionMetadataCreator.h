// Reads a `section_metadata` fragment: the free properties of one section.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "model/SectionMetadata.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class VZTObjectInfo;

class handler_SectionMetadataStruct : public AbstractParserHandler {
  public:
    handler_SectionMetadataStruct(IDigitalBook* book, SectionMetadata* metadata)
        : AbstractParserHandler(book), metadata_(metadata) {}
    // Strings are stored as read: the rename map is not consulted.
    int handleStringValue(StreamParser& parser, qzds::IStringTable const* table,
                          SymbolID field) override;
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    SectionMetadata* metadata_;
};

class SectionMetadataCreator : public AbstractCreator {
  public:
    explicit SectionMetadataCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // 0 with the metadata of the section `info` names; 4 (`out` unchanged) when the
    // fragment cannot be read.
    int createSectionMetadata(VZTObjectInfo const& info, std::shared_ptr<SectionMetadata>& out,
                              std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
