// Reads a `gradient` fragment: a named colour gradient with its stops.
#pragma once

#include <memory>
#include <optional>

#include "fragments/AbstractParserHandler.h"
#include "model/GradientDefinition.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class handler_GradientStruct : public AbstractParserHandler {
  public:
    handler_GradientStruct(IDigitalBook* book, std::shared_ptr<__GradientDefinition> definition)
        : AbstractParserHandler(book), definition_(std::move(definition)) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    std::shared_ptr<__GradientDefinition> definition_;
};

class handler_GradientStopList : public AbstractParserHandler {
  public:
    handler_GradientStopList(IDigitalBook* book,
                             std::shared_ptr<__GradientDefinition> const* definition)
        : AbstractParserHandler(book), definition_(definition) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    std::shared_ptr<__GradientDefinition> const* definition_;
};

class handler_GradientStopStruct : public AbstractParserHandler {
  public:
    explicit handler_GradientStopStruct(IDigitalBook* book) : AbstractParserHandler(book) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int finished(StreamParser& parser) override;
    // The stop once the struct has been read to its end.
    std::optional<GradientStop> const& stop() const { return stop_; }

  private:
    std::optional<GradientStop> stop_;
    double offset_ = 1.0;
    double opacity_ = 1.0;
    std::uint32_t color_ = 0xFF000000u;
};

class GradientCreator : public AbstractCreator {
  public:
    explicit GradientCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // 0 with the new definition; 4 (`out` unchanged) when the fragment cannot be read.
    int createGradient(std::shared_ptr<__GradientDefinition>& out,
                       std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
