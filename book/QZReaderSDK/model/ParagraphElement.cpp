// The content elements of a structure, in text order: runs of text, references to a text
// of a text block, and structures shown inline.
#include "model/ParagraphElement.h"

#include <string>

#include "model/Structure.h"
#include "model/TextBlock.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/ResultCodes.h"
#include "writers/IonWriter.h"

namespace qzsdk {

namespace {

// Writes the text as an Ion string (UTF-8), also when it is empty or held in another
// encoding.
int paragraphElementWriteText(IonWriter& writer, qzds::SharedUnicodeBuf const& text) {
    static char const kEmpty[] = "";
    if (text.encoding() == qzds::UTF8 || text.encoding() == qzds::ASCII) {
        auto const* bytes = reinterpret_cast<char const*>(text.getRawData());
        unsigned length = text.byteLength();
        if (bytes == nullptr || length == 0) {
            bytes = kEmpty;
            length = 0;
        }
        return writer.writeString(0, bytes, static_cast<int>(length)) == 0
                   ? 0
                   : IonWriter::kWriteFailed;
    }
    std::string utf8;
    for (auto it = text.begin(); !it.end(); ++it) {
        unsigned char encoded[7];
        unsigned char* stop = qzds::SharedUnicodeBuf::utf32to8(*it, encoded);
        if (stop != nullptr) utf8.append(reinterpret_cast<char*>(encoded), stop - encoded);
    }
    return writer.writeString(0, utf8.c_str(), static_cast<int>(utf8.size())) == 0
               ? 0
               : IonWriter::kWriteFailed;
}

}  // namespace

int ParagraphElement::serialize(std::shared_ptr<IonWriter>&, bool) {
    return result::kNotSupported;
}

int TextElement::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    if (!writer) return result::kMissingArgument;
    return paragraphElementWriteText(*writer, text_);
}

int TextBlockElement::serialize(std::shared_ptr<IonWriter>& writer, bool) {
    if (!writer) return result::kMissingArgument;
    return paragraphElementWriteText(*writer, buffer());
}

int EmbeddedElement::serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) {
    if (!writer || !structure_) return result::kMissingArgument;
    if (writeInline) return structure_->serialize(writer, true);
    std::shared_ptr<IVZTId> id;
    SymbolID symbol = 0;
    if (structure_->getVZTId(id) == 0 && id) id->getSymbol(symbol);
    return writer->writeSymbolField(0, symbol);
}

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
