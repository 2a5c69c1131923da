// One paragraph of a structure's flowing text: its characters, the structure's properties
// and element id, the style events and word boundaries that fall inside it.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "model/EventsData.h"
#include "qzds/SharedUnicodeBuf.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class IStructure;
class __PropertyList;

// One word: its start (negative starts are kept as stored) and its length, in characters.
using WordBoundary = std::pair<int, unsigned>;

class __Paragraph {
  public:
    // An empty UTF-8 paragraph sharing the structure's properties.
    __Paragraph(unsigned start, std::shared_ptr<__PropertyList> properties, ElementID id);
    // Characters [first, first + count) of the source; same properties, element id and
    // start; the source's events unchanged; no word boundaries.
    __Paragraph(__Paragraph const* source, unsigned first, unsigned count);

    // The range constructor with `count` cut to what the text holds from `first` on.
    std::shared_ptr<__Paragraph> slice(unsigned first, unsigned count) const;
    // Appends U+FFFC and a one-character event targeting the structure; with no structure,
    // U+200B and no event.
    void appendEmbeddedObject(std::shared_ptr<IStructure> structure);
    // 13 when the paragraph has no word boundaries.
    int getWordBoundaryList(std::vector<WordBoundary>& out) const;
    // 38 and no change for an empty list.
    int setWordBoundaryList(std::vector<WordBoundary> const& boundaries);
    // Spreads a structure's style events (offsets from the start of its whole text, in
    // offset order) over its consecutive paragraphs, cutting events that span several.
    static void mergeEvents(std::vector<std::shared_ptr<__Paragraph>> const& paragraphs,
                            std::vector<EventsData> const* events);

    qzds::SharedUnicodeBuf& getText() { return text_; }
    qzds::SharedUnicodeBuf const& getText() const { return text_; }
    std::shared_ptr<__PropertyList> const& getProperties() const { return properties_; }
    std::vector<EventsData>& getEvents() { return events_; }
    std::vector<EventsData> const& getEvents() const { return events_; }
    ElementID getElementId() const { return elementId_; }
    unsigned getStart() const { return start_; }
    unsigned charLength() const { return text_.charLength(); }

  private:
    qzds::SharedUnicodeBuf text_;
    std::shared_ptr<__PropertyList> properties_;
    std::vector<EventsData> events_;
    std::vector<WordBoundary> wordBoundaries_;
    ElementID elementId_;
    unsigned start_;
};

using ParagraphList = std::vector<std::shared_ptr<__Paragraph>>;

}  // namespace qzsdk
