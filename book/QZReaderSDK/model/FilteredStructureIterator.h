// A structure iterator that stands only on structures whose conditions hold in a reading
// situation, and hands each one out resolved for it.
#pragma once

#include <memory>

#include "model/StructureIterator.h"

namespace qzsdk {

class FilteredStructureIterator : public __StructureIterator {
  public:
    // Starts from the state of `source`; a current structure whose conditions fail is
    // passed over at once.
    FilteredStructureIterator(__StructureIterator const& source,
                              std::shared_ptr<ConditionContext> context);

    void advanceElement() override;
    bool backup1Element() override;
    void seekBegin() override;
    void seekEnd() override;
    std::shared_ptr<IStructure> peekNextStructure() const override;
    std::shared_ptr<__StructureIterator> duplicate() const override;
    ConditionContext* getConditionContext() const override { return context_.get(); }

  private:
    bool holds(std::size_t index) const;
    // Stands on the first structure from `index` on whose conditions hold, or at the end
    // with no structure and no paragraphs.
    void enterHolding(std::size_t index);
    void enter(std::size_t index);

    std::shared_ptr<ConditionContext> context_;
    std::shared_ptr<IStructure> resolved_;
};

}  // namespace qzsdk
