// Drawing a laid-out page's layout tree onto a canvas in three layers (decorations under the
// content, the content, decorations over it): transforms, culling against the clip rectangle,
// node clips, decorations, text runs with their colour ranges, pictures and icons.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>
#include <memory>
#include <utility>

#include "qz/fonts/Font.h"
#include "qz/graphics/TextPaint.h"
#include "qz/render/tree/ContentVisitor.h"
#include "qz/render/layout/LayoutDecoration.h"
#include "qz/render/tree/RenderFilters.h"

namespace qzsdk {
class IDigitalBook;
}

namespace qz {
class __AbstractCanvas;
class __AbstractImage;
class IRenderableResource;
class IColorTheme;
class IDocument;
class RenderOptions;
class ZRVSurface;
}  // namespace qz

namespace qzlayout {

// Text of one element drawn in another colour: character offsets [start, end].
struct ColorRange {
    uint32_t endOffset = 0;
    uint32_t startOffset = 0;
    uint32_t color = 0;
};

// What the pre-render callback sets for one render: property overrides of runs (latest
// last), decoration filters of nodes for the layer over and the layer under the content,
// and colour ranges keyed by element id.
struct RenderOverrides {
    template <typename T>
    using PerNode = std::unordered_map<const IContent*, std::vector<std::unique_ptr<T>>>;
    PerNode<PropertyListOverride> propertyOverrides;
    PerNode<DecorationFilter> foregroundFilters;
    PerNode<DecorationFilter> backgroundFilters;
    std::multimap<uint32_t, ColorRange> colorRanges;
};

class RenderVisitor : public ContentVisitor {
  public:
    using PreRenderCallback =
        std::function<void(const RenderVisitor&, const IContent*, RenderOverrides&)>;

    // Layers: under the content, the content, over the content; 4 marks a culled node.
    static constexpr int32_t kLayerUnder = 0;
    static constexpr int32_t kLayerContent = 2;
    static constexpr int32_t kLayerOver = 3;
    static constexpr int32_t kLayerCulled = 4;
    static constexpr size_t kGlyphBatch = 96;

    RenderVisitor(std::shared_ptr<qz::__AbstractCanvas>& canvas, const qz::RenderOptions* options,
                  qz::IDocument* document, PreRenderCallback callback);

    // Once per render, before the first layer: clears the canvas (unless the options keep it),
    // finds the book, applies the viewport and lets the callback fill the overrides. Throws
    // std::bad_function_call for an empty callback.
    void prepare(const IContent* root);
    // Draws the node and its subtree for the current layer.
    void renderNode(const IContent* node);
    void setLayer(int32_t layer) { layer_ = layer; }
    void setRange(const IContent* start, const IContent* stop) {
        startNode_ = start;
        stopNode_ = stop;
    }
    int32_t getResult() const { return result_; }

    void visit(const IRun& run) override;
    void visit(const IExternalResource& picture) override;
    void visit(const IZRVResource& vector) override;
    void visit(const IIcon& icon) override;

    // Used by decorations and dynamic decorations; all act in the current node's coordinates.
    void drawDecorations(const IContent& node, int32_t layer,
                         const ISequence<const IDecoration*>* sequence);
    std::vector<const IDecoration*> getDecorations(const IContent& node,
                                                   const ISequence<const IDecoration*>* sequence,
                                                   int32_t layer) const;
    bool applyClip(const RoundedRect& clip);
    void drawIcon(int32_t index, float height, float opacity);
    // What a picture is loaded from: its resources and the scales and size it is shown at.
    struct PictureSource {
        uint32_t displayResource = 0;
        uint32_t resourceName = 0;
        float displayScale = 1.0f;
        float scaleLimited = 1.0f;
        float limitedScale = 1.0f;
        float naturalWidth = 0.0f;
        float naturalHeight = 0.0f;
    };
    // The picture's image, loaded through the document's image manager; null without a
    // document, a manager or pixels.
    std::shared_ptr<qz::IRenderableResource> createImageLoader(const PictureSource& source,
                                                               const qz::Rectangle& bounds) const;
    uint32_t getBackgroundColor() const { return backgroundColor_; }
    uint32_t getAdjustedBackgroundColor() const { return adjustedBackgroundColor_; }
    const std::shared_ptr<qz::IColorTheme>& getColorTheme() const { return theme_; }
    const qzsdk::IDigitalBook* getBook() const { return book_; }
    const qz::RenderOptions* getRenderOptions() const { return options_; }
    qz::IDocument* getDocument() const { return document_; }
    // A run property looked up through the run's property overrides, latest first.
    qzsdk::PropertyValue getRunProperty(const IRun& run, qzsdk::PropertyName name) const;
    const RenderOverrides& getRenderOverrides() const { return overrides_; }
    // The shapes of a vector graphic's scene on a surface of its natural size; the elements
    // that show content of the graphic become content shapes over the graphic's children. Null
    // without a book content.
    std::unique_ptr<qz::ZRVSurface> buildZRVSurface(const IZRVResource& vector) const;
    // Draws that surface, in the colour a colour range gives the graphic's element.
    void drawZRV(const IZRVResource& vector, float opacity);

  private:
    // Saves the canvas, clip matrix, layer and background colours while one node is drawn.
    class NodeState {
      public:
        explicit NodeState(RenderVisitor& visitor);
        ~NodeState();
        NodeState(const NodeState&) = delete;
        NodeState& operator=(const NodeState&) = delete;

      private:
        RenderVisitor& visitor_;
        qz::GenericMatrix33<double> clipMatrix_;
        int32_t layer_;
        uint32_t background_;
        uint32_t adjustedBackground_;
    };

    // The theme's say on line decorations: link lines by visited state, unset colours from
    // the theme, colours made readable; changed lines are copies kept until the next call.
    std::vector<const IDecoration*> applyThemeToLines(const IContent& node,
                                                      std::vector<const IDecoration*> list) const;
    // A box's background and border colours under the theme: the box itself when nothing
    // changes, else a copy kept like the lines'.
    const IDecoration* applyThemeToBox(const Decoration_Box& box) const;
    void applyViewport();
    void applyNodeTransform(const IContent& node);
    void updateBackgroundColor(const IContent& node);
    void takeBookFrom(const IContent& node);
    void initializeTextRun(const IRun& run);
    void drawRunGlyphs(const IRun& run);
    void flushGlyphs();
    void appendGlyph(const GlyphRecord& record);
    void drawPicture(const IExternalResource& picture, float opacity, bool contentLayer);
    uint32_t runTextColor(const IRun& run, float opacity) const;

    std::shared_ptr<qz::__AbstractCanvas>& canvas_;
    const qz::RenderOptions* options_;
    qz::IDocument* document_;
    const qzsdk::IDigitalBook* book_ = nullptr;
    std::shared_ptr<qz::IColorTheme> theme_;
    int32_t layer_ = kLayerOver;
    int32_t result_ = 1001;
    const IContent* startNode_ = nullptr;
    const IContent* stopNode_ = nullptr;
    uint8_t suppressed_ = 0;
    qz::fontaccess::GlyphRecord glyphs_[kGlyphBatch];
    size_t glyphCount_ = 0;
    std::shared_ptr<qz::fontaccess::FontInstance> font_;
    qz::TextPaint paint_;
    qz::GenericMatrix33<double> clipMatrix_;
    uint32_t backgroundColor_ = 0xFFFFFFFFu;
    uint32_t adjustedBackgroundColor_ = 0xFFFFFFFFu;
    RenderOverrides overrides_;
    PreRenderCallback callback_;
    mutable std::vector<std::unique_ptr<IDecoration>> themeCopies_;
};

// Draws the tree in layers 0, 2 and 3; the visitor's result code (1001).
int renderLayoutTree(std::shared_ptr<qz::__AbstractCanvas>& canvas,
                     const qz::RenderOptions& options, const IContent* root,
                     qz::IDocument* document, const RenderVisitor::PreRenderCallback& callback);
int renderLayoutTree(std::shared_ptr<qz::__AbstractCanvas>& canvas,
                     const qz::RenderOptions& options, const std::shared_ptr<const IContent>& root,
                     qz::IDocument* document, RenderVisitor::PreRenderCallback callback);
// Draws each of the layers 0, 2 and 3 that lies in [layers.second, layers.first], from the
// start node on and up to the stop node (either may be null).
int renderLayoutTreeLayers(std::shared_ptr<qz::__AbstractCanvas>& canvas,
                           const qz::RenderOptions& options, const IContent* root,
                           qz::IDocument* document,
                           const RenderVisitor::PreRenderCallback& callback,
                           std::pair<uint32_t, uint32_t> layers, const IContent* start,
                           const IContent* stop);

}  // namespace qzlayout
