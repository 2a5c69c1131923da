// Readers of two lists of a structure: its style events and its word boundaries. The
// word boundaries may also be read later from the place their list was recorded at.
#pragma once

#include <memory>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "model/EventsData.h"

namespace qzsdk {

// Each struct of the list is one event; an event that fails to read is dropped.
class StyleEventListHandler : public AbstractParserHandler {
  public:
    StyleEventListHandler(IDigitalBook* book, std::vector<EventsData>* events)
        : AbstractParserHandler(book), events_(events) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    std::vector<EventsData>* events_;
};

// One event: `offset` and `length`, every other field a property of the event.
class StyleEventHandler : public AbstractParserHandler {
  public:
    StyleEventHandler(IDigitalBook* book, EventsData* event)
        : AbstractParserHandler(book), event_(event) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int finished(StreamParser& parser) override;

  private:
    EventsData* event_;
};

// Appends every element of the list as it arrives.
class WordBoundaryListHandler : public AbstractParserHandler {
  public:
    WordBoundaryListHandler(IDigitalBook* book, std::vector<PropertyValue>* values)
        : AbstractParserHandler(book), values_(values) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    std::vector<PropertyValue>* values_;
};

class WordBoundaryCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // Reads the word-boundary list that `location` recorded inside the fragment's
    // stream; 0, or 4.
    virtual int create(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                       std::shared_ptr<_stream_info> const& location,
                       std::vector<PropertyValue>& out);
    // Reads the list the parser stands on; 0, or 4.
    virtual int readWordBoundaries(StreamParser& parser, std::vector<PropertyValue>& out);
};

}  // namespace qzsdk
