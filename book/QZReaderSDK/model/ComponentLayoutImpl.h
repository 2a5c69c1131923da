// A component layout: a named, shareable list of conditional layouts with the names of
// its parameters. A section without templates of its own borrows those of the component
// layout its `layout` property names.
#pragma once

#include <memory>
#include <vector>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

class __PropertyList;
class IConditionalLayout;
class IDigitalBook;

class IComponentLayout {
  public:
    virtual ~IComponentLayout() = default;
    virtual std::shared_ptr<__PropertyList> getPropertyList() = 0;
    virtual unsigned getLayoutCount() = 0;
    // Empty when the index is not below the count.
    virtual std::shared_ptr<IConditionalLayout> getLayout(unsigned index) = 0;
    virtual std::vector<std::shared_ptr<IConditionalLayout>>& getLayouts() = 0;
    virtual std::vector<SymbolID>& getParameterList() = 0;
    virtual unsigned getCompatibility() = 0;
};

class ComponentLayoutImpl : public IComponentLayout {
  public:
    explicit ComponentLayoutImpl(IDigitalBook* book);

    std::shared_ptr<__PropertyList> getPropertyList() override { return properties_; }
    unsigned getLayoutCount() override { return static_cast<unsigned>(layouts_.size()); }
    std::shared_ptr<IConditionalLayout> getLayout(unsigned index) override;
    std::vector<std::shared_ptr<IConditionalLayout>>& getLayouts() override { return layouts_; }
    std::vector<SymbolID>& getParameterList() override { return parameters_; }
    unsigned getCompatibility() override { return compatibility_; }
    void setCompatibility(unsigned value) { compatibility_ = value; }

  private:
    std::shared_ptr<__PropertyList> properties_;
    std::vector<std::shared_ptr<IConditionalLayout>> layouts_;
    std::vector<SymbolID> parameters_;
    unsigned compatibility_ = 0;
};

}  // namespace qzsdk
