// The node classes of the layout tree: the common node state and one class per node kind,
// with the glyph clusters of run nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qz/render/tree/ContentVisitor.h"
#include "qz/render/layout/LayoutDecoration.h"

namespace qzlayout {

using DecorationSequence = SequenceV<const IDecoration*>;
using ChildSequence = SequenceV<const IContent*>;

// The state every node shares. Owns its clip, its decorations and its children.
class LayoutNodeBase : public virtual IContent {
  public:
    LayoutNodeBase();
    ~LayoutNodeBase() override;
    // The owned sequences hold plain pointers and children point back at their parent, so a node
    // keeps one identity and one address for life.
    LayoutNodeBase(const LayoutNodeBase&) = delete;
    LayoutNodeBase& operator=(const LayoutNodeBase&) = delete;

    qz::GenericMatrix33<double> getTransform() const override { return transform_; }
    qz::Rectangle getBounds() const override { return bounds_; }
    qz::Rectangle getVisualBounds() const override { return visualBounds_; }
    std::pair<float, float> getContentSize() const override { return contentSize_; }
    qzsdk::Position getPosition() const override { return position_; }
    qzsdk::PropertyValue getProperty(qzsdk::PropertyName name) const override;
    // The list is shared, not copied: a change made through the returned pointer shows in this
    // node. The builder uses this to link a child's list to its parent's.
    std::shared_ptr<qzsdk::__PropertyList> getPropertyList() const override { return properties_; }
    // Null means no decoration was added, unlike getChildren, which never returns null.
    const ISequence<const IDecoration*>* getDecorations() const override {
        return decorations_.get();
    }
    const ISequence<const IDecoration*>* getOverlayDecorations() const override {
        return overlayDecorations_.get();
    }
    // Returned by value; a node without a clip gives a default RoundedRect.
    RoundedRect getClip() const override { return clip_ ? *clip_ : RoundedRect{}; }
    const IContent* getParent() const override { return parent_; }
    const ISequence<const IContent*>& getChildren() const override;
    // TextLineNode overrides this for annotation lines.
    bool isPrimaryContent() const override { return true; }

    // Building (the builder fills a node before it hands it to its parent).
    void setPosition(const qzsdk::Position& p) { position_ = p; }
    void setPropertyList(std::shared_ptr<qzsdk::__PropertyList> list) {
        properties_ = std::move(list);
    }
    void setTransform(const qz::GenericMatrix33<double>& m) { transform_ = m; }
    void setBounds(const qz::Rectangle& r) { bounds_ = r; }
    void setVisualBounds(const qz::Rectangle& r) { visualBounds_ = r; }
    void setContentSize(float w, float h) { contentSize_ = {w, h}; }
    void setClip(const RoundedRect& clip) { clip_ = std::make_unique<RoundedRect>(clip); }
    void addDecoration(std::unique_ptr<IDecoration> d);
    void addOverlayDecoration(std::unique_ptr<IDecoration> d);
    // The node above this one; children added with addChild or appendChild get it set.
    void setParentNode(const IContent* parent) { parent_ = parent; }
    // Gives the node a children sequence, empty until children are appended.
    void ensureChildren();
    // Takes a child built elsewhere; a child that is no node of this tree is deleted.
    void appendChild(std::unique_ptr<IContent> child);
    // Takes the child; the child's parent becomes this node.
    template <typename Node>
    Node* addChild(std::unique_ptr<Node> child) {
        // The plain pointer is taken before release() empties the owner. It stays usable as long
        // as this node lives, since the child is now owned here.
        Node* raw = child.get();
        // The static_cast restricts Node to classes derived from LayoutNodeBase at compile time,
        // where appendChild has to find out at run time.
        static_cast<LayoutNodeBase*>(raw)->parent_ = this;
        adoptChild(std::unique_ptr<IContent>(child.release()));
        return raw;
    }

  private:
    // Only stores the child. Both callers set the child's parent_ beforehand, and a new caller has
    // to do the same.
    void adoptChild(std::unique_ptr<IContent> child);

    // Run nodes also use this as their start position, from which the first cluster derives its
    // first character.
    qzsdk::Position position_{0, qzsdk::ElementOffset::scalar(0)};
    std::shared_ptr<qzsdk::__PropertyList> properties_;
    qz::GenericMatrix33<double> transform_;
    qz::Rectangle bounds_;
    qz::Rectangle visualBounds_;
    std::pair<float, float> contentSize_{0.0f, 0.0f};
    std::unique_ptr<RoundedRect> clip_;
    // BuildTextLineNode puts line-throughs here and underlines and overlines in decorations_.
    std::unique_ptr<DecorationSequence> overlayDecorations_;
    std::unique_ptr<DecorationSequence> decorations_;
    // Not owned. Ownership runs downwards through children_, so the parent outlives a child it has
    // adopted.
    const IContent* parent_ = nullptr;
    // Null until ensureChildren or the first added child.
    std::unique_ptr<ChildSequence> children_;
};

// The kind classes join an interface with the shared state. LayoutNodeBase inherits IContent
// virtually so that its getters can serve the interface side too, without repeating them here.
class ContainerContentNode : public IContainer, public LayoutNodeBase {};
class TextContentNode : public IText, public LayoutNodeBase {};
class TableContentNode : public ITable, public LayoutNodeBase {};
class TableRowContentNode : public ITableRow, public LayoutNodeBase {};
class TableCellContentNode : public ITableCell, public LayoutNodeBase {};
class TableAffordanceContentNode : public ITableAffordance, public LayoutNodeBase {};

// One column of a text node, holding its lines and other children. For a text that is not split
// into several regions, the two fields keep their zeros.
class TextColumnNode : public IColumn, public LayoutNodeBase {
  public:
    bool isColumnRegion() const override { return columnRegion != 0; }
    uint32_t getColumnIndex() const override { return columnIndex; }
    uint8_t columnRegion = 0;
    // Counts the columns built, not the regions: if the second of three regions yields no
    // children, the third gets index 1.
    uint32_t columnIndex = 0;
};

class TextLineNode : public ITextLine, public LayoutNodeBase {
  public:
    LineMetrics getLineMetrics() const override { return metrics; }
    qzsdk::Position getElementPosition() const override { return elementPosition; }
    bool isHyphenated() const override { return hyphenated != 0; }
    // An annotation line is built like any other line and told apart only by this flag.
    bool isPrimaryContent() const override { return annotation == 0; }

    qzsdk::Position elementPosition{0, qzsdk::ElementOffset::scalar(0)};
    // BuildTextLineNode fills the values as underline position and thickness in 0 and 1, descent
    // in 2, line-through position and thickness in 3 and 4. A thickness of zero means none was
    // found.
    LineMetrics metrics;
    uint8_t hyphenated = 0;
    // Set by the enclosing line after the annotation line has been built.
    uint8_t annotation = 0;
};

// A stretch of text with one font and direction. BuildTextRunNode fills the public fields;
// clusters are not stored but worked out from glyphs, clusterMap and clusterCount, so these three
// must agree.
class TextRunNode : public IRun, public LayoutNodeBase {
  public:
    ~TextRunNode() override;
    std::unique_ptr<ISequence<std::unique_ptr<const ICluster>>> getClusters() const override;
    // Odd embedding levels run right to left, as in the Unicode bidirectional algorithm: 1 does, 2
    // does not.
    bool isRightToLeft() const override { return (bidiLevel & 1) != 0; }
    bool isObjectPlaceholder() const override { return objectPlaceholder != 0; }
    std::shared_ptr<qz::fontaccess::FontInstance> getFontInstance() const override { return font; }
    TextStroke getStroke() const override;
    uint32_t getLinkTarget() const override { return linkTarget; }
    // The start is the node's common position, so setPosition must have been called before
    // clusters are asked for character indices.
    qzsdk::Position getStartPosition() const override { return getPosition(); }
    qzsdk::Position getEndPosition() const override { return endPosition; }
    const ISequence<ShadowStyle>* getTextShadows() const override { return textShadows.get(); }
    const ISequence<const IDecoration*>* getLineDecorations() const override {
        return lineDecorations.get();
    }
    const ISequence<const IDecoration*>* getLineThroughDecorations() const override {
        return lineThroughDecorations.get();
    }
    int32_t getGlyphRotation() const override { return glyphRotation; }

    // The space glyph of the run's font; 0 without a font.
    virtual uint32_t spaceGlyph() const;

    // Holds the offset of the run's last character, not one past it. An object placeholder may
    // take the end of its text range instead.
    qzsdk::Position endPosition{0, qzsdk::ElementOffset::scalar(0)};
    // Includes one closing record after the last glyph.
    std::vector<GlyphRecord> glyphs;
    // Glyph index of each cluster; without a map cluster k starts at glyph k.
    std::unique_ptr<std::vector<int32_t>> clusterMap;
    // May be null; spaceGlyph, the stroke width and the hyphen handling allow for that.
    std::shared_ptr<qz::fontaccess::FontInstance> font;
    // Holds the styles by value, so unlike the decorations they need no separate deletion.
    std::unique_ptr<SequenceV<ShadowStyle>> textShadows;
    std::unique_ptr<DecorationSequence> lineDecorations;
    std::unique_ptr<DecorationSequence> lineThroughDecorations;
    // Leaves out the closing record and a hyphen: four single-glyph clusters with a hyphen make
    // six records but a count of 4.
    uint32_t clusterCount = 0;
    // Zero means the run is no link.
    uint32_t linkTarget = 0;
    // In degrees; the builder writes 90 or 0.
    int32_t glyphRotation = 0;
    uint8_t bidiLevel = 0;
    uint8_t objectPlaceholder = 0;
};

class ImageContentNode : public IExternalResource, public LayoutNodeBase {
  public:
    uint32_t getDisplayResource() const override { return displayResource; }
    uint32_t getResourceName() const override { return resourceName; }
    // The node does not own the resource and will not delete it.
    const qzsdk::IResource* getResolvedResource() const override { return resolvedResource; }
    uint32_t getElementId() const override { return elementId; }
    float getNaturalWidth() const override { return naturalWidth; }
    float getNaturalHeight() const override { return naturalHeight; }
    float getDisplayScale() const override { return displayScale; }
    // Hands back the stored float as it is, so in a condition zero reads as not limited.
    float isScaleLimited() const override { return scaleLimited; }
    float getLimitedScale() const override { return limitedScale; }

    uint32_t displayResource = 0;
    uint32_t resourceName = 0;
    const qzsdk::IResource* resolvedResource = nullptr;
    uint32_t elementId = 0;
    float displayScale = 0.0f;
    float scaleLimited = 0.0f;
    float limitedScale = 0.0f;
    float naturalWidth = 0.0f;
    float naturalHeight = 0.0f;
};

class ZRVContentNode : public IZRVResource, public LayoutNodeBase {
  public:
    std::pair<int32_t, int32_t> getNaturalSize() const override {
        return {naturalWidth, naturalHeight};
    }
    int32_t naturalWidth = 0;
    int32_t naturalHeight = 0;
};

class PluginContentNode : public IPluginResource, public LayoutNodeBase {
  public:
    // The reference points into the node and must not be kept beyond it.
    const std::string& getPluginName() const override { return pluginName; }
    const std::string& getPluginData() const override { return pluginData; }
    uint32_t getPluginId() const override { return pluginId; }
    double getScale() const override { return scale; }
    std::string pluginName;
    std::string pluginData;
    uint32_t pluginId = 0;
    double scale = 1.0;
};

class IconNode : public IIcon, public LayoutNodeBase {
  public:
    int32_t getIconIndex() const override { return iconIndex; }
    // Starts as kNoIcon, so that a node nobody has filled does not pass for a real index.
    int32_t iconIndex = kNoIcon;
};

// One cluster of a run node: the glyph records of the previous, this, the next and the
// following cluster, with lazily computed edges.
class SimpleCluster : public ICluster {
  public:
    // The pointers lead into the run's glyph vector, so records must not be added to the run while
    // a cluster is in use.
    SimpleCluster(const TextRunNode& run, const GlyphRecord* previous, const GlyphRecord* first,
                  const GlyphRecord* next, const GlyphRecord* afterNext);
    const IRun& getRun() const override { return run_; }
    const GlyphRecord* glyphBegin() const override { return first_; }
    // One past the cluster's last glyph: the next cluster's first record, or the closing record
    // for the last cluster. A trailing hyphen therefore falls within the last cluster.
    const GlyphRecord* glyphEnd() const override { return next_; }
    // Edges 10 and 18 give 14. The call fills both cached edges.
    float getCenter() const override { return (getLeft() + getRight()) * 0.5f; }
    float getLeft() const override;
    float getRight() const override;
    bool isWhitespace() const override;
    uint32_t getFirstCharIndex() const override;
    // Glyphs are grouped into a cluster by equal last character, so the first record speaks for
    // all of them.
    uint32_t getLastCharIndex() const override { return first_->lastCharIndex; }

  private:
    const GlyphRecord* previous_;
    const GlyphRecord* first_;
    const GlyphRecord* next_;
    const GlyphRecord* afterNext_;
    const TextRunNode& run_;
    uint8_t rightToLeft_;
    // Mutable, so the const getters can fill the cache. The separate flags are needed because 0 is
    // a valid edge.
    mutable float left_ = 0.0f;
    mutable uint8_t leftValid_ = 0;
    mutable float right_ = 0.0f;
    mutable uint8_t rightValid_ = 0;
};

// A view over a run that builds a new cluster on each at() call. Cached edges live in that
// cluster, so a caller needing them repeatedly should keep it.
class SimpleClusterSequence : public ISequence<std::unique_ptr<const ICluster>> {
  public:
    explicit SimpleClusterSequence(const TextRunNode& run) : run_(run) {}
    uint32_t size() const override { return run_.clusterCount; }
    bool empty() const override { return run_.clusterCount == 0; }
    // Throws std::out_of_range when the index is beyond the run's cluster map or glyphs.
    std::unique_ptr<const ICluster> at(uint32_t index) const override;

  private:
    // The view must not outlive the run.
    const TextRunNode& run_;
};

}  // namespace qzlayout
