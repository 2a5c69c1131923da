// Readers of the stored position data of an editable book: a section's PID map, the table of
// section PID counts and an element-to-section bucket, each filling the position info.
#pragma once

#include <cstdint>
#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class RWBookPositionInfo;

// Bit 0: reading section maps keeps the element buckets; bit 1: it keeps each section's
// element set. A read-only book keeps neither.
struct PIDGeneratorConfig {
    virtual ~PIDGeneratorConfig() = default;
    std::uint32_t flags = 0;
};

class SectionPIDMapHandler : public AbstractParserHandler {
  public:
    SectionPIDMapHandler(IDigitalBook* book, RWBookPositionInfo* info, PIDGeneratorConfig* config)
        : AbstractParserHandler(book), info_(info), config_(config) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    std::uint32_t pid_ = 0;
    std::uint32_t element_ = 0;
    std::uint32_t offset_ = 0;
    int index_ = 0;
    SymbolID section_ = 0;
    int depth_ = 0;
    RWBookPositionInfo* info_;
    PIDGeneratorConfig* config_;
};

class SectionPIDCountMapHandler : public AbstractParserHandler {
  public:
    SectionPIDCountMapHandler(IDigitalBook* book, RWBookPositionInfo* info)
        : AbstractParserHandler(book), info_(info) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    SymbolID section_ = 0;
    std::uint32_t count_ = 0;
    int depth_ = 0;
    RWBookPositionInfo* info_;
};

class EIDSectionMapHandler : public AbstractParserHandler {
  public:
    EIDSectionMapHandler(IDigitalBook* book, RWBookPositionInfo* info, unsigned bucket)
        : AbstractParserHandler(book), info_(info), bucket_(bucket) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    RWBookPositionInfo* info_;
    unsigned bucket_;
    std::uint32_t element_ = 0;
    SymbolID section_ = 0;
    int depth_ = 0;
};

class RWBookPositionInfoCreator : public AbstractCreator {
  public:
    // The registries are kept unless the book's storage is read-only.
    explicit RWBookPositionInfoCreator(IDigitalBook* book);
    // Each: 0 when read, 4 when the stream holds no value or the read fails (what was read
    // before the failure stays in the position info).
    int readSectionPIDMap(RWBookPositionInfo& info,
                          std::shared_ptr<qzio::__ISimpleIStream> const& stream);
    int readSectionPIDCountMap(RWBookPositionInfo& info,
                               std::shared_ptr<qzio::__ISimpleIStream> const& stream);
    int readEIDSectionMap(RWBookPositionInfo& info,
                          std::shared_ptr<qzio::__ISimpleIStream> const& stream, unsigned bucket);
    // The same bucket read straight off the Ion reader, for a bucket as the book writes them:
    // a struct whose `contains` list holds structs of an `eid` and a `section_name`, each a
    // string marked as a name. 0 when read; kNotPlainBucket, with nothing kept, for a bucket
    // of any other shape or one that fails to read (readEIDSectionMap reads it then).
    int readPlainEIDSectionMap(RWBookPositionInfo& info,
                               std::shared_ptr<qzio::__ISimpleIStream> const& stream,
                               unsigned bucket);

    // A section map as the book writes them (see PlainSectionMapReader), read without naming
    // its elements: the entries keep their element id texts, each named when a lookup needs it.
    // 0 when read; kNotPlainBucket, with nothing kept, for a map of any other shape, one that
    // fails to read, or a section that already has entries (readSectionPIDMap reads it then).
    int readPlainSectionPIDMap(RWBookPositionInfo& info,
                               std::shared_ptr<qzio::__ISimpleIStream> const& stream);

    static constexpr int kNotPlainBucket = 1;

  private:
    int read(std::shared_ptr<qzio::__ISimpleIStream> const& stream, AbstractParserHandler& handler);

    IDigitalBook* owner_;
    std::shared_ptr<PIDGeneratorConfig> config_;
};

}  // namespace qzsdk
