// Readers of the position-id map: pids of the whole book as one list, or an index of
// section ranges whose detailed maps are fragments of their own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

// One reading position: its pid, element id and scalar offset.
struct PidEntry {
    std::int32_t pid = 0;
    ElementID elementId = 0;
    std::int32_t offset = 0;
};

// The detailed map of one section (or of the whole book): entries in read order and the
// entries of each element.
struct PidAccessor {
    std::vector<PidEntry> entries;
    std::multimap<ElementID, std::size_t> byElement;
    void add(PidEntry const& entry);
};

// The pids one section covers, and its detailed map once read.
struct PidSectionRange {
    // Section id of the one range of a whole-book map.
    static constexpr SymbolID kWholeBook = 0xFFFFFFFFu;

    std::int32_t firstPid = 0;
    std::int32_t lastPid = 0;
    SymbolID section = 0;
    std::shared_ptr<PidAccessor> accessor;
    bool loaded = false;
};

using PidSectionIndex = std::unordered_map<SymbolID, std::size_t>;

// The elements of a pid list, each adding one entry: an integer is a pid step to the next
// element; a struct {pid, eid, offset} and a list [step, element, offset] give their own.
class handler_PositionIdMapsList : public AbstractParserHandler {
  public:
    handler_PositionIdMapsList(IDigitalBook* book, PidAccessor& accessor)
        : AbstractParserHandler(book), accessor_(accessor) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    void add(PidEntry entry, std::uint32_t step, bool stepped);

    PidAccessor& accessor_;
    ElementID previousElement_ = 0;
    std::uint32_t previousPid_ = 0;
};

class handler_PositionIdMapEntryStruct : public AbstractParserHandler {
  public:
    handler_PositionIdMapEntryStruct(IDigitalBook* book, PidEntry& entry)
        : AbstractParserHandler(book), entry_(entry) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    PidEntry& entry_;
};

class handler_PositionIdMapEntryList : public AbstractParserHandler {
  public:
    handler_PositionIdMapEntryList(IDigitalBook* book, PidEntry& entry)
        : AbstractParserHandler(book), entry_(entry) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    PidEntry& entry_;
    int element_ = 0;  // 0 the pid step, 1 the element, 2 and later the offset
};

// Index form: every list field holds section ranges.
class handleROPositionIDMapStruct : public AbstractParserHandler {
  public:
    handleROPositionIDMapStruct(IDigitalBook* book, PidSectionIndex& index,
                                std::vector<PidSectionRange>& ranges)
        : AbstractParserHandler(book), index_(index), ranges_(ranges) {}
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    PidSectionIndex& index_;
    std::vector<PidSectionRange>& ranges_;
};

class handlerROPositionIDMapList : public AbstractParserHandler {
  public:
    handlerROPositionIDMapList(IDigitalBook* book, PidSectionIndex& index,
                               std::vector<PidSectionRange>& ranges)
        : AbstractParserHandler(book), index_(index), ranges_(ranges) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    PidSectionIndex& index_;
    std::vector<PidSectionRange>& ranges_;
};

class handlerROPositionIDMapEntry : public AbstractParserHandler {
  public:
    handlerROPositionIDMapEntry(IDigitalBook* book, PidSectionRange& range)
        : AbstractParserHandler(book), range_(range) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int finished(StreamParser& parser) override;

  private:
    PidSectionRange& range_;
    std::int32_t length_ = 0;
};

// A section's detailed map: every list field is a pid list.
class handlerSectionPositionIDMapStruct : public AbstractParserHandler {
  public:
    handlerSectionPositionIDMapStruct(IDigitalBook* book, std::shared_ptr<PidAccessor>& accessor)
        : AbstractParserHandler(book), accessor_(accessor) {}
    int handleList(StreamParser& parser, SymbolID field) override;

  private:
    std::shared_ptr<PidAccessor>& accessor_;
};

class PositionIdMapCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // Clears and fills the index and ranges; 0, or 4 with both empty.
    int createPositionIdMap(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                            PidSectionIndex& index, std::vector<PidSectionRange>& ranges);
};

class SectionPositionIDMapCreator : public AbstractCreator {
  public:
    using AbstractCreator::AbstractCreator;
    // `accessor` becomes a new map at once and is filled; 0, or 4 (what was read stays).
    int createSectionPositionIDMap(std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                                   std::shared_ptr<PidAccessor>& accessor);
};

}  // namespace qzsdk
