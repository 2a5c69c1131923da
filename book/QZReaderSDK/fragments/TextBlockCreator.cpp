// Reads a text-block fragment: the block's name and its texts in stream order.
#include "fragments/TextBlockCreator.h"

namespace qzsdk {

// Turns one fragment into a text block by handing parser events to a single handler.
// createTextBlock steps the parser onto the first value and parses it with a TextBlockHandler,
// which writes into the new block through a pointer to the local shared pointer. Lists are parsed
// again with the same handler, so strings at different depths are added to one block in the order
// they are read.
int TextBlockHandler::handleStringValue(StreamParser& parser, qzds::IStringTable const*,
                                        SymbolID) {
    _ion_string text;
    int result = parser.readString(text);
    if (result != 0) return result;
    auto const* bytes = reinterpret_cast<unsigned char const*>(text.value);
    // A null value or a length of zero or less becomes length 0, and that empty text is still
    // added, so it keeps its place among the texts.
    unsigned length = text.value != nullptr && text.length > 0 ? text.length : 0;
    (*block_)->addText(qzds::SharedUnicodeBuf(bytes, length, qzds::UTF8));
    return 0;
}

int TextBlockHandler::setProperty(StreamParser&, SymbolID field, PropertyValue const& value) {
    if (field == 4 && value.isSymbol()) (*block_)->setName(value.getPayload());
    return 0;
}

int TextBlockHandler::handleList(StreamParser& parser, SymbolID) {
    return parser.parseContainer(this);
}

int TextBlockCreator::createTextBlock(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                      std::shared_ptr<__TextBlock>& out) {
    auto block = std::make_shared<__TextBlock>();
    StreamParser parser(book_, stream, false, nullptr);
    TextBlockHandler handler(book_, &block);
    if (parser.next() != 0 || parser.parseContainer(&handler) != 0) {
        parser.close();
        return AbstractParserHandler::kReadFailed;
    }
    out = std::move(block);
    return 0;
}

}  // namespace qzsdk
