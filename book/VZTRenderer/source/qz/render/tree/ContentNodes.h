// What callers outside the layout code see of a laid-out page: a cursor over its visible
// containers and a read-only node over one container. Both hold the page, so that the
// containers they point at live as long as they do.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/tree/ContentInfo.h"
#include "qzsdk/Position.h"
#include "qzsdk/SymbolIDs.h"

namespace qzsdk {
class IBookContent;
class IResource;
class IStructure;
class __PropertyList;
}  // namespace qzsdk

namespace qz {

class Container;
class PluginPlacement;
class __TextIterator;
class RenderDocPage;
class ZRVObject;
struct TransformRecord;

// The content type a node answers when it stands for no container.
inline constexpr int kNullContentType = 22;

class __ContentNode {
  public:
    virtual ~__ContentNode() = default;
    virtual bool isNull() const = 0;
    virtual int getContentType() const = 0;
    virtual const PluginPlacement* getPluginPlacement() const = 0;
    // The records are new for each call and outlive the node.
    virtual std::shared_ptr<ImageData> getImageData() const = 0;
    virtual std::shared_ptr<ImageData> getBackgroundImageData() const = 0;
    virtual std::shared_ptr<qzsdk::IResource> getResource(qzsdk::SymbolID id) const = 0;
    virtual const ZRVObject* getZRVObject() const = 0;
    // Built on the first call and kept in the node.
    virtual const std::vector<ContentLinkInfo>& getLinks() = 0;
    virtual const TableRowInfo& getTableRowInfo() = 0;
    virtual std::shared_ptr<TableContentInfo> getTableContentInfo() const = 0;
    virtual std::shared_ptr<TableViewerButtonInfo> getTableViewerButtonInfo() const = 0;
    virtual std::shared_ptr<TableAffordancePageButtonInfo> getTableAffordancePageButtonInfo()
        const = 0;
    // Level 0: the lines of a text content or list item; level 1: one text line. Empty for
    // other kinds and when there is no line.
    virtual std::shared_ptr<__TextIterator> getTextIterator(int level, int mode) const = 0;
    // The start of the first line of the node's text; empty when it has none.
    virtual qzsdk::Position getFirstTextPosition() const = 0;
    virtual bool isVirtualPanelEnabled(int key) const = 0;
    virtual bool hasVirtualPanel() const = 0;
    virtual bool hasZoomInAction() const = 0;
    virtual Rectangle getBounds(qzsdk::SymbolID kind) const = 0;
    virtual std::shared_ptr<qzsdk::IStructure> getStructure() const = 0;
    virtual std::shared_ptr<qzsdk::__PropertyList> getPropertyList() const = 0;
    virtual std::shared_ptr<__ContentNode> getParent() const = 0;
    virtual unsigned getChildCount() const = 0;
    virtual std::shared_ptr<__ContentNode> getChild(unsigned index) const = 0;
    virtual const TransformRecord& getTransform() const = 0;
    virtual qzsdk::ElementID getElementId() const = 0;
    virtual qzsdk::Position getFirstPosition() const = 0;
    virtual qzsdk::Position getStartPosition() const = 0;
    virtual qzsdk::Position getEndPosition() const = 0;
    virtual bool isPaintFlagSet() const = 0;
    virtual void setPaintFlag(bool on) = 0;
};

// A node over one container of a page; a null node (no container) marks the end of a walk.
class ContentNodeImpl : public __ContentNode {
  public:
    ContentNodeImpl(std::shared_ptr<const RenderDocPage> page, Container* container)
        : page_(std::move(page)), container_(container) {}

    bool isNull() const override { return container_ == nullptr; }
    int getContentType() const override;
    const PluginPlacement* getPluginPlacement() const override;
    std::shared_ptr<ImageData> getImageData() const override;
    std::shared_ptr<ImageData> getBackgroundImageData() const override;
    std::shared_ptr<qzsdk::IResource> getResource(qzsdk::SymbolID id) const override;
    const ZRVObject* getZRVObject() const override;
    // Plug-in links; text and inline-picture links are not collected.
    const std::vector<ContentLinkInfo>& getLinks() override;
    const TableRowInfo& getTableRowInfo() override;
    std::shared_ptr<TableContentInfo> getTableContentInfo() const override;
    std::shared_ptr<TableViewerButtonInfo> getTableViewerButtonInfo() const override;
    std::shared_ptr<TableAffordancePageButtonInfo> getTableAffordancePageButtonInfo()
        const override;
    std::shared_ptr<__TextIterator> getTextIterator(int level, int mode) const override;
    qzsdk::Position getFirstTextPosition() const override;
    bool isVirtualPanelEnabled(int key) const override;
    bool hasVirtualPanel() const override;
    bool hasZoomInAction() const override;
    Rectangle getBounds(qzsdk::SymbolID kind) const override;
    std::shared_ptr<qzsdk::IStructure> getStructure() const override;
    std::shared_ptr<qzsdk::__PropertyList> getPropertyList() const override;
    std::shared_ptr<__ContentNode> getParent() const override;
    // The children getChild indexes; 0 for a null node.
    unsigned getChildCount() const override;
    std::shared_ptr<__ContentNode> getChild(unsigned index) const override;
    const TransformRecord& getTransform() const override;
    qzsdk::ElementID getElementId() const override;
    qzsdk::Position getFirstPosition() const override;
    qzsdk::Position getStartPosition() const override;
    qzsdk::Position getEndPosition() const override;
    bool isPaintFlagSet() const override;
    void setPaintFlag(bool on) override;

    Container* getContainer() const { return container_; }

  private:
    // The links of a plug-in's anchor, and of the runs of an inline picture's line.
    void addPluginLink(qzsdk::IBookContent& content);
    void addInlineImageLinks(qzsdk::IBookContent& content);

    std::shared_ptr<const RenderDocPage> page_;
    Container* container_;
    std::vector<ContentLinkInfo> links_;
    TableRowInfo rowInfo_;
    bool linksBuilt_ = false;
    bool rowInfoBuilt_ = false;
    // The node's text range (character indexes of the paragraph) and whether its text begins
    // and ends where its content does.
    int32_t rangeStart_ = 0;
    int32_t rangeEnd_ = 0;
    bool hasRange_ = false;
    bool rangeFromLine_ = false;
    bool includesStart_ = true;
    bool includesEnd_ = true;
};

class ContainerIterator {
  public:
    virtual ~ContainerIterator() = default;
    // Each step answers a node, a null node when it finds nothing.
    virtual std::shared_ptr<__ContentNode> nextOfType(int type) = 0;
    virtual std::shared_ptr<__ContentNode> next() = 0;
    virtual std::shared_ptr<__ContentNode> previous() = 0;
    virtual std::shared_ptr<__ContentNode> previousOfType(int type) = 0;
    virtual std::shared_ptr<__ContentNode> first() = 0;
    virtual std::shared_ptr<__ContentNode> last() = 0;
};

// Visits the visible containers below the root in post-order (every container after its
// descendants, the root last). An invisible container is skipped with its subtree.
class ContainerIteratorImpl : public ContainerIterator {
  public:
    // The root is the start container, or the page when none is given.
    ContainerIteratorImpl(std::shared_ptr<const RenderDocPage> page, Container* start);

    std::shared_ptr<__ContentNode> nextOfType(int type) override;
    std::shared_ptr<__ContentNode> next() override;
    std::shared_ptr<__ContentNode> previous() override;
    std::shared_ptr<__ContentNode> previousOfType(int type) override;
    std::shared_ptr<__ContentNode> first() override;
    std::shared_ptr<__ContentNode> last() override;

  private:
    using Step = std::pair<Container*, size_t>;
    void descend(Container* c, size_t index);
    Container* nextStep();
    Container* previousStep();
    std::shared_ptr<__ContentNode> nodeFor(Container* c) const;

    Container* root_ = nullptr;
    Container* first_ = nullptr;
    std::shared_ptr<const RenderDocPage> page_;
    std::vector<Step> stack_;
    bool atStart_ = true;
    bool atEnd_ = false;
};

namespace ContainerUtils {
// The container's "activate" list holds an action "zoom_in"; an entry without an action is
// reported and passed over.
bool hasZoomInAction(const Container& container);
}  // namespace ContainerUtils

}  // namespace qz
