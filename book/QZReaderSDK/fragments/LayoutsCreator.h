// Reads `component_layout` fragments, and the lists of conditional layouts (page
// templates) that component layouts and sections hold.
#pragma once

#include <memory>
#include <vector>

#include "fragments/AbstractParserHandler.h"
#include "fragments/StructureCreator.h"
#include "qzio/SimpleStreams.h"

namespace qzsdk {

class ComponentLayoutImpl;
class IConditionalLayout;
class LayoutImpl;

// A list of symbols; any other element stops the list with 24.
class handler_SymbolList : public AbstractParserHandler {
  public:
    handler_SymbolList(IDigitalBook* book, std::vector<SymbolID>* symbols)
        : AbstractParserHandler(book), symbols_(symbols) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;

  private:
    std::vector<SymbolID>* symbols_;
};

// The top struct of a component-layout fragment.
class ConditionalLayoutsParserHandler : public AbstractParserHandler {
  public:
    ConditionalLayoutsParserHandler(IDigitalBook* book, std::shared_ptr<ComponentLayoutImpl>* layout)
        : AbstractParserHandler(book), layout_(layout) {}
    int setProperty(StreamParser& parser, SymbolID field, PropertyValue const& value) override;
    int handleStruct(StreamParser& parser, SymbolID field) override;
    int handleList(StreamParser& parser, SymbolID field) override;
    int finished(StreamParser& parser) override;

  private:
    std::shared_ptr<ComponentLayoutImpl>* layout_;
};

// A list of layout structs. Each layout that reads without error is appended to the
// target vector, or, without one, to the owning component layout.
class ConditionalLayoutsHandler : public AbstractParserHandler {
  public:
    ConditionalLayoutsHandler(IDigitalBook* book, ComponentLayoutImpl* owner,
                              std::vector<std::shared_ptr<IConditionalLayout>>* target)
        : AbstractParserHandler(book), owner_(owner), target_(target) {}
    int handleStruct(StreamParser& parser, SymbolID field) override;

  private:
    ComponentLayoutImpl* owner_;
    std::vector<std::shared_ptr<IConditionalLayout>>* target_;
};

// One layout: a structure, plus the `condition` under which it applies.
class LayoutHandler : public StructureHandler {
  public:
    LayoutHandler(IDigitalBook* book, std::shared_ptr<LayoutImpl> const& layout);
    int handleSExp(StreamParser& parser, SymbolID field) override;

  private:
    std::shared_ptr<LayoutImpl> layout_;
};

class LayoutsCreator : public AbstractCreator {
  public:
    explicit LayoutsCreator(IDigitalBook* book) : AbstractCreator(book) {}
    // 0 with the new component layout; 4 (`out` unchanged) when the fragment cannot be read.
    int createComponentLayout(std::shared_ptr<ComponentLayoutImpl>& out,
                              std::shared_ptr<qzio::__ISimpleIStream> const& stream);
};

}  // namespace qzsdk
