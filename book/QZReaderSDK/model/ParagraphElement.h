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
    // Writes the element as one value of the structure's content; 15 until the element
    // kinds learn to write themselves.
    virtual int serialize(std::shared_ptr<IonWriter>& writer, bool writeInline);
};

class TextElement : public ParagraphElement {
  public:
    explicit TextElement(qzds::SharedUnicodeBuf const& text) : text_(text) {}
    int myType() const override { return kText; }
    qzds::SharedUnicodeBuf const& getText() const { return text_; }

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

  private:
    std::shared_ptr<IStructure> structure_;
};

}  // namespace qzsdk
