// A container that text layout has made but not yet placed into the tree, with the inline
// style it was made from; moved between layout steps, never copied.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/render/layout/LayoutResult.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class Container;
class InlineStyleNode;
class RenderPropertyList;

// Where an attached pending container goes: a text-layout flow that inserts containers.
class PendingContainerTarget {
  public:
    virtual ~PendingContainerTarget() = default;
    // Takes the container over and inserts it with the style.
    virtual void insertContainer(std::unique_ptr<Container> container,
                                 const std::shared_ptr<RenderPropertyList>& style) = 0;
};

class PendingContainer : public LayoutResult {
  public:
    // The float mode is read from the source's style; the value is kept as given.
    PendingContainer(std::shared_ptr<InlineStyleNode> source, uint32_t value);
    PendingContainer(PendingContainer&& other) noexcept;
    PendingContainer& operator=(PendingContainer&& other) noexcept;
    PendingContainer(const PendingContainer&) = delete;
    PendingContainer& operator=(const PendingContainer&) = delete;
    ~PendingContainer();

    Container* getContainer() const { return container_.get(); }
    // Holds the container from now on; one held before is deleted.
    void setContainer(std::unique_ptr<Container> container);
    const std::shared_ptr<InlineStyleNode>& getSource() const { return source_; }
    qzsdk::SymbolID getFloatMode() const { return floatMode_; }
    uint32_t getValue() const { return value_; }

    // The held container's property list hangs under the list.
    void setParentPropertyList(const std::shared_ptr<RenderPropertyList>& list);
    // The held container takes the parent and the source's style.
    void setParent(Container* parent);
    // With a target the container is handed to it with the source's style; without one the
    // container applies that style with no parent and stays here.
    void attachTo(PendingContainerTarget* target);

  private:
    std::shared_ptr<RenderPropertyList> sourceStyle() const;

    std::unique_ptr<Container> container_;
    std::shared_ptr<InlineStyleNode> source_;
    qzsdk::SymbolID floatMode_ = 0;
    uint32_t value_ = 0;
};

}  // namespace qz
