// The render container: the node of a page's render tree with its style, book structure, box
// model, position offsets, sizes, transform, flags and layout state, the tree operations and
// the full virtual interface that every container kind keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/content/BoxModel.h"
#include "qz/render/content/LengthMeasure.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/layout/IntrinsicWidths.h"
#include "qz/render/layout/LayoutResult.h"
#include "qz/render/layout/EventResult.h"
#include "qzsdk/Position.h"
#include "qzsdk/PropertyValue.h"

namespace qzsdk {
class __PositionSet;
class __PropertyList;
class IDigitalBook;
class IStructure;
}  // namespace qzsdk

namespace qz {

class __AbstractCanvas;
class AbstractImageLoader;
class BackgroundImageFill;
class CaretPositionInfo;
class ContainerVisitor;
class ContentFlowIterator;
class DocumentRender;
class Event;
class LayoutContext;
class LayoutSettings;
class LocationEvent;
class PaginationLayoutPolicy;
class PanZoomViewport;
class RenderOptions;
class RenderPropertyList;
class ShapeEdgeList;
class StructureDataBlock;

// What laying out one box returns and what pagination later hands back to finishLayout.
struct BoxLayoutOutcome {
    bool widthFits = false;
    bool heightFits = false;
    float width = 0.0f;
    float height = 0.0f;
    bool fitTight = false;
    float removedPaddingAfter = 0.0f;
    float removedMarginAfter = 0.0f;
    float removedBorderAfter = 0.0f;
};

// The size given to setAvailableSize.
struct AvailableSize {
    float width = 0.0f;
    float height = 0.0f;
    float spacingScale = 1.0f;
    uint8_t noVerticalScaling = 0;
    uint8_t noHorizontalScaling = 0;
    // The size of the frame around fixed-frame content, when the layout knows it.
    std::optional<std::pair<float, float>> frameSize;
};

// One entry of the ordinal table: the book properties of the container with that ordinal.
struct OrdinalEntry {
    std::shared_ptr<qzsdk::__PropertyList> properties;
    const void* pointer = nullptr;
    // The element id of the scale-to-fit container that registered the entry; 0 when none.
    qzsdk::ElementID owner = 0;
};

// Tracks, over a rectangle collection, which rectangles start and end the range in reading
// order.
struct RectExtremes {
    int* firstIndex = nullptr;
    int* lastIndex = nullptr;
    uint32_t lowest = 0xFFFFFFFFu;
    uint32_t highest = 0;
};

class ContainerCache;

// The viewport a page supplies to the containers below it.
struct ViewportContext {
    std::optional<float> width;
    std::optional<float> height;
    // The layout settings of the renderer showing the page; empty when none.
    std::shared_ptr<const LayoutSettings> layoutSettings;
    // The page is shown on a colour display.
    bool color = false;
    // Raised when a page's viewer set the width or height to another value.
    bool widthChanged = false;
    bool heightChanged = false;
    // The page's overlay (the font flags and legend) is drawn over it.
    bool overlay = false;
};

// A container's own linear map and transform origin.
struct TransformRecord {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;
    float originX = 0.0f, originY = 0.0f;

    bool isIdentityLinear() const { return a == 1.0f && b == 0.0f && c == 0.0f && d == 1.0f; }
};

class Container {
  public:
    using DestroyListener = std::function<void(Container*)>;
    using Predicate = std::function<bool(const Container*)>;
    using ChildList = std::vector<Container*>;

    // State flag bits.
    static constexpr uint8_t kTextKindFlag = 0x01;
    static constexpr uint8_t kVisible = 0x02;
    static constexpr uint8_t kSpacingFromWidth = 0x04;
    static constexpr uint8_t kKnockout = 0x08;
    static constexpr uint8_t kPaints = 0x10;
    static constexpr uint8_t kPaintFlag = 0x20;
    static constexpr uint8_t kSelectionStale = 0x40;
    static constexpr uint8_t kSelectionAccessible = 0x80;
    static constexpr uint8_t kInitialFlags = 0xF2;

    // Layout states.
    static constexpr uint8_t kLayoutNew = 0;
    static constexpr uint8_t kLayoutRunning = 1;
    static constexpr uint8_t kLayoutDone = 2;
    static constexpr uint8_t kLayoutFinished = 3;

    explicit Container(std::shared_ptr<const RenderPropertyList> propertyList);
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // Slots 0-1: each concrete kind supplies its destructor; the base part below runs last.
    virtual ~Container() = 0;
    virtual int getContentType() const;
    virtual Container* getRootContainer() const;
    virtual Container* getPageRoot() const;
    virtual DocumentRender* getDocumentRender() const;
    virtual std::shared_ptr<ViewportContext> getViewportContext() const;
    // Appends the child; the child's parent is not touched. The container owns the child.
    virtual void addChild(Container* child);
    virtual bool alignChild(Container* child, float availableWidth, float availableHeight,
                            qzsdk::SymbolID axis, float* dx, float* dy);
    virtual const ChildList& getChildren() const;
    // The first child; null without children.
    Container* getFirstChild() const;
    virtual void removeAllChildren(bool deleteThem);
    virtual Container* findContainerForPosition(const qzsdk::Position& position);
    // The child that holds a book position; null for none (the base has none).
    virtual Container* findChildAtPosition(const qzsdk::Position& position);
    virtual void applyProperties(Container* parent,
                                 const std::shared_ptr<RenderPropertyList>& style);
    virtual void applyViewTransform(__AbstractCanvas& canvas, const RenderOptions& options);
    virtual bool handleEvent(const Event& event);
    virtual bool queryImageLoaders() const;
    virtual std::pair<qzsdk::Position, qzsdk::Position> getPositionRange() const;
    virtual bool findPathToPosition(const qzsdk::Position& position, std::vector<Container*>& path);
    virtual bool findPathToPositionConst(const qzsdk::Position& position,
                                         std::vector<const Container*>& path) const;
    virtual void setActive(bool active);
    virtual IntrinsicWidths computeIntrinsicWidths(Container* parent, const MeasureContext& measure,
                                                   int mode);
    virtual Rectangle getBoundingBox(const Container* target) const;
    virtual float getMinHeight(int orientation, const MeasureContext* measure) const;
    virtual float getMinWidth(int orientation, const MeasureContext* measure) const;
    virtual float getMaxHeight(int orientation, const MeasureContext* measure) const;
    virtual float getMaxWidth(int orientation, const MeasureContext* measure) const;
    virtual bool addKnockoutRegion(ShapeEdgeList& edges);
    virtual std::pair<float, float> getRelativeOffset() const;
    virtual std::pair<float, float> getIntrinsicSize() const;
    virtual void finishLayout(LayoutResult& result, const std::shared_ptr<LayoutContext>& context,
                              const BoxLayoutOutcome* outcome);
    virtual int acceptLayoutResult(const LayoutResult& result);
    virtual LayoutResult layoutContent(const std::shared_ptr<LayoutContext>& context);
    // Lays the content out from the flow over the container's structure: the kinds that pour
    // a flow into themselves take it here; the others ignore it and run layoutContent.
    virtual LayoutResult doLayout(const std::shared_ptr<LayoutContext>& context,
                                  const std::shared_ptr<ContentFlowIterator>& flow);
    virtual void setSize(float width, float height);
    virtual void updateBackgrounds();
    virtual bool stepAnimations(double time);
    virtual float getInheritedScale() const;
    virtual double getTotalScale() const;
    virtual GenericMatrix33<double> getLocalTransform(bool withPanZoom) const;
    virtual GenericMatrix33<double> getTransformToParent(bool withPanZoom, bool flag) const;
    virtual bool isStorylineContent() const;
    virtual qzsdk::Position getStartPosition() const;
    virtual qzsdk::Position getEndPosition() const;
    virtual EventResult hitTestComponent(const LocationEvent& event, const Point& point);
    virtual bool isVirtualPanelEnabled(int key) const;
    virtual bool isSelectionEnabled() const;
    virtual bool allowsSelection() const;
    virtual bool acceptsCoordinatePositions() const;
    virtual std::shared_ptr<qzsdk::IStructure> createInteractiveElement();
    virtual std::shared_ptr<qzsdk::IStructure> getStructure() const;
    // The largest ordinal a container registers.
    static constexpr int kMaxOrdinal = 65534;
    virtual void registerOrdinal(std::vector<OrdinalEntry>& table) const;
    virtual void shareScaleGroup(const std::shared_ptr<std::vector<Container*>>& group);
    virtual bool isInScrollContainer() const;
    virtual bool usesColor() const;
    virtual void onLayoutComplete(int value);
    virtual bool hasPlainBorders() const;
    virtual void detachImageLoaders();
    virtual std::shared_ptr<PaginationLayoutPolicy> getPaginationLayoutPolicy() const;
    virtual bool getPositionForPoint(const Point& point, qzsdk::Position& position) const;
    virtual bool getPositionsForPoint(const Point& point, qzsdk::Position& position,
                                      qzsdk::Position& second) const;
    virtual bool getTextRangeAt(const qzsdk::Position& position, qzsdk::Position& first,
                                qzsdk::Position& last) const;
    virtual bool isPanZoomViewerEnabled() const;
    virtual void collectRectsInRange(const qzsdk::Position& first, const qzsdk::Position& last,
                                     std::vector<Rectangle>& rects) const;
    virtual bool isPanZoomBusy() const;
    virtual int64_t estimateMemoryUsage() const;
    virtual bool isCacheable() const;
    virtual bool canReleaseChildren() const;
    virtual void accept(ContainerVisitor& visitor) const;
    virtual float getInheritedFactor() const;
    virtual int getDirectionAt(const qzsdk::Position& position) const;
    virtual void prepareBackground();
    virtual bool onChildLayoutStarted(Container* child);
    virtual void performLayout(BoxLayoutOutcome& outcome, float width, float height, int mode);
    virtual void setAvailableSize(const AvailableSize& size, float stateHint);
    virtual void applyBoxSplit(const std::shared_ptr<LayoutContext>& context,
                               const ContentFlowIterator* flow = nullptr);
    virtual bool onLocationEvent(const LocationEvent& event, const Point& point);
    virtual bool onEvent(const Event& event);
    virtual bool queryImageLoader() const;
    virtual void updateImageLoaders(int a, int b, int c);
    virtual void notifyImageLoaders(int value);
    virtual bool areImagesInState(int state) const;
    virtual bool dispatchLocationEvent(const LocationEvent& event, const Point& point);

    // Draws the container and its subtree with the render visitor, by default in render mode 2
    // (no image request); the visitor's result code. Nested trees (text wrappers, shapes,
    // virtual panels, annotation lines) are drawn this way.
    int renderLayer(__AbstractCanvas& canvas, const RenderOptions& options,
                    int renderMode = 2) const;

    // Tree.
    // Hands the child to this container, which from then on is its one owner.
    Container* adoptChild(std::unique_ptr<Container> child);
    // Takes a child back out of the child list without deleting it; empty when it is no child.
    std::unique_ptr<Container> releaseChild(Container* child);
    void addDestroyListener(DestroyListener listener);
    // Removes (keeping the others' order) every child the predicate holds for; throws
    // std::bad_function_call for an empty predicate, removing nothing.
    void removeChildrenIf(const Predicate& predicate, bool deleteThem);
    Container* getParent() const { return parent_; }
    void setParent(Container* parent) { parent_ = parent; }
    class ChildIterator {
      public:
        ChildIterator(const ChildList* list, std::ptrdiff_t index, bool reverse)
            : list_(list), index_(index), reverse_(reverse) {}
        Container* operator*() const { return (*list_)[static_cast<size_t>(index_)]; }
        ChildIterator& operator++() {
            index_ += reverse_ ? -1 : 1;
            return *this;
        }
        bool operator==(const ChildIterator& o) const {
            return index_ == o.index_ && list_ == o.list_;
        }

      private:
        const ChildList* list_;
        std::ptrdiff_t index_;
        bool reverse_;
    };
    ChildIterator childrenBegin(bool reverse) const;
    ChildIterator childrenEnd(bool reverse) const;
    Container* findFirstWithComponent();
    Container* findFirstOrdinalDescendant() const;
    bool isBlank() const;

    // Properties and structure.
    const std::shared_ptr<const RenderPropertyList>& getPropertyList() const {
        return propertyList_;
    }
    const OrientedPropertyList& getOrientedProperties() const { return orientedProperties_; }
    void setPropertyList(std::shared_ptr<const RenderPropertyList> list);
    void setParentAndStyle(Container* parent, const std::shared_ptr<RenderPropertyList>& style);
    void setStructure(const std::shared_ptr<qzsdk::IStructure>& structure);
    OrientedPropertyList getOrientedPropertyList(int turns) const;
    const qzsdk::IDigitalBook* getDigitalBook() const;
    // A property-list value of the list becomes a render property list over it; a symbol names
    // a style of the page's document (none while the page has no document); anything else
    // gives an empty result.
    std::shared_ptr<RenderPropertyList> resolveStyleProperty(const qzsdk::__PropertyList& list,
                                                             qzsdk::PropertyName name) const;
    void setSelectionEnabledRecursively(bool enabled);
    uint32_t getFillColor(bool inherit) const;
    uint32_t getOutlineColor() const;
    bool hasOpaqueFill() const;
    qzsdk::ElementID getElementId() const { return elementId_; }
    static void setElementId(Container* container, qzsdk::ElementID id);
    // The data block of the structure, taken by setStructure; empty when it carries none.
    const std::shared_ptr<const StructureDataBlock>& getStructureData() const {
        return structureData_;
    }
    void setStructureData(std::shared_ptr<const StructureDataBlock> data) {
        structureData_ = std::move(data);
    }

    // Box model.
    BoxEdges& getMutableMargin();
    BoxEdges& getMutablePadding();
    BoxEdges& getMutableBorder();
    const BoxModel& getBoxModel() const { return boxModel_; }
    BoxModel& mutableBoxModel() { return boxModel_; }
    float getMarginLeft() const;
    float getMarginRight() const;
    float getMarginTop() const;
    float getMarginBottom() const;
    float getPaddingLeft() const;
    float getPaddingRight() const;
    float getPaddingTop() const;
    float getPaddingBottom() const;
    float getBorderLeft() const;
    float getBorderRight() const;
    float getBorderTop() const;
    float getBorderBottom() const;
    // margin_left, margin_right, padding_left or padding_right; 0 for any other name.
    float getBoxLengthByProperty(qzsdk::PropertyName name) const;
    float getLengthContext() const;
    const BoxEdges& getPositionOffsets() const { return positionOffsets_; }
    BoxEdges& mutablePositionOffsets() { return positionOffsets_; }
    void setPositionOffset(float x, float y);
    void offsetPosition(float dx, float dy);
    qzsdk::PropertyValue getWidthValue() const { return widthValue_; }
    // A copy; a list or property-list value is copied deeply.
    qzsdk::PropertyValue getHeightValue() const;
    void setWidthValue(const qzsdk::PropertyValue& v) { widthValue_ = v; }
    void setHeightValue(const qzsdk::PropertyValue& v) { heightValue_ = v; }

    // Transform.
    const TransformRecord& getTransform() const { return *transform_; }
    TransformRecord& getMutableTransform();
    bool hasOwnTransform() const { return transform_ != sharedIdentity(); }
    void setLinearTransform(float a, float b, float c, float d);
    std::pair<float, float> getRelativeShift() const { return relativeShift_; }
    void addRelativeShift(float dx, float dy) {
        relativeShift_.first += dx;
        relativeShift_.second += dy;
    }

    // Sizes.
    float getWidth() const { return width_; }
    float getHeight() const { return height_; }
    float getAvailableWidth() const { return availableWidth_; }
    float getAvailableHeight() const { return availableHeight_; }
    void setAvailableDimensions(float w, float h) {
        availableWidth_ = w;
        availableHeight_ = h;
    }

    // Flags and state.
    uint8_t getStateFlags() const { return stateFlags_; }
    void setStateFlag(uint8_t bits, bool on) {
        stateFlags_ = on ? (stateFlags_ | bits) : (stateFlags_ & ~bits);
    }
    bool isVisible() const { return (stateFlags_ & kVisible) != 0; }
    bool isPaintFlagSet() const { return (stateFlags_ & kPaintFlag) != 0; }
    void setPaintFlag(bool on) { setStateFlag(kPaintFlag, on); }
    bool isKnockout() const { return (stateFlags_ & kKnockout) != 0; }
    static void setKnockoutFlag(Container* container, bool on);
    uint8_t getLayoutState() const { return layoutState_; }
    void setLayoutState(uint8_t state) { layoutState_ = state; }
    void setSideSplit(int side);
    bool isSideSplit(int side) const;
    bool isBlockStartSideSplit() const;
    uint32_t getSplitSides() const { return splitSides_; }
    int getOrientation() const { return orientation_; }
    int getBaseOrientation() const { return baseOrientation_; }
    void setBaseOrientation(int turns) { baseOrientation_ = turns & 3; }
    int getWritingTurns() const { return writingTurns_; }
    void setRenderComponent(void* component) { renderComponent_ = component; }
    void* const* getRenderComponentRef() const { return &renderComponent_; }
    const std::shared_ptr<PanZoomViewport>& getPanZoomHandler() const { return panZoomHandler_; }
    void setPanZoomHandler(std::shared_ptr<PanZoomViewport> handler) {
        panZoomHandler_ = std::move(handler);
    }
    // Tells the loader the container's selection accessibility first; empty without one.
    std::shared_ptr<AbstractImageLoader> getImageLoader() const;
    void setImageLoader(std::shared_ptr<AbstractImageLoader> loader) {
        imageLoader_ = std::move(loader);
    }

    // Events, image loaders, pan and zoom.
    bool areImagesLoaded() const { return areImagesInState(2); }
    // Makes the pan-and-zoom handler when there is none, gives it the container's size and
    // turns clipping on.
    PanZoomViewport& ensureComponent();
    void clearBusyFlagRecursively();
    bool isAccessibleToSelection() const;
    bool isSelectableInTree() const;
    bool isVirtualPanelEnabled(const LocationEvent& event) const;
    // Releases the subtree into the container cache; containers the cache does not take are
    // deleted. A root keeps itself. The container may be gone afterwards.
    void releaseResources(ContainerCache& cache);

    // Positions and their rectangles.
    Point getPointForPosition(const qzsdk::Position& position) const;
    int collectRectsForPositions(const qzsdk::Position& first, const qzsdk::Position& last,
                                 const qzsdk::__PositionSet& set, std::vector<Rectangle>& rects,
                                 std::vector<const Container*>* containers,
                                 const GenericMatrix33<double>& transform, int* firstIndex,
                                 int* lastIndex) const;
    void getContainerRects(const GenericMatrix33<double>& transform, uint32_t first, uint32_t last,
                           std::vector<Rectangle>& rects, std::vector<const Container*>* containers,
                           RectExtremes* tracking) const;
    void collectRectsForPositionSet(const qzsdk::__PositionSet& set,
                                    const GenericMatrix33<double>& transform,
                                    std::vector<Rectangle>& rects,
                                    std::vector<const Container*>* containers,
                                    RectExtremes* tracking) const;
    void collectRectsForPointRange(const qzsdk::Position& first, const qzsdk::Position& last,
                                   const GenericMatrix33<double>& transform,
                                   std::vector<Rectangle>& rects,
                                   std::vector<const Container*>* containers) const;
    static bool rectFromCorners(const Point& a, const Point& b,
                                const GenericMatrix33<double>& transform,
                                std::vector<Rectangle>& rects,
                                std::vector<const Container*>* containers);
    Point mapPositionThroughPath(const qzsdk::Position& position,
                                 std::vector<const Container*>& path, bool& changed) const;
    bool scrollToPosition(const qzsdk::Position& position);
    static const Container* findNearestChildVertically(const Container* context,
                                                       const Point& point);
    // A caret at the start of the nearest line, or after its end when the point is not
    // nearer the line's left edge (and the context is not blank); false without a line.
    static bool placeCaretNearPoint(const Container* context, const Point& point,
                                    std::vector<std::shared_ptr<CaretPositionInfo>>& carets);
    const BackgroundImageFill* getBackgroundFill() const { return backgroundFill_.get(); }
    void setBackgroundFill(std::unique_ptr<BackgroundImageFill> fill);
    const MeasureContext& getHorizontalMeasure() const { return horizontalMeasure_; }
    const MeasureContext& getVerticalMeasure() const { return verticalMeasure_; }

    // Layout protocol helpers.
    // The flow is the one the container is laid out from (it tells whether the container
    // continues from an earlier page); none for content laid out without a flow.
    BoxLayoutOutcome layout(float width, float height, const AvailableSize& available,
                            const std::shared_ptr<LayoutContext>& context, int mode,
                            const Rectangle& placement, const ContentFlowIterator* flow = nullptr);
    // The size record given to a child's layout: the content rectangle's size, the inherited
    // factor and the two flags of the page's section settings (false without them).
    AvailableSize getContentRectSize() const;
    static AvailableSize getContentRectSize(const Container* container, float width, float height);
    void computeBoxSize(bool& widthFits, bool& heightFits);
    float computeSizeFromProperty(qzsdk::SymbolID bounds, const MeasureContext& measure,
                                  bool horizontal);
    qzsdk::PropertyName applyMinMaxSize(qzsdk::SymbolID bounds, const MeasureContext& measure,
                                        bool horizontal);
    bool getAspectRatioInsets(float width, float height, float& horizontalInset,
                              float& verticalInset) const;
    bool fitsAvailableSize(const qzsdk::PropertyValue& value, bool horizontal);
    void applyFitTight(BoxLayoutOutcome& outcome,
                       const std::shared_ptr<LayoutContext>& context) const;
    void applyUserMargins(float& width, float& height) const;
    float contentWidthFromBounds(float width, qzsdk::SymbolID bounds) const;
    float contentHeightFromBounds(float height, qzsdk::SymbolID bounds) const;
    std::pair<float, float> getNonContentExtent() const;
    bool isFitTight() const;
    bool isFitTightHeight() const;
    std::pair<bool, bool> isRightOrBottomAnchored() const;
    void anchorToParentEnd(bool horizontal, bool vertical);
    int getFloatMode() const;
    void applyWritingMode();
    int getRelativeTurns() const;
    static bool hasPendingLoad(const std::shared_ptr<LayoutContext>& context);
    Rectangle getBackgroundRect() const;
    std::pair<float, float> getBackgroundOrigin() const;

    // Geometry.
    float getBorderBoxWidth() const;
    float getBorderBoxHeight() const;
    float getOuterWidth() const;
    float getOuterHeight() const;
    float getContentOffsetX() const;
    float getContentOffsetY() const;
    float getBorderBoxRight() const;
    float getBorderBoxBottom() const;
    float getHorizontalInsetAt(int mode) const;
    Rectangle getMarginRect(const Container* target = nullptr, bool convert = false) const;
    Rectangle getBorderRect(const Container* target = nullptr, bool convert = false) const;
    Rectangle getContentRect(const Container* target = nullptr, bool convert = false) const;
    Rectangle getFillRect(qzsdk::SymbolID bounds) const;
    Rectangle getLocalBoundsRect(qzsdk::SymbolID bounds) const;
    Rectangle getBoundsRect(qzsdk::SymbolID bounds, bool flag) const;
    Rectangle getPositionRect() const { return positionRect_; }
    Rectangle getSubtreeBounds() const;
    // The box selection highlights and hit tests start from, and the area that takes a point
    // (own coordinates).
    static Rectangle computeSelectionBoundingBox(const Container& container);
    static Rectangle computeHitTestBoundingBox(const Container& container);
    void invalidateSubtreeBounds() { subtreeBoundsValid_ = 0; }
    void updateBoundingBox();
    void updatePositionRect(const Rectangle& placement, float width, float height);
    void bakeOrientation();
    bool intersectsViewport(const Rectangle& rect) const;
    static GenericMatrix33<double> getTransformToAncestor(const Container* container,
                                                          const Container* ancestor,
                                                          bool withPanZoom);
    static GenericMatrix33<double> getTransformChainReversed(const Container* container,
                                                             const Container* ancestor,
                                                             bool withPanZoom);
    static GenericMatrix33<double> computeTransformChain(const Container* container, bool reversed,
                                                         const Container* ancestor,
                                                         bool withPanZoom);
    static Point transformPointToAncestor(const Container* container, const Container* ancestor,
                                          Point p);
    static Rectangle transformRectToAncestor(const Container* container, const Container* ancestor,
                                             Rectangle r);
    static Point transformPointFromAncestor(const Container* container, const Container* ancestor,
                                            Point p);
    static Rectangle transformRectFromAncestor(const Container* container,
                                               const Container* ancestor, Rectangle r);
    static Point getPageOrigin(const Container* container);

    // Structure helpers.
    static bool isStructureEmpty(const Container* container);

    // The record that containers without an own transform share.
    static const TransformRecord* sharedIdentity();

    // The object that owns a selection over the tree, weakly held; a tree whose owner has
    // gone draws no pictures. A tree that was never given one has none to lose.
    void setSelectionOwner(std::weak_ptr<void> owner) { selectionOwner_ = std::move(owner); }
    bool hasLostSelectionOwner() const {
        const std::weak_ptr<void> none;
        const bool given = selectionOwner_.owner_before(none) || none.owner_before(selectionOwner_);
        return given && selectionOwner_.expired();
    }

  protected:
    // Writes the box-model message while laid out; the change is made in every state.
    void checkBoxModelMutable() const;
    MeasureContext measureAgainst(float reference) const;
    void setSizeFields(float w, float h) {
        width_ = w;
        height_ = h;
    }

  private:
    void setOrientation(int turns);
    void setMeasures(const MeasureContext& horizontal, const MeasureContext& vertical) {
        horizontalMeasure_ = horizontal;
        verticalMeasure_ = vertical;
    }
    void restoreBlockEnd(LayoutResult& result, const BoxLayoutOutcome& outcome);
    void dropFromLayoutCache(LayoutResult& result, const std::shared_ptr<LayoutContext>& context,
                             const BoxLayoutOutcome* outcome);
    float pageBreakPadding() const;

    Container* parent_ = nullptr;
    ChildList children_;
    Rectangle positionRect_;
    Rectangle boundingBox_;
    std::shared_ptr<const RenderPropertyList> propertyList_;
    OrientedPropertyList orientedProperties_;
    std::shared_ptr<const StructureDataBlock> structureData_;
    qzsdk::PropertyValue widthValue_;
    qzsdk::PropertyValue heightValue_;
    BoxEdges positionOffsets_;
    BoxModel boxModel_;
    TransformRecord* transform_;
    std::pair<float, float> relativeShift_{0.0f, 0.0f};
    float availableWidth_ = 0.0f;
    float availableHeight_ = 0.0f;
    float width_ = 0.0f;
    float height_ = 0.0f;
    qzsdk::ElementID elementId_ = 0;
    uint32_t splitSides_ = 0;
    std::shared_ptr<qzsdk::IStructure> structure_;
    std::shared_ptr<PanZoomViewport> panZoomHandler_;
    std::shared_ptr<AbstractImageLoader> imageLoader_;
    std::unique_ptr<BackgroundImageFill> backgroundFill_;
    MeasureContext horizontalMeasure_;
    MeasureContext verticalMeasure_;
    void* renderComponent_ = nullptr;
    int orientation_ = 0;
    int baseOrientation_ = 0;
    int writingTurns_ = 0;
    mutable uint8_t stateFlags_ = kInitialFlags;  // the selection cache bits change on reads
    uint8_t layoutState_ = kLayoutNew;
    mutable Rectangle subtreeBounds_;
    mutable uint8_t subtreeBoundsValid_ = 0;
    std::mutex listenerMutex_;
    std::vector<DestroyListener> destroyListeners_;
    std::weak_ptr<void> selectionOwner_;
};

}  // namespace qz
