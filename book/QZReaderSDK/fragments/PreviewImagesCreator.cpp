// Reader of the preview-images fragment: image resources under `toc`, `scrubbers` and
// `thumbnails`, with the section, story and orientation they belong to.
#include "fragments/PreviewImagesCreator.h"

namespace qzsdk {

int handler_PreviewImagesStruct::setProperty(StreamParser&, SymbolID field,
                                             PropertyValue const& value) {
    if (field == qzSymbol("section_name") || field == qzSymbol("story_name") ||
        field == qzSymbol("orientation")) {
        images_->setProperty(field, value);
    }
    return 0;
}

int handler_PreviewImagesStruct::handleList(StreamParser& parser, SymbolID field) {
    std::vector<SymbolID> ids;
    handler_ResourceList handler(book_, &ids);
    parser.parseContainer(&handler);
    for (SymbolID id : ids) images_->addImage(field, id);  // other lists have no images
    return 0;
}

int handler_ResourceList::setProperty(StreamParser&, SymbolID, PropertyValue const& value) {
    if (value.isSymbol()) ids_->push_back(value.getPayload());
    return 0;
}

int PreviewImagesCreator::createPreviewImages(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                              std::shared_ptr<PreviewImages>& out) {
    StreamParser parser(book_, stream, false, nullptr);
    auto images = std::make_shared<PreviewImages>(book_);
    handler_PreviewImagesStruct handler(book_, images.get());
    ION_TYPE type = tid_none;
    if (parser.next() != 0 || ion_reader_get_type(parser.getReader(), &type) != 0 ||
        type != tid_STRUCT || parser.parseContainer(&handler) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    out = std::move(images);
    return 0;
}

}  // namespace qzsdk
