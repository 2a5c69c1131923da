// Reader of the preview-images fragment: image resources under `toc`, `scrubbers` and
// `thumbnails`, with the section, story and orientation they belong to.
#pragma once

#include <memory>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "model/PreviewImages.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class handler_PreviewImagesStruct : public AbstractParserHandler {
  public:
    handler_PreviewImagesStruct(IDigitalBook* book, PreviewImages* images)
        : AbstractParserHandler(book), images_(images) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    PreviewImages* images_;
};

// The symbols of a list; other elements are skipped.
class handler_ResourceList : public AbstractParserHandler {
  public:
    handler_ResourceList(IDigitalBook* book, std::vector<SymbolID>* ids)
        : AbstractParserHandler(book), ids_(ids) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    std::vector<SymbolID>* ids_;
};

class PreviewImagesCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // 0 with the new object; 4 (`out` unchanged) when the fragment cannot be read.
    int createPreviewImages(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                            std::shared_ptr<PreviewImages>& out);
};

}  // namespace qzsdk
