// Conditions over the reading position, solved into sets of PIDs rather than evaluated
// position by position: the solvers of the comparison and logic operators, the context
// in which anchors name PIDs, and the assignment of a section's PIDs to its page
// templates. Also the lookups between positions and PIDs over one section's map entries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/IBookPositionInfo.h"
#include "qzds/ValueSet.h"
#include "qzsdk/Condition.h"
#include "qzsdk/Position.h"

namespace qzsdk {

class IConditionalLayout;
class IDigitalBook;

using ValueSetPtr = std::shared_ptr<qzds::ValueSet>;

// Combines the solutions of two operands, or applies a constant to one. An empty pointer
// means "cannot be solved". Both may change and return the set they are given.
class BinaryFunctorSolver {
  public:
    virtual ~BinaryFunctorSolver() = default;
    virtual ValueSetPtr combine(ValueSetPtr const& left, ValueSetPtr const& right) = 0;
    virtual ValueSetPtr apply(ValueSetPtr const& set, PropertyValue const& constant) = 0;
};

class AndSolver : public BinaryFunctorSolver {
  public:
    ValueSetPtr combine(ValueSetPtr const& left, ValueSetPtr const& right) override;
    ValueSetPtr apply(ValueSetPtr const& set, PropertyValue const& constant) override;
};

class OrSolver : public BinaryFunctorSolver {
  public:
    ValueSetPtr combine(ValueSetPtr const& left, ValueSetPtr const& right) override;
    ValueSetPtr apply(ValueSetPtr const& set, PropertyValue const& constant) override;
};

class ComparatorSolver : public BinaryFunctorSolver {
  public:
    explicit ComparatorSolver(qzds::Range::Comparator comparator) : comparator_(comparator) {}
    ValueSetPtr combine(ValueSetPtr const& left, ValueSetPtr const& right) override;
    ValueSetPtr apply(ValueSetPtr const& set, PropertyValue const& constant) override;

  private:
    qzds::Range::Comparator comparator_;
};

class NotEqualSolver : public ComparatorSolver {
  public:
    NotEqualSolver() : ComparatorSolver(qzds::Range::kEqual) {}
    ValueSetPtr apply(ValueSetPtr const& set, PropertyValue const& constant) override;
};

// The context of solving: anchors resolve through the book and become PIDs of the map
// measured so far. No structure type is supported and values stay as they are.
class AnchorConditionContext : public ICondition::IConditionContext {
  public:
    AnchorConditionContext(IDigitalBook* book, std::vector<PIDMapEntry> const* pidMap)
        : book_(book), pidMap_(pidMap) {}
    IDigitalBook* getBook() const override { return book_; }
    bool isSupported(SymbolID) const override { return false; }
    PropertyValue resolveValue(PropertyValue const& value) const override { return value; }
    std::vector<PIDMapEntry> const* getPIDMap() const { return pidMap_; }

  private:
    IDigitalBook* book_;
    std::vector<PIDMapEntry> const* pidMap_;
};

// The PIDs from 0 to `maxPid` where the condition holds; empty when it cannot be solved.
ValueSetPtr solvePositionCondition(ICondition const* condition, std::uint32_t maxPid,
                                   AnchorConditionContext* context);

// True when a leaf of the condition is the variable `position`.
bool mentionsPosition(ICondition const* condition);

// How a section's page templates use the position: 58 none of them, 0 all or all but one,
// 59 any other mix.
int classifyTemplates(std::vector<std::shared_ptr<IConditionalLayout>> const& layouts);

struct TemplateRange {
    int layout = 0;
    ValueSetPtr set;
};

// Gives each PID from 0 to `maxPid` to the first layout whose condition holds there; 1
// when a condition cannot be solved.
int selectTemplateRanges(std::vector<std::shared_ptr<IConditionalLayout>> const& layouts,
                         AnchorConditionContext* context, std::uint32_t maxPid,
                         std::vector<TemplateRange>& out);

// The PID of a position within a section's map entries; 10 when it has none.
int positionToPID(std::vector<PIDMapEntry> const& map, Position const& position,
                  std::uint32_t& pid);
// The position of a PID within a section's map entries (a scalar offset); 10 for an
// empty map.
int pidToPosition(std::vector<PIDMapEntry> const& map, std::uint32_t pid, Position& out);

}  // namespace qzsdk
