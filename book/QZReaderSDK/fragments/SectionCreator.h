// Reads a `section` fragment: the section's properties, its page templates and its
// reading-order switch maps.
#pragma once

#include <memory>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "model/DocSection.h"
#include "qzio/SimpleStreams.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class VZTObjectInfo;

class SectionParserHandler : public AbstractParserHandler {
  public:
    SectionParserHandler(IDigitalBook* book, std::shared_ptr<DocSection>* section)
        : AbstractParserHandler(book), section_(section) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    std::shared_ptr<DocSection>* section_;
    int setParametersDepth_ = 0;
};

// The `reading_order_switch_map` list; nested lists are read with the same handler.
class ReadingOrderSwitchMapsStructHandler : public AbstractParserHandler {
  public:
    ReadingOrderSwitchMapsStructHandler(IDigitalBook* book, ReadingOrderSwitchMap* map)
        : AbstractParserHandler(book), map_(map) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    ReadingOrderSwitchMap* map_;
};

// One switch struct: the target reading order and its pairs of positions.
class PositionPairsListStructHandler : public AbstractParserHandler {
  public:
    PositionPairsListStructHandler(IDigitalBook* book, PositionPairs* pairs)
        : AbstractParserHandler(book), pairs_(pairs) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    // 50 (the entry is dropped) without a target reading order, without pairs, or in a
    // book without position information.
    int finished(StreamParser& parser) override;
    SymbolID targetReadingOrder() const { return targetReadingOrder_; }

  private:
    SymbolID targetReadingOrder_ = 0;
    PositionPairs* pairs_;
};

// One pair struct: `source_position` and `target_position`.
class PositionPairStructHandler : public AbstractParserHandler {
  public:
    explicit PositionPairStructHandler(IDigitalBook* book) : AbstractParserHandler(book) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;
    Position const& source() const { return source_; }
    Position const& target() const { return target_; }

  private:
    Position source_;
    Position target_;
};

class SectionCreator : public AbstractCreator {
  public:
    explicit SectionCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // 0 with the new section, named by its `section_name`; 4 (`out` unchanged) otherwise.
    int createDocSection(std::shared_ptr<IDocSection>& out,
                         std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                         VZTObjectInfo const& info, IdRenameMap* renameMap);
};

}  // namespace qzsdk
