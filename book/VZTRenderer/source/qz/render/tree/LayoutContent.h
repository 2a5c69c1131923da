// The read-only layout tree: the common node interface, the node kinds' interfaces and the
// sequences through which children, decorations, shadows and clusters are read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/LayoutValues.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {
class __PropertyList;
class IResource;
}  // namespace qzsdk

namespace qz::fontaccess {
class FontInstance;
}

namespace qzlayout {

class ContentVisitor;
class IDecoration;
class ICluster;

// Elements come back by value. For pointer elements the caller gets a copy of the pointer, and for
// unique_ptr elements it takes over the object.
template <typename T>
class ISequence {
  public:
    virtual ~ISequence() = default;
    virtual uint32_t size() const = 0;
    virtual bool empty() const = 0;
    virtual T at(uint32_t index) const = 0;
};

// Owns a vector of T; the node owning the sequence deletes what the pointers point at.
template <typename T>
class SequenceV : public ISequence<T> {
  public:
    SequenceV() = default;
    explicit SequenceV(std::vector<T> items) : items_(std::move(items)) {}
    uint32_t size() const override { return static_cast<uint32_t>(items_.size()); }
    bool empty() const override { return items_.empty(); }
    // No range check: index must be below size(). Returning by value also means T must be
    // copyable, so this class cannot hold the unique_ptr clusters that IRun hands out.
    T at(uint32_t index) const override { return items_[index]; }
    std::vector<T>& items() { return items_; }
    const std::vector<T>& items() const { return items_; }

  private:
    std::vector<T> items_;
};

// Stands in where a node has no elements. Unlike SequenceV, at accepts an index of any value here
// and gives a value-initialised T, which is null for pointer types.
template <typename T>
class EmptySequence : public ISequence<T> {
  public:
    // One instance per element type, created on first use and never destroyed.
    static const EmptySequence& instance() {
        // The static pointer is initialised once, even with several threads. Since the object is
        // not deleted, references to it stay valid while other statics are destroyed at exit.
        static const EmptySequence* const shared = new EmptySequence();
        return *shared;
    }
    uint32_t size() const override { return 0; }
    bool empty() const override { return true; }
    T at(uint32_t) const override { return T{}; }
};

class IContent {
  public:
    virtual ~IContent() = default;
    virtual void accept(ContentVisitor& visitor) const = 0;
    virtual qz::GenericMatrix33<double> getTransform() const = 0;
    // LayoutNodeBuilder measures bounds from the top-left of the content box, so border and
    // padding give negative origins. With the border box at 0, the content at 10 and a scale of 2,
    // the left edge is -20.
    virtual qz::Rectangle getBounds() const = 0;
    virtual qz::Rectangle getVisualBounds() const = 0;
    virtual std::pair<float, float> getContentSize() const = 0;
    virtual qzsdk::Position getPosition() const = 0;
    virtual qzsdk::PropertyValue getProperty(qzsdk::PropertyName name) const = 0;
    // The list is shared, not copied. The builder relies on this when it links a child's list to
    // its parent's after the child has been built.
    virtual std::shared_ptr<qzsdk::__PropertyList> getPropertyList() const = 0;
    virtual const ISequence<const IDecoration*>* getDecorations() const = 0;
    virtual const ISequence<const IDecoration*>* getOverlayDecorations() const = 0;
    virtual RoundedRect getClip() const = 0;
    virtual const IContent* getParent() const = 0;
    // Returned by reference, so a node without children still has to supply a sequence, whereas
    // the decoration getters return pointers that can be null.
    virtual const ISequence<const IContent*>& getChildren() const = 0;
    virtual bool isPrimaryContent() const = 0;
};

// Implements accept for one node interface.
template <typename I>
class AcceptsVisitor : public virtual IContent {
  public:
    // Declared without a body because ContentVisitor is only forward-declared here, and calling
    // one of its overloads needs the complete type.
    void accept(ContentVisitor& visitor) const override;
};

// Virtual inheritance leaves one IContent in each node, so the accept from AcceptsVisitor
// overrides the one every caller sees. The price is that going from IContent down to a node class
// needs dynamic_cast, as static_cast cannot cross a virtual base.
class IContainer : public virtual IContent, public AcceptsVisitor<IContainer> {};
class IText : public virtual IContent, public AcceptsVisitor<IText> {};
class ITable : public virtual IContent, public AcceptsVisitor<ITable> {};
class ITableRow : public virtual IContent, public AcceptsVisitor<ITableRow> {};
class ITableCell : public virtual IContent, public AcceptsVisitor<ITableCell> {};
class ITableAffordance : public virtual IContent, public AcceptsVisitor<ITableAffordance> {};

// Two decoration metrics, the line's descent and two further decoration metrics.
struct LineMetrics {
    float values[5] = {0, 0, 0, 0, 0};
};

class ITextLine : public virtual IContent, public AcceptsVisitor<ITextLine> {
  public:
    virtual LineMetrics getLineMetrics() const = 0;
    virtual qzsdk::Position getElementPosition() const = 0;
    virtual bool isHyphenated() const = 0;
};

class IRun : public virtual IContent, public AcceptsVisitor<IRun> {
  public:
    // The caller owns the sequence, and each at call hands over ownership of the cluster it
    // returns.
    virtual std::unique_ptr<ISequence<std::unique_ptr<const ICluster>>> getClusters() const = 0;
    virtual bool isRightToLeft() const = 0;
    virtual bool isObjectPlaceholder() const = 0;
    virtual std::shared_ptr<qz::fontaccess::FontInstance> getFontInstance() const = 0;
    virtual TextStroke getStroke() const = 0;
    virtual uint32_t getLinkTarget() const = 0;
    virtual qzsdk::Position getStartPosition() const = 0;
    virtual qzsdk::Position getEndPosition() const = 0;
    virtual const ISequence<ShadowStyle>* getTextShadows() const = 0;
    virtual const ISequence<const IDecoration*>* getLineDecorations() const = 0;
    virtual const ISequence<const IDecoration*>* getLineThroughDecorations() const = 0;
    virtual int32_t getGlyphRotation() const = 0;
};

class IColumn : public virtual IContent, public AcceptsVisitor<IColumn> {
  public:
    virtual bool isColumnRegion() const = 0;
    virtual uint32_t getColumnIndex() const = 0;
};

class IExternalResource : public virtual IContent, public AcceptsVisitor<IExternalResource> {
  public:
    virtual uint32_t getDisplayResource() const = 0;
    virtual uint32_t getResourceName() const = 0;
    // A plain pointer without ownership: BuildImageNode stores the result of get(), so something
    // other than the node must keep the resource alive while it is read.
    virtual const qzsdk::IResource* getResolvedResource() const = 0;
    virtual uint32_t getElementId() const = 0;
    virtual float getNaturalWidth() const = 0;
    virtual float getNaturalHeight() const = 0;
    virtual float getDisplayScale() const = 0;
    virtual float isScaleLimited() const = 0;
    virtual float getLimitedScale() const = 0;
};

class IZRVResource : public virtual IContent, public AcceptsVisitor<IZRVResource> {
  public:
    // Signed values, although the surface sizes they come from are unsigned. BuildZRVNode caps
    // them at INT32_MAX before storing them.
    virtual std::pair<int32_t, int32_t> getNaturalSize() const = 0;
};

class IPluginResource : public virtual IContent, public AcceptsVisitor<IPluginResource> {
  public:
    virtual const std::string& getPluginName() const = 0;
    virtual const std::string& getPluginData() const = 0;
    virtual uint32_t getPluginId() const = 0;
    virtual double getScale() const = 0;
};

// Index of a built-in icon; kNoIcon when none.
inline constexpr int32_t kNoIcon = 29;

class IIcon : public virtual IContent, public AcceptsVisitor<IIcon> {
  public:
    virtual int32_t getIconIndex() const = 0;
};

class ICluster {
  public:
    // Clusters are deleted through unique_ptr<const ICluster>, so the destructor must be virtual.
    virtual ~ICluster() = default;
    virtual const IRun& getRun() const = 0;
    virtual const GlyphRecord* glyphBegin() const = 0;
    virtual const GlyphRecord* glyphEnd() const = 0;
    virtual float getCenter() const = 0;
    virtual float getLeft() const = 0;
    virtual float getRight() const = 0;
    virtual bool isWhitespace() const = 0;
    virtual uint32_t getFirstCharIndex() const = 0;
    virtual uint32_t getLastCharIndex() const = 0;
};

}  // namespace qzlayout
