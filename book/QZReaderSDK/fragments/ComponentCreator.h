// Reads a `component` fragment: properties, a parameter list, and named story lines given
// as the struct fields of its `set_parameters`.
#pragma once

#include <memory>

#include "fragments/AbstractParserHandler.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class ComponentImpl;
class IComponent;

class ComponentParserHandler : public AbstractParserHandler {
  public:
    ComponentParserHandler(IDigitalBook* book, ComponentImpl* component)
        : AbstractParserHandler(book), component_(component) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    int readParameterStoryLine(StreamParser& parser, SymbolID name);

    ComponentImpl* component_;
    bool inSetParameters_ = false;
};

class ComponentCreator : public AbstractCreator {
  public:
    explicit ComponentCreator(IDigitalBook* book) : AbstractCreator(book) {}
    ~ComponentCreator() override = default;
    // 0 with the new component; 4 (`out` unchanged) when the fragment cannot be read.
    virtual int create(std::shared_ptr<IComponent>& out,
                       std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
