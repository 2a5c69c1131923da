// A recorded place of a structure iterator, independent of the iterator's objects, so that
// a walk can start again where an earlier one stopped.
#pragma once

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IStructureIteratorData {
  public:
    virtual ~IStructureIteratorData() = default;
    // The story line the place belongs to.
    virtual SymbolID getStoryName() const = 0;
    virtual ElementID getElementId() const = 0;
    // Inside the current paragraph, in characters.
    virtual int getCharacterOffset() const = 0;
    // The iterator walked paragraphs, not structures.
    virtual bool hasOnlyTextContent() const = 0;
    virtual unsigned getStructureIndex() const = 0;
    virtual unsigned getParagraphIndex() const = 0;
    virtual bool isAtEnd() const = 0;
    // The element id came from the element's `id` property, not from its computed id.
    virtual bool isIdFromProperty() const = 0;
};

class StructureIteratorDataImpl : public IStructureIteratorData {
  public:
    StructureIteratorDataImpl(SymbolID storyName, ElementID elementId, int characterOffset,
                              bool onlyText, unsigned structureIndex, unsigned paragraphIndex,
                              bool atEnd, bool idFromProperty)
        : storyName_(storyName),
          elementId_(elementId),
          characterOffset_(characterOffset),
          structureIndex_(structureIndex),
          paragraphIndex_(paragraphIndex),
          flags_(static_cast<unsigned char>((onlyText ? kOnlyText : 0) | (atEnd ? kAtEnd : 0))),
          idFromProperty_(idFromProperty) {}

    SymbolID getStoryName() const override { return storyName_; }
    ElementID getElementId() const override { return elementId_; }
    int getCharacterOffset() const override { return characterOffset_; }
    bool hasOnlyTextContent() const override { return (flags_ & kOnlyText) != 0; }
    unsigned getStructureIndex() const override { return structureIndex_; }
    unsigned getParagraphIndex() const override { return paragraphIndex_; }
    bool isAtEnd() const override { return (flags_ & kAtEnd) != 0; }
    bool isIdFromProperty() const override { return idFromProperty_; }

  private:
    static constexpr unsigned char kOnlyText = 1;
    static constexpr unsigned char kAtEnd = 2;

    SymbolID storyName_;
    ElementID elementId_;
    int characterOffset_;
    unsigned structureIndex_;
    unsigned paragraphIndex_;
    unsigned char flags_;
    bool idFromProperty_;
};

}  // namespace qzsdk
