// The cursor with which layout walks the structures of a story: a condition-filtered
// structure iterator with the story it belongs to, a copy of the current structure, the render
// paragraph of the current paragraph, the container built for the current structure and an
// optional end position.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IBookPositionInfo;
class IStoryLine;
class IStructure;
class __Paragraph;
class __StructureIterator;
}  // namespace qzsdk

namespace qz {

class Container;
class ILayoutState;
class RenderParagraph;

// Whether two model paragraphs are one: the same object, or paragraphs with the same element,
// start offset and length (a structure entered again gives new objects for its paragraphs).
bool sameParagraphSpan(const qzsdk::__Paragraph* a, const qzsdk::__Paragraph* b);

class ContentFlowIterator {
  public:
    using StructurePtr = std::shared_ptr<qzsdk::IStructure>;
    using StructureVisitor = std::function<void(const StructurePtr&, uint32_t& count)>;
    // How far up from a new parent resolveContainer looks for the container it holds.
    static constexpr int kMaxParentDepth = 1000;

    // Over an empty structure iterator.
    ContentFlowIterator(std::weak_ptr<ILayoutState> owner, qzsdk::SymbolID storyId);
    // Over the structures, as content of the story line named by the story id (when found).
    ContentFlowIterator(std::weak_ptr<ILayoutState> owner, StructurePtr containerStructure,
                        const std::vector<StructurePtr>& structures, qzsdk::SymbolID storyId);
    // Over the paragraphs, without a story line.
    ContentFlowIterator(std::weak_ptr<ILayoutState> owner, StructurePtr containerStructure,
                        const std::vector<std::shared_ptr<qzsdk::__Paragraph>>& paragraphs,
                        qzsdk::SymbolID storyId);
    ContentFlowIterator(const ContentFlowIterator&) = delete;
    ContentFlowIterator& operator=(const ContentFlowIterator&) = delete;
    ~ContentFlowIterator();

    // Over a structure iterator the caller made (the layout state's and the cache's form).
    static std::shared_ptr<ContentFlowIterator> ContentFlowIteratorAt(
        std::weak_ptr<ILayoutState> owner, StructurePtr containerStructure,
        std::shared_ptr<qzsdk::__StructureIterator> iterator, qzsdk::SymbolID storyId,
        bool hasPendingContent);

    // Movement. The element steps delete a built container that nobody took.
    void next();
    void previous();
    void advance(unsigned n);
    void backup(unsigned n);
    void backupIntoPreviousParagraph(unsigned n, const std::shared_ptr<RenderParagraph>& holder);
    // Deletes (destroy) or forgets the built container; forgetting also forgets the paragraph.
    void releaseContainer(bool destroy);
    // Hands the built container to the caller, who from then on owns it; empty when none.
    std::unique_ptr<Container> takeContainer();
    // Ends the layout of the current structure for now: a built container that was not taken
    // into the tree is deleted, so that the next layout builds it again.
    void settle(int flag);

    // Queries.
    bool isAtEnd(bool checkEnd, bool honourPendingContent);
    // True while the flow has content left in that direction.
    bool hasMore(bool forward);
    StructurePtr getCurrentStructure();
    std::shared_ptr<RenderParagraph> getRenderParagraph(int* index);
    // The container of the current structure, built for the parent when there is none yet;
    // the flow keeps owning it until takeContainer. Null when nothing can be built, or when
    // the parent lies inside the container or too deep to check.
    Container* resolveContainer(Container* parent);
    Container* getContainer() const { return container_.get(); }
    qzsdk::SymbolID getStoryId();
    std::shared_ptr<qzsdk::IStoryLine> getStoryLine();
    uint32_t getStructureCount() const;
    uint32_t countPrecedingStructures(qzsdk::SymbolID type, const StructureVisitor& visitor) const;
    bool startsMidContent(bool shallow);
    std::shared_ptr<ContentFlowIterator> clone();
    // Moves to where a clone of this flow has got to; the structure and container built at the
    // old place are dropped.
    void takePositionFrom(ContentFlowIterator& other);
    std::shared_ptr<ContentFlowIterator> makeChildFlow();
    void setEndPosition(const qzsdk::Position& position);
    static void registerWithLayoutState(qzsdk::ElementID structureId,
                                        const std::shared_ptr<ContentFlowIterator>& iterator,
                                        bool share);

    bool hasPendingContent() const { return hasPendingContent_; }
    // Content (floats waiting for room) stays pending for the flow beyond its structures.
    void setPendingContent(bool pending) { hasPendingContent_ = pending; }
    uint32_t getEndId() const { return endId_; }
    std::shared_ptr<ILayoutState> getOwner() const { return owner_.lock(); }
    // Binds the flow to another layout state (a float's records taken over by its content's).
    void setOwner(std::weak_ptr<ILayoutState> owner) { owner_ = std::move(owner); }
    const std::shared_ptr<qzsdk::__StructureIterator>& getStructureIterator() const {
        return structureIterator_;
    }
    const StructurePtr& getContainerStructure() const { return containerStructure_; }

  private:
    ContentFlowIterator(std::weak_ptr<ILayoutState> owner, StructurePtr containerStructure,
                        qzsdk::SymbolID storyId, bool hasPendingContent);
    void takeStructureIterator(std::shared_ptr<qzsdk::__StructureIterator> iterator);
    void filterStructureIterator();
    void updatePastEnd();
    void tryAlternativeContent();
    void forgetStep();

    std::weak_ptr<ILayoutState> owner_;
    std::shared_ptr<RenderParagraph> paragraph_;
    std::shared_ptr<RenderParagraph> previousParagraph_;
    std::shared_ptr<qzsdk::__StructureIterator> structureIterator_;
    StructurePtr containerStructure_;
    StructurePtr currentStructure_;
    std::unique_ptr<Container> container_;
    qzsdk::SymbolID storyId_ = 0;
    bool hasPendingContent_ = false;
    uint32_t endId_ = 0;
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo_;
    bool pastEnd_ = false;
};

}  // namespace qz
