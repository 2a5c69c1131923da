// A conditional layout: one page template, a structure together with the condition under
// which it applies. The condition lives in the structure's own `condition` property.
#pragma once

#include <memory>

#include "qzsdk/Condition.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {

class __PropertyList;
class IDigitalBook;
class IonWriter;
class IStructure;

class IConditionalLayout {
  public:
    virtual ~IConditionalLayout() = default;
    virtual std::shared_ptr<__PropertyList> getPropertyList() = 0;
    virtual std::shared_ptr<IStructure> getStructure() = 0;
    // A bool value: whether the template applies in the context (always, without one).
    virtual PropertyValue evaluate(ICondition::IConditionContext const* context) = 0;
    // Sets the structure's `condition`; 0.
    virtual int setCondition(PropertyValue const& condition) = 0;
    virtual __PropertyList* getRawPropertyList() = 0;
    // Writes the template: its structure, condition included, with children written inline
    // when `writeInline` is set.
    virtual int writeBody(std::shared_ptr<IonWriter>& writer, bool writeInline) = 0;
};

class LayoutImpl : public IConditionalLayout {
  public:
    // A layout over a new structure of the book with that id.
    LayoutImpl(IDigitalBook* book, SymbolID const& id);

    std::shared_ptr<__PropertyList> getPropertyList() override;
    std::shared_ptr<IStructure> getStructure() override { return structure_; }
    PropertyValue evaluate(ICondition::IConditionContext const* context) override;
    int setCondition(PropertyValue const& condition) override;
    __PropertyList* getRawPropertyList() override;
    int writeBody(std::shared_ptr<IonWriter>& writer, bool writeInline) override;
    IDigitalBook* getBook() const { return book_; }

  private:
    std::shared_ptr<IStructure> structure_;
    IDigitalBook* book_;
};

}  // namespace qzsdk
