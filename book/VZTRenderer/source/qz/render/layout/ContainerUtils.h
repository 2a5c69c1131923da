// Working on the container tree without knowing the kinds: predicate searches up and down,
// named searches, collection for a page, ordering, coordinate conversion between containers
// and the page, writing-mode rotations and the property questions layout asks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qzsdk/PropertyValue.h"

namespace qzlayout {
class IContent;
}

namespace qz {

class Container;
class ContentFlowIterator;
class LayoutContext;
class LayoutNodeBuilder;
class OrientedPropertyList;
class RenderPropertyList;

// The content-type codes of containers.
enum ContentType : int {
    kContentPlain = 0,
    kContentScroll = 1,
    kContentImage = 2,
    kContentIcon = 3,
    kContentZRV = 4,
    kContentPlugin = 5,
    kContentList = 6,
    kContentListItem = 7,
    kContentListDecorator = 8,
    kContentTable = 9,
    kContentTableContent = 10,
    kContentTableCell = 11,
    kContentTableRow = 12,
    kContentTableAffordanceTop = 13,
    kContentTableAffordanceBottom = 14,
    kContentButton = 15,
    kContentTableViewerButton = 16,
    kContentTableAffordancePageButton = 17,
    kContentText = 18,
    kContentTextLine = 19,
    kContentView = 20,
    kContentDropcap = 21,
    kContentNoNode = 22,
};

struct ContainerCollectOptions {
    std::set<int> types;
    bool forward = true;
    bool storylineOnly = true;
    bool skipBlank = true;
    bool firstOnly = true;

    ContainerCollectOptions& setForward(bool v) { return forward = v, *this; }
    ContainerCollectOptions& setStorylineOnly(bool v) { return storylineOnly = v, *this; }
    ContainerCollectOptions& setSkipBlank(bool v) { return skipBlank = v, *this; }
    ContainerCollectOptions& setFirstOnly(bool v) { return firstOnly = v, *this; }
};

namespace BorderStyles {
// False for dashed and dotted, true for every other style.
bool isContinuous(qzsdk::SymbolID style);
}  // namespace BorderStyles

// True when a property-value kind is a float or an integer with a unit.
bool isNumericKind(uint32_t kind);

namespace ContainerUtils {

using Predicate = std::function<bool(const Container*)>;

// The answer of the last visit.
struct Acceptable {
    uint8_t accepted = 0;
};

class ContainerTraversalVisitor : public ContainerVisitor, public Acceptable {};

class ContainerTraversalVisitorRedirectToSuper : public ContainerVisitorRedirectToSuper,
                                                 public Acceptable {};

class ContainerUtilsVisitor : public ContainerTraversalVisitorRedirectToSuper {
  public:
    explicit ContainerUtilsVisitor(Predicate predicate) : predicate_(std::move(predicate)) {}
    using ContainerVisitorRedirectToSuper::visit;
    void visit(const Container& container) override;

  private:
    Predicate predicate_;
};

Container* getAncestor(const Container* container, const Predicate& predicate);
std::vector<Container*> getAncestors(const Container* container, const Predicate& predicate);
Container* getDescendant(const Container* container, const Predicate& predicate, bool preOrder);
std::vector<Container*> getDescendants(const Container* container, const Predicate& predicate);
Container* getAncestorByType(const Container* container, int type);
std::vector<Container*> getDescendantsByType(const Container* container, int type);
Container* getDescendantById(const Container* container, uint32_t elementId);
Container* getAncestorByLayoutType(const Container* container, qzsdk::SymbolID layoutType);
Container* getAncestorByLayoutTypeOrTopLevel(const Container* container,
                                             qzsdk::SymbolID layoutType);
bool isInsideFixedLayout(const Container* container);
bool isFixedLayout(const Container* container);
// The first descendant (depth first, children in order; not the container itself) whose
// layout is overflow or scale_fit; null when none or for null.
Container* findScaleFitOrOverflowDescendant(const Container* container);
// The first container of the subtree that holds a pan-and-zoom handler, else the container.
Container* findFirstWithComponentOrSelf(Container* container);
Container* getFirstContentInPage(Container* container, bool lookUp);
// Carries the zoom and pan of the old page root's first zoomable container over to the new
// root's after a relayout (another page size or orientation keeps the same part in view).
void updatePanZoom(Container* newRoot, Container* oldRoot);

// Questions page states, panel search and hit tests ask of a possibly null container (null
// gives false or null).
bool isScaleFitLayout(const Container* container);
bool isVirtualPanelEnabled(const Container* container);
bool hasConnectedPanels(const Container* container);
// The first image (type 2) below the container, depth first, children in order.
Container* findFirstImage(const Container* container);
// The last scale_fit container in document order: the first found depth first with the
// children taken from the last.
Container* findLastScaleFitContainer(const Container* container);
bool isImageContainer(const Container* container);
// An image whose format is pdf.
bool isPdfImage(const Container* container);
bool hasColor(const Container* container);
// The nearest scroll container at or above the container.
Container* findScrollAncestor(const Container* container);
// The first container of the current column region of a text content or list item; text
// layout supplies it (none until then).
extern std::function<Container*(const Container*)> firstContainerOfColumnRegion;

void collectContainers(std::vector<Container*>& list, Container* container,
                       const ContainerCollectOptions& options);
Container* findFirstContainer(Container* container, const ContainerCollectOptions& options);
std::vector<Container*> getChildrenSortedByLeft(const Container* container);
bool compareByTop(const Container* a, const Container* b);

GenericMatrix33<double> getConversionMatrix(const Container* container, const Container* ancestor,
                                            bool includeAncestorOffset, bool withPanZoom);
GenericMatrix33<double> getInverseConversionMatrix(const Container* container,
                                                   const Container* ancestor,
                                                   bool includeAncestorOffset);
Rectangle convertRect(const Rectangle& rect, const Container* container, const Container* target,
                      bool includeTargetOffset, bool withPanZoom);
Rectangle convertRectFromAncestor(const Rectangle& rect, const Container* container,
                                  const Container* ancestor, bool includeAncestorOffset);
Point convertPointFromAncestor(const Point& point, const Container* container,
                               const Container* ancestor, bool includeAncestorOffset);
Point convertPointFromPage(const Point& point, const Container* container);
Rectangle transformRect(const Rectangle& rect, const GenericMatrix33<double>& m);
double getOwnScale(const Container* container);
GenericMatrix33<double> getWritingMatrix(int turns, float width, float height);

qzsdk::SymbolID getWritingMode(const Container* container);
bool isVerticalWritingMode(const Container* container);
bool takesPartInVerticalWriting(const Container* container);
bool isVerticalStandardContainer(const Container* container);

bool isRenderFlagged(const Container* container);
bool isPlainPathToPage(const Container* container);
bool hasOwnWritingMode(const Container* container, const Container* other);
bool isPlainHorizontalBlock(const Container* container, bool vetoed);
bool isPlainHorizontalBlockIn(const Container* container, const Container* other);
bool isPaginatedContent(const Container* container, const LayoutContext* context = nullptr);
// Whether paginated content continues from an earlier page: the flow it is laid out from
// starts inside its content, or (at its end) has content pending.
bool hasMoreFlowContent(const Container* container, const ContentFlowIterator* flow,
                        const LayoutContext* context = nullptr);
bool isZoomableTable(const Container* container);
bool hasVisibleDecoration(const Container* container);
bool hasDefiniteHeight(const Container* container);
float getFillSplitPadding(const Container* container, const LayoutContext* context = nullptr);
bool isStretchable(const Container* container, int axis);
bool isSingleFullImage(const Container* container);
// resolver(name, percentage kind) gives the pixel length of a non-percentage value.
float getHorizontalExtras(const std::function<qzsdk::PropertyValue(qzsdk::PropertyName)>& getter,
                          const std::function<float(qzsdk::PropertyName, uint32_t)>& resolver,
                          float contentWidth);
uint32_t getPropertyColor(const OrientedPropertyList& accessor, qzsdk::PropertyName name);
// getPropertyColor mapped through the list's colour theme against its context setting.
uint32_t getThemedPropertyColor(const RenderPropertyList* list,
                                const OrientedPropertyList& accessor, qzsdk::PropertyName name);
Rectangle getFrameRect(const Container* container, bool insideBorder);
// The layout-tree node of the container below the parent node (the caller owns it); null for
// a null container and for kinds that their parents' builders make.
std::unique_ptr<qzlayout::IContent> buildLayoutNode(const Container* container,
                                                    const qzlayout::IContent* parent);
// 0 left, 1 right, 2 middle, with the left and right tap fractions of the page's document
// renderer (0.25 each while it has no experience settings).
int getTapZone(const Container* page, const Point& point);

}  // namespace ContainerUtils

}  // namespace qz
