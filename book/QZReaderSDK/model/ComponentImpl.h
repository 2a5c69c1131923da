// A component: an instance with properties and named parameters, each parameter a story
// line of content, given inline in the fragment or by reference to a story line.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class __PropertyList;
class IDigitalBook;
class IStoryLine;
class StoryLine;
class __StructureIterator;

class IComponent {
  public:
    virtual ~IComponent() = default;
    virtual std::shared_ptr<__PropertyList> getPropertyList() = 0;
    // A walk over the parameter's story line, with the book's default reading situation;
    // empty when the component has no such parameter.
    virtual std::shared_ptr<__StructureIterator> getParameterIterator(SymbolID name) = 0;
    // The inline story line of the parameter, else the story line its property names;
    // empty when there is neither.
    virtual std::shared_ptr<IStoryLine> getParameterStoryLine(SymbolID name) = 0;
    virtual std::vector<SymbolID>& getParameterList() = 0;
    virtual unsigned getCompatibility() = 0;
};

class ComponentImpl : public IComponent {
  public:
    explicit ComponentImpl(IDigitalBook* book);

    std::shared_ptr<__PropertyList> getPropertyList() override { return properties_; }
    std::shared_ptr<__StructureIterator> getParameterIterator(SymbolID name) override;
    std::shared_ptr<IStoryLine> getParameterStoryLine(SymbolID name) override;
    std::vector<SymbolID>& getParameterList() override { return parameterNames_; }
    unsigned getCompatibility() override { return compatibility_; }
    void setCompatibility(unsigned value) { compatibility_ = value; }
    // The inline story line of the parameter, made (with id 0) and filed under the name
    // when it has none yet.
    std::shared_ptr<StoryLine> getOrCreateParameterStoryLine(SymbolID name);

  private:
    std::unordered_map<SymbolID, std::shared_ptr<StoryLine>> parameters_;
    std::vector<SymbolID> parameterNames_;
    std::shared_ptr<__PropertyList> properties_;
    IDigitalBook* book_;
    unsigned compatibility_ = 0;
};

}  // namespace qzsdk
