#include "model/ParagraphElement.h"

#include "model/TextBlock.h"
#include "qzsdk/IDigitalBook.h"

namespace qzsdk {

namespace {
constexpr int kNotSupported = 15;
}

int ParagraphElement::serialize(std::shared_ptr<IonWriter>&, bool) {
    return kNotSupported;
}

}  // namespace qzsdk

namespace qzsdk {

qzds::SharedUnicodeBuf TextBlockElement::buffer() const {
    // The book hands out its content only through its non-const interface.
    auto* book = const_cast<IDigitalBook*>(book_);
    std::shared_ptr<IBookContent> content;
    std::shared_ptr<__TextBlock> block;
    if (book == nullptr || book->getBookContent(content) != 0 || !content ||
        content->getTextBlock(block, block_) != 0 || !block) {
        return qzds::SharedUnicodeBuf();
    }
    qzds::SharedUnicodeBuf const* text = block->getText(index_);
    return text != nullptr ? *text : qzds::SharedUnicodeBuf();
}

}  // namespace qzsdk
