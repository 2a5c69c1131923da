// The cursor that walks a story line: structure by structure through a list of structures
// (entering the paragraphs of text structures), or paragraph by paragraph through a list
// of paragraphs, and character by character inside a paragraph.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "model/Paragraph.h"
#include "model/StructureIteratorData.h"
#include "qzsdk/Condition.h"

namespace qzsdk {

class IDigitalBook;
class IStoryLine;
class IStructure;

class __StructureIterator {
  public:
    using StructureList = std::vector<std::shared_ptr<IStructure>>;
    using ConditionContext = ICondition::IConditionContext;

    virtual ~__StructureIterator();

    // Moves n characters on; at a paragraph's end the walk goes on at the start of the
    // next paragraph (the rest of n is not carried over), or of the next structure.
    virtual void advanceCharacters(unsigned n);
    // The offset goes back n characters and may become negative.
    virtual void backupCharacters(unsigned n);
    // Stands n characters before the end of the previous paragraph, which may be the last
    // paragraph of the previous structure.
    virtual void backupIntoPreviousParagraph(unsigned n);
    virtual void advanceElement();
    // False, and no move, at the first structure, without structures and in paragraph
    // mode; else the start of the previous structure.
    virtual bool backup1Element();
    virtual void seekBegin();
    virtual void seekEnd();
    virtual bool atEnd() const;
    virtual bool startingMidStream() const;
    // The current paragraph and the offset in it; empty and 0 at the end or without one.
    virtual std::shared_ptr<__Paragraph> getParagraph(int* offset);
    // The current structure; empty at the end and in paragraph mode.
    virtual std::shared_ptr<IStructure> peekNextStructure() const;
    virtual bool hasOwningStoryLine() const { return owner_ != nullptr; }
    virtual StructureList const& peekStructureList() const { return structures_; }
    virtual bool hasOnlyTextContent() const { return onlyText_; }
    // 35 without a story name and without owning story line; 36 when no element stands
    // at the place.
    virtual int getStructureIteratorData(std::shared_ptr<IStructureIteratorData>& out,
                                         SymbolID storyName) const;
    virtual std::shared_ptr<__StructureIterator> duplicate() const;
    virtual ConditionContext* getConditionContext() const { return nullptr; }

    // An empty iterator, at its end.
    static int getInstance(std::shared_ptr<__StructureIterator>& out);
    // Over a copy of the structures, at the first one.
    static int getInstance(std::shared_ptr<IStoryLine> owner, StructureList const& structures,
                           std::shared_ptr<__StructureIterator>& out);
    // Over a copy of the paragraphs, at the first one.
    static int getInstance(std::shared_ptr<IStoryLine> owner, ParagraphList const& paragraphs,
                           std::shared_ptr<__StructureIterator>& out);
    // The same as the paragraphs form; the structures are not used.
    static int getInstance(std::shared_ptr<IStoryLine> owner, StructureList const& structures,
                           ParagraphList const& paragraphs,
                           std::shared_ptr<__StructureIterator>& out);
    // The iterator that only stands on structures whose conditions hold in the context;
    // 17 when either is empty.
    static int getInstance(std::shared_ptr<__StructureIterator> const& iterator,
                           std::shared_ptr<ConditionContext> const& context,
                           std::shared_ptr<__StructureIterator>& out);
    // Restores a recorded place in a story line of the book; `out` is always set, and
    // complete only on 0; 38 when the place cannot be found again.
    static int getInstance(std::shared_ptr<IStructureIteratorData> data,
                           std::shared_ptr<IDigitalBook> book,
                           std::shared_ptr<__StructureIterator>& out);

    // Indices of the current structure and paragraph; the list size means past the end.
    std::size_t structureIndex() const { return structure_; }
    std::size_t paragraphIndex() const { return paragraph_; }
    int characterOffset() const { return offset_; }

  protected:
    __StructureIterator() = default;
    __StructureIterator(__StructureIterator const&) = default;

    bool hasCurrentParagraph() const { return paragraph_ < paragraphs_.size(); }
    bool structureAtEnd() const { return structure_ >= structures_.size(); }
    // The paragraphs of the structure when it is a text structure, else none.
    virtual ParagraphList paragraphsOf(std::shared_ptr<IStructure> const& structure) const;
    // Makes the structure at `index` current, with its paragraphs and offset 0.
    void enterStructure(std::size_t index);

    std::shared_ptr<IStoryLine> owner_;
    StructureList structures_;
    std::size_t structure_ = 0;
    ParagraphList paragraphs_;
    std::size_t paragraph_ = 0;
    int offset_ = 0;
    bool onlyText_ = false;
};

}  // namespace qzsdk
