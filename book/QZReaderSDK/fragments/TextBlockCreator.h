// Reads a text-block fragment: the block's name and its texts in stream order.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "model/TextBlock.h"

namespace qzsdk {

// Every string of the fragment (in lists at any depth or as a field) is one text of the
// block; `name` names the block; everything else is ignored.
class TextBlockHandler : public AbstractParserHandler {
  public:
    TextBlockHandler(IDigitalBook* book, std::shared_ptr<__TextBlock>* block)
        : AbstractParserHandler(book), block_(block) {}
    int handleStringValue(StreamParser& parser, qzds::IStringTable const* table,
                          SymbolID field) override;
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    std::shared_ptr<__TextBlock>* block_;
};

class TextBlockCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // 0 with the new block in `out`, or 4 (`out` unchanged).
    int createTextBlock(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                        std::shared_ptr<__TextBlock>& out);
};

}  // namespace qzsdk
