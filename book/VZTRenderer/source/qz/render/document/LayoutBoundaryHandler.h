// Where a page may begin: a requested position is moved back to a place where layout can
// start (the start of a paragraph, a table row that carries all its columns, an element that
// may not be split) by walking the section's structure tree from the top and letting a
// handler chosen by the kind of structure decide inside the structure that holds it.
#pragma once

#include <cstdint>
#include <memory>

#include "qzsdk/Position.h"

namespace qzsdk {
class IBookContent;
class IBookPositionInfo;
class IStructure;
}  // namespace qzsdk

namespace qz {

class LayoutBoundaryHandler {
  public:
    // What the handlers answer.
    static constexpr int kLookDeeper = 0;
    static constexpr int kFound = 1;
    static constexpr int kError = 2;
    using StructurePtr = std::shared_ptr<qzsdk::IStructure>;

    virtual ~LayoutBoundaryHandler() = default;
    // The structure is the target's own element.
    virtual int findPositionAt(const StructurePtr& structure, const qzsdk::Position& target,
                               qzsdk::Position& out);
    // The structure contains the target.
    virtual int findPositionWithin(const StructurePtr& structure, const qzsdk::Position& target,
                                   qzsdk::Position& out);
};

class ParagraphLayoutBoundaryHandler : public LayoutBoundaryHandler {
  public:
    int findPositionAt(const StructurePtr& structure, const qzsdk::Position& target,
                       qzsdk::Position& out) override;
    int findPositionWithin(const StructurePtr& structure, const qzsdk::Position& target,
                           qzsdk::Position& out) override;
};

class NonBreakableStructureBoundaryHandler : public LayoutBoundaryHandler {
  public:
    int findPositionWithin(const StructurePtr& structure, const qzsdk::Position& target,
                           qzsdk::Position& out) override;
};

class TableRowLayoutBoundaryHandler : public LayoutBoundaryHandler {
  public:
    // The table is the structure whose children are the rows.
    explicit TableRowLayoutBoundaryHandler(StructurePtr table);
    int findPositionAt(const StructurePtr& structure, const qzsdk::Position& target,
                       qzsdk::Position& out) override;
    int findPositionWithin(const StructurePtr& structure, const qzsdk::Position& target,
                           qzsdk::Position& out) override;
    uint32_t getColumnCount() const { return columnCount_; }

  private:
    uint32_t columnCount_ = 0;
    StructurePtr table_;
};

// The handler for a structure under its parent.
std::unique_ptr<LayoutBoundaryHandler> createBoundaryHandler(
    const std::shared_ptr<qzsdk::IStructure>& structure,
    const std::shared_ptr<qzsdk::IStructure>& parent);

// Moves the target back to a good place to start a page inside the structure; false when
// none was found. A failing position-index conversion throws the renderer exception.
bool findGoodPositionBefore(qzsdk::IBookContent& book, qzsdk::IBookPositionInfo& positions,
                            const std::shared_ptr<qzsdk::IStructure>& structure,
                            const qzsdk::Position& target, qzsdk::Position& out);

// How far, in characters, a position may be moved back inside one paragraph (5000 at start).
uint32_t getParagraphBacktrackLimit();
void setParagraphBacktrackLimit(uint32_t limit);

}  // namespace qz
