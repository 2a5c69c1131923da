// Reader of the position map: which runs of element ids each section holds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

// Element ids first to first + count - 1.
struct ElementRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// The elements first to last of a section.
struct PositionMapping {
    SymbolID section = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// Sorts the runs and merges every run that overlaps or touches the one before it.
void normaliseRuns(std::vector<ElementRun>& runs);

// Elements of a `contains` list: single ids, and [first, count] runs.
class handler_ElementIDList : public AbstractParserHandler {
  public:
    handler_ElementIDList(IDigitalBook* book, std::vector<ElementRun>& runs)
        : AbstractParserHandler(book), runs_(runs) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    std::vector<ElementRun>& runs_;
};

class handler_ElementIDListCompressed : public AbstractParserHandler {
  public:
    handler_ElementIDListCompressed(IDigitalBook* book, ElementRun& run)
        : AbstractParserHandler(book), run_(run) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    ElementRun& run_;
    int element_ = 0;  // 0 the first id, 1 and later the count
};

// One section: its name and its runs.
class handler_PositionMapStruct : public AbstractParserHandler {
  public:
    handler_PositionMapStruct(IDigitalBook* book, SymbolID& section, std::vector<ElementRun>& runs)
        : AbstractParserHandler(book), section_(section), runs_(runs) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    SymbolID& section_;
    std::vector<ElementRun>& runs_;
};

class handler_PositionMappingList : public AbstractParserHandler {
  public:
    handler_PositionMappingList(IDigitalBook* book, std::vector<PositionMapping>& mappings)
        : AbstractParserHandler(book), mappings_(mappings) {}
    int setProperty(StreamParser&, SymbolID, PropertyValue const&) override { return 0; }
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    std::vector<PositionMapping>& mappings_;
};

class PositionMapCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // Appends the fragment's mappings, sorted by first element id; 0, or 4 with the
    // vector emptied.
    int createPositionMap(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                          std::vector<PositionMapping>& mappings);
};

}  // namespace qzsdk
