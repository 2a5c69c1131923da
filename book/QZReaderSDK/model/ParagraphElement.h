// The content elements of a structure, in text order: pieces of text, references to a text
// of a text block, and structures shown inline.
#pragma once

#include <memory>
#include <utility>

#include "qzds/SharedUnicodeBuf.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IDigitalBook;
class IStructure;
class IonWriter;

class ParagraphElement {
  public:
    enum Kind : int { kText = 0, kTextBlock = 1, kEmbedded = 2 };

    virtual ~ParagraphElement() = default;
    virtual int myType() const = 0;
    // Writes the element as one value of the structure's content: 20 on a writer
    // failure; 15 for a kind that cannot be written.
    virtual int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline);
};

class TextElement : public ParagraphElement {
  public:
    explicit TextElement(qzds::SharedUnicodeBuf const& text) : text_(text) {}
    int myType() const override { return kText; }
    qzds::SharedUnicodeBuf const& getText() const { return text_; }
    // The text as a string.
    int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) override;

  private:
    qzds::SharedUnicodeBuf text_;
};

class TextBlockElement : public ParagraphElement {
  public:
    // The text at `reference.second` of the text block named `reference.first`.
    TextBlockElement(IDigitalBook const* book, std::pair<SymbolID, unsigned> reference)
        : book_(book), block_(reference.first), index_(reference.second) {}
    int myType() const override { return kTextBlock; }
    IDigitalBook const* getBook() const { return book_; }
    SymbolID getTextBlockId() const { return block_; }
    unsigned getIndex() const { return index_; }
    // The text, through the book content's text block; empty when the block or the index
    // is not there.
    qzds::SharedUnicodeBuf buffer() const;
    // The text it refers to, as a string: the block itself is no object that is written
    // with the book, so a reference to it would be left pointing nowhere.
    int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) override;

  private:
    IDigitalBook const* book_;
    SymbolID block_;
    unsigned index_;
};

class EmbeddedElement : public ParagraphElement {
  public:
    explicit EmbeddedElement(std::shared_ptr<IStructure> structure)
        : structure_(std::move(structure)) {}
    int myType() const override { return kEmbedded; }
    std::shared_ptr<IStructure> const& getStructure() const { return structure_; }
    // The structure itself with `writeInline`, else its id symbol; 17 without a structure.
    int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline) override;

  private:
    std::shared_ptr<IStructure> structure_;
};

}  // namespace qzsdk
