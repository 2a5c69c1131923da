// Searches, collection, conversion and property questions over the container tree.
#include "qz/render/layout/ContainerUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/Structure.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/LayoutContext.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/base/RenderLog.h"
#include "qz/render/layout/Container.h"
#include "qz/render/text/TextContainerKinds.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContentFlowIterator.h"
#include "qz/render/tree/LayoutNodeBuilder.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {

using qzsdk::PropertyValue;

// Every symbol other than dashed and dotted counts as continuous, so a style added later is
// treated as unbroken unless it is listed here.
bool BorderStyles::isContinuous(qzsdk::SymbolID style) {
    return style != csym::kDashed && style != csym::kDotted;
}

namespace ContainerUtils {

// Empty until some other code assigns it. firstContainerOfCurrentColumn tests it before the call,
// because calling an empty std::function throws.
std::function<Container*(const Container*)> firstContainerOfColumnRegion;

// Each visit overwrites the verdict of the one before, so the walkers below read accepted directly
// after every accept call.
void ContainerUtilsVisitor::visit(const Container& container) {
    accepted = predicate_(&container) ? 1 : 0;
}

namespace {

// The start itself is visited first. Callers that must not match it wrap their predicate with
// collecting; isInsideFixedLayout does not, so there the start counts.
bool walkUp(const Container* start, ContainerUtilsVisitor& visitor) {
    for (const Container* c = start; c != nullptr; c = c->getParent()) {
        c->accept(visitor);
        if (visitor.accepted) return true;
    }
    return false;
}

// Depth-first walk that ends as soon as a visit is accepted. With preOrder a container is seen
// before its subtree, otherwise after it, so the deepest match of the first matching branch comes
// first. Null children are skipped, but c itself must not be null.
bool walkDown(const Container* c, ContainerUtilsVisitor& visitor, bool preOrder) {
    if (preOrder) {
        c->accept(visitor);
        if (visitor.accepted) return true;
    }
    for (const Container* child : c->getChildren()) {
        if (child && walkDown(child, visitor, preOrder)) return true;
    }
    if (!preOrder) {
        c->accept(visitor);
        if (visitor.accepted) return true;
    }
    return false;
}

// The search wrapper: the start never matches; single searches stop at the first match.
Predicate collecting(const Container* start, const Predicate& predicate,
                     std::vector<Container*>& out, bool single) {
    // The result list is captured by reference, so the predicate must not outlive it; the callers
    // declare the vector before the visitor for that reason. The return value is the stop signal:
    // a match in a multiple search is stored but still answers false, which keeps the walk going.
    return [start, predicate, &out, single](const Container* c) {
        if (c == start || !predicate(c)) return false;
        out.push_back(const_cast<Container*>(c));
        return single;
    };
}

// Numbers, lists and unset values all end in the fallback, so callers can compare symbols without
// checking the kind first.
qzsdk::SymbolID symbolOf(const PropertyValue& v, qzsdk::SymbolID fallback) {
    return v.isSymbol() ? v.asUnsignedInt() : fallback;
}

qzsdk::SymbolID layoutOf(const Container* c) {
    return symbolOf(c->getOrientedProperties().getProperty(csym::kLayout), csym::kNull);
}

// The whole kind value is compared, so a kind that only shares some bits with these two does not
// match.
bool isPercent(const PropertyValue& v) {
    const uint32_t kind = v.getKind();
    return kind == 0x102 || kind == 0x402;
}

}  // namespace

Container* getAncestor(const Container* container, const Predicate& predicate) {
    if (!container) return nullptr;
    std::vector<Container*> out;
    ContainerUtilsVisitor v(collecting(container, predicate, out, true));
    walkUp(container, v);
    return out.empty() ? nullptr : out.front();
}

// Results run from the nearest ancestor to the topmost one.
std::vector<Container*> getAncestors(const Container* container, const Predicate& predicate) {
    std::vector<Container*> out;
    if (!container) return out;
    ContainerUtilsVisitor v(collecting(container, predicate, out, false));
    walkUp(container, v);
    return out;
}

Container* getDescendant(const Container* container, const Predicate& predicate, bool preOrder) {
    if (!container) return nullptr;
    std::vector<Container*> out;
    ContainerUtilsVisitor v(collecting(container, predicate, out, true));
    walkDown(container, v, preOrder);
    return out.empty() ? nullptr : out.front();
}

// Results come in pre-order, and the walk also goes on below a match. With a matching A that holds
// a matching B, the result is A, then B.
std::vector<Container*> getDescendants(const Container* container, const Predicate& predicate) {
    std::vector<Container*> out;
    if (!container) return out;
    ContainerUtilsVisitor v(collecting(container, predicate, out, false));
    walkDown(container, v, true);
    return out;
}

Container* getAncestorByType(const Container* container, int type) {
    return getAncestor(container,
                       [type](const Container* c) { return c->getContentType() == type; });
}

std::vector<Container*> getDescendantsByType(const Container* container, int type) {
    return getDescendants(container,
                          [type](const Container* c) { return c->getContentType() == type; });
}

// The container itself is never returned, even when it carries the id. If several descendants
// share the id, the first in pre-order wins.
Container* getDescendantById(const Container* container, uint32_t elementId) {
    return getDescendant(
        container, [elementId](const Container* c) { return c->getElementId() == elementId; },
        true);
}

Container* getAncestorByLayoutType(const Container* container, qzsdk::SymbolID layoutType) {
    return getAncestor(container,
                       [layoutType](const Container* c) { return layoutOf(c) == layoutType; });
}

Container* getAncestorByLayoutTypeOrTopLevel(const Container* container,
                                             qzsdk::SymbolID layoutType) {
    if (!container) return nullptr;
    if (Container* found = getAncestorByLayoutType(container, layoutType)) return found;
    // The topmost container is the only one without a parent. If the start is already the topmost,
    // both searches reject it and the result is null, not the start.
    return getAncestor(container, [](const Container* c) { return c->getParent() == nullptr; });
}

// A child is tested before its own subtree, and that subtree before the next sibling. An overflow
// or scale-fit container therefore hides further ones nested inside it.
Container* findScaleFitOrOverflowDescendant(const Container* container) {
    if (!container) return nullptr;
    for (Container* child : container->getChildren()) {
        if (!child) continue;
        const qzsdk::SymbolID layout = layoutOf(child);
        if (layout == csym::kLayoutOverflow || layout == csym::kLayoutScaleFit) return child;
        if (Container* found = findScaleFitOrOverflowDescendant(child)) return found;
    }
    return nullptr;
}

bool isFixedLayout(const Container* container) {
    if (!container) return false;
    switch (layoutOf(container)) {
        case csym::kLayoutFixed:
        case csym::kLayoutOverflow:
        case csym::kLayoutScaleFit:
        case csym::kLayoutPageSpread:
        case csym::kLayoutFacingPage:
        case csym::kLayoutConnectedSpread:
            return true;
        default:
            return false;
    }
}

// The container's own layout counts too, so a fixed container is reported as inside a fixed
// layout.
bool isInsideFixedLayout(const Container* container) {
    if (!container) return false;
    ContainerUtilsVisitor v([](const Container* c) { return isFixedLayout(c); });
    return walkUp(container, v);
}

namespace {

// The first container of the column region being filled: what the text layout reports when
// it hooks in, else the first placed line of a text content.
Container* firstContainerOfCurrentColumn(const Container* c) {
    // A null answer from the hook is not final; the search then falls through to the placed lines.
    if (firstContainerOfColumnRegion) {
        if (Container* first = firstContainerOfColumnRegion(c)) return first;
    }
    if (const auto* text = dynamic_cast<const TextContent*>(c)) {
        // The index can hold empty slots, so the first non-null entry is taken rather than the
        // front one.
        for (Container* line : text->indexedChildren) {
            if (line) return line;
        }
    }
    return nullptr;
}

}  // namespace

Container* getFirstContentInPage(Container* c, bool lookUp) {
    if (!c) return nullptr;
    // The recursive call climbs again before it searches, so the outermost plain, list or text
    // ancestor is searched first and the nearer ones only when it yields nothing. The result can
    // therefore lie before c, or outside it altogether.
    if (lookUp) {
        Container* a = getAncestor(c, [](const Container* x) {
            const int t = x->getContentType();
            return t == kContentPlain || t == kContentList || t == kContentText;
        });
        if (a) {
            if (Container* r = getFirstContentInPage(a, true)) return r;
        }
    }
    const int type = c->getContentType();
    if (type == kContentTextLine || type == kContentImage) return c;
    // The decorator's subtree is cut off here, so that a line or image inside it is not taken for
    // the first content of the list item.
    if (type == kContentListDecorator) return nullptr;
    for (Container* child : c->getChildren()) {
        // Null children need no test here, since the call answers null for them.
        if (Container* r = getFirstContentInPage(child, false)) return r;
    }
    // Reached only when the child list gave nothing. Text and list items may still have lines in
    // the column region being filled. The container found there must not be c itself, or the call
    // would recurse without end.
    if (type == kContentText || type == kContentListItem) {
        if (Container* first = firstContainerOfCurrentColumn(c))
            return getFirstContentInPage(first, false);
    }
    return nullptr;
}

void collectContainers(std::vector<Container*>& list, Container* c,
                       const ContainerCollectOptions& options) {
    if (!c) return;
    // The storyline filter decides what is collected, not where the walk goes: the children of a
    // container outside the storyline are still visited.
    const bool storyOk = !options.storylineOnly || c->isStorylineContent();
    // Blankness is only consulted for childless containers, so a blank container of a requested
    // type is collected even with skipBlank.
    const bool nonBlank = !options.skipBlank || !c->isBlank();
    if (options.types.count(c->getContentType()) != 0 && storyOk) {
        list.push_back(c);
        if (options.firstOnly) return;
    }
    const auto& children = c->getChildren();
    if (children.empty()) {
        if (nonBlank && storyOk) list.push_back(c);
        return;
    }
    const size_t n = children.size();
    for (size_t i = 0; i < n; ++i) {
        // Going backward reverses the siblings only: with three children the order is 2, 1, 0,
        // while a parent is still handled before its children.
        Container* child = children[options.forward ? i : n - 1 - i];
        collectContainers(list, child, options);
        // This reads any entry as a find made by this search, so a firstOnly call must start with
        // an empty list. findFirstContainer passes a fresh one.
        if (options.firstOnly && !list.empty()) return;
    }
}

Container* findFirstContainer(Container* container, const ContainerCollectOptions& options) {
    // Works on a copy because the caller's options are const and may have firstOnly off.
    ContainerCollectOptions first = options;
    first.firstOnly = true;
    std::vector<Container*> list;
    collectContainers(list, container, first);
    return list.empty() ? nullptr : list.front();
}

std::vector<Container*> getChildrenSortedByLeft(const Container* container) {
    if (!container) return {};
    // Sorts a copy, so the child order of the tree stays as it is.
    std::vector<Container*> copy(container->getChildren().begin(), container->getChildren().end());
    std::sort(copy.begin(), copy.end(), [container](const Container* a, const Container* b) {
        // Both margin rectangles are taken relative to the same container, which makes their left
        // edges comparable. std::sort is not stable, so children with equal left edges may come
        // out in either order. The children must not be null.
        return a->getMarginRect(container, true).left() < b->getMarginRect(container, true).left();
    });
    return copy;
}

// The strict comparison gives the ordering that the standard sorts require; containers with equal
// tops are equivalent.
bool compareByTop(const Container* a, const Container* b) {
    return a->getSubtreeBounds().top() < b->getSubtreeBounds().top();
}

// Builds the matrix that takes coordinates of c to those of the ancestor, one parent step at a
// time. It is the identity when c is null or is the ancestor. An ancestor that is not on the
// parent chain is never met, so the walk then ends at the root as it does for null.
GenericMatrix33<double> getConversionMatrix(const Container* c, const Container* ancestor,
                                            bool includeAncestorOffset, bool withPanZoom) {
    GenericMatrix33<double> m;
    while (c != nullptr && c != ancestor) {
        GenericMatrix33<double> l = c->getLocalTransform(withPanZoom);
        const auto [dx, dy] = c->getRelativeOffset();
        // The relative offset is added to the translation already in the local transform; it does
        // not replace it.
        if (dx != 0.0f) l.setTranslateX(l.m20 + dx);
        if (dy != 0.0f) l.setTranslateY(l.m21 + dy);
        // The type has to match the edited translation, because transformRect returns its input
        // untouched for an identity type.
        l.classify();
        const Container* parent = c->getParent();
        // The root has no parent scale or content offset to apply, but its own transform still
        // belongs to the result.
        if (parent == nullptr) {
            GenericMatrix33<double>::multiply(m, l, m);
            break;
        }
        // The parent's scale acts on the child's transform and offset, while the parent's content
        // offset is added afterwards, unscaled. With a child offset of 10, a parent scale of 2 and
        // a content left of 5, the child's origin lands at 10 * 2 + 5 = 25. Swapping the two steps
        // would give 30.
        const double s = getOwnScale(parent);
        if (s != 1.0)
            GenericMatrix33<double>::multiply(l, GenericMatrix33<double>::fromLinear(s, 0, 0, s),
                                              l);
        // Without includeAncestorOffset the result is relative to the ancestor's content box, with
        // it to the ancestor's own space. The ancestor's own scale is applied in both cases, and
        // intermediate parents always add their offset.
        if (parent != ancestor || includeAncestorOffset) {
            const Rectangle content = parent->getContentRect();
            GenericMatrix33<double>::multiply(
                l, GenericMatrix33<double>::translation(content.left(), content.top()), l);
        }
        GenericMatrix33<double>::multiply(m, l, m);
        c = parent;
    }
    return m;
}

GenericMatrix33<double> getInverseConversionMatrix(const Container* container,
                                                   const Container* ancestor,
                                                   bool includeAncestorOffset) {
    // Pan and zoom are always part of this inverse, so it only undoes a conversion that was also
    // made with withPanZoom set.
    return getConversionMatrix(container, ancestor, includeAncestorOffset, true).inverted();
}

Rectangle transformRect(const Rectangle& rect, const GenericMatrix33<double>& m) {
    // The early return hands back the rectangle exactly as given, including a negative width or
    // height.
    if (m.type == kMatrixIdentity) return rect;
    const float left = rect.left(), top = rect.top();
    const auto p0 = m.transformPoint(left, top, 1.0);
    // Mapping two opposite corners is enough for scales, translations and quarter turns. Sizes
    // enter by magnitude.
    const auto p1 =
        m.transformPoint(left + std::fabs(rect.width), top + std::fabs(rect.height), 1.0);
    // A turn or flip can swap the corners, so they are put in order again. A 10 by 20 rectangle at
    // the origin under (x, y) -> (20 - y, x) gives the corners (20, 0) and (0, 10), and so the
    // rectangle from (0, 0) to (20, 10).
    return Rectangle::fromCorners(
        static_cast<float>(std::min(p0.x, p1.x)), static_cast<float>(std::min(p0.y, p1.y)),
        static_cast<float>(std::max(p0.x, p1.x)), static_cast<float>(std::max(p0.y, p1.y)));
}

Rectangle convertRect(const Rectangle& rect, const Container* container, const Container* target,
                      bool includeTargetOffset, bool withPanZoom) {
    return transformRect(rect,
                         getConversionMatrix(container, target, includeTargetOffset, withPanZoom));
}

Rectangle convertRectFromAncestor(const Rectangle& rect, const Container* container,
                                  const Container* ancestor, bool includeAncestorOffset) {
    return transformRect(rect,
                         getInverseConversionMatrix(container, ancestor, includeAncestorOffset));
}

Point convertPointFromAncestor(const Point& point, const Container* container,
                               const Container* ancestor, bool includeAncestorOffset) {
    const auto p = getInverseConversionMatrix(container, ancestor, includeAncestorOffset)
                       .transformPoint(point.x, point.y, 1.0);
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

Point convertPointFromPage(const Point& point, const Container* container) {
    // With a null ancestor the walk runs up to the root, and the offset flag makes no difference,
    // because a parent is never equal to null there.
    return convertPointFromAncestor(point, container, nullptr, true);
}

// Total scales include those of the ancestors, so dividing by the parent's leaves the container's
// own share: a total of 3.0 under a parent of 1.5 gives 2.0. The root's total is its own scale.
double getOwnScale(const Container* container) {
    if (!container) return 1.0;
    const double own = container->getTotalScale();
    if (!container->getParent()) return own;
    const double parent = container->getParent()->getTotalScale();
    // A collapsed parent scale has no inverse; the container then keeps its own scale.
    if (std::fabs(parent) < 1e-9) return own;
    return own / parent;
}

// Only the two low bits of turns count, so 5 acts as 1 and -1 as 3. The width and height are those
// of the box before turning; the translation brings the turned box back to an origin of (0, 0).
GenericMatrix33<double> getWritingMatrix(int turns, float w, float h) {
    switch (turns & 3) {
        case 1: {  // (x, y) -> (h - y, x)
            GenericMatrix33<double> m = GenericMatrix33<double>::fromLinear(0, -1, 1, 0);
            m.setTranslation(h, 0);
            m.classify();
            return m;
        }
        case 2: {  // (x, y) -> (w - x, h - y)
            GenericMatrix33<double> m = GenericMatrix33<double>::fromLinear(-1, 0, 0, -1);
            m.setTranslation(w, h);
            m.classify();
            return m;
        }
        // Undoes case 1 when called with the turned box's size, that is with w and h swapped: (h -
        // y, x) goes back to (x, y).
        case 3: {  // (x, y) -> (y, w - x)
            GenericMatrix33<double> m = GenericMatrix33<double>::fromLinear(0, 1, -1, 0);
            m.setTranslation(0, w);
            m.classify();
            return m;
        }
        default:
            return GenericMatrix33<double>();
    }
}

qzsdk::SymbolID getWritingMode(const Container* container) {
    // A container without a parent is horizontal whatever its own property says.
    if (!container || !container->getParent()) return csym::kHorizontalTb;
    return symbolOf(container->getOrientedProperties().getProperty(csym::kWritingMode),
                    csym::kHorizontalTb);
}

bool takesPartInVerticalWriting(const Container* container) {
    if (!container) return false;
    const int t = container->getContentType();
    // This tests a range of the content type values, so renumbering the types or adding one
    // between list and text line changes the answer.
    return t >= kContentList && t <= kContentTextLine && t != kContentButton;
}

bool isVerticalWritingMode(const Container* container) {
    if (!container) return false;
    const qzsdk::SymbolID mode = getWritingMode(container);
    // Containers that take no part, and horizontal ones, leave here quietly, so the error below is
    // logged only for a mode that is neither horizontal nor one of the two vertical ones.
    if (!takesPartInVerticalWriting(container) || mode == csym::kHorizontalTb) return false;
    if (mode == csym::kVerticalLr || mode == csym::kVerticalRl) return true;
    logError("Unsupported writing mode!");
    return false;
}

bool isVerticalStandardContainer(const Container* container) {
    // The cast comes first on purpose: it gives null for a null container, and layoutOf, which
    // needs a real one, is then not reached.
    return dynamic_cast<const StandardContainer*>(container) != nullptr &&
           layoutOf(container) == csym::kVertical;
}

bool isRenderFlagged(const Container* container) {
    if (!container) return false;
    const PropertyValue v = container->getOrientedProperties().getProperty(csym::kRender);
    // Only a numeric 1 sets the flag; a symbol or an unset value leaves it off.
    return v.isNumber() && v.asInt() == 1;
}

bool isPlainPathToPage(const Container* container) {
    if (!container) return false;
    for (const Container* c = container; c != nullptr; c = c->getParent()) {
        const int t = c->getContentType();
        // Checked before the page root test, so the page root itself must also be plain or text
        // and unflagged.
        if ((t != kContentPlain && t != kContentText) || isRenderFlagged(c)) return false;
        if (c == c->getPageRoot()) return true;
    }
    // A chain that ends without meeting its page root passes as well, provided every container on
    // it did.
    return true;
}

bool hasOwnWritingMode(const Container* container, const Container* other) {
    if (!container || !other || !isRenderFlagged(container)) return false;
    const PropertyValue own = container->getOrientedProperties().getProperty(csym::kWritingMode);
    // Without this, an unset mode would fall back to 0 below and could be taken for a mode that
    // differs from the other container's.
    if (own.isUnset()) return false;
    const qzsdk::SymbolID otherMode = symbolOf(
        other->getOrientedProperties().getProperty(csym::kWritingMode), csym::kHorizontalTb);
    return symbolOf(own, 0) != otherMode;
}

bool isPlainHorizontalBlock(const Container* container, bool vetoed) {
    if (!container || vetoed || !isRenderFlagged(container) ||
        container->getContentType() != kContentPlain) {
        return false;
    }
    const PropertyValue f = container->getOrientedProperties().getProperty(csym::kFloat);
    // A float can be given as a number or as a symbol: a number other than 0, or a symbol other
    // than none, rules the block out. An unset value passes.
    if (f.isNumber() ? f.asInt() != 0 : (f.isSymbol() && f.asUnsignedInt() != csym::kNone))
        return false;
    // The structure's raw list is asked separately, so a float set there rules the block out even
    // when the oriented properties report none.
    if (auto s = container->getStructure()) {
        const PropertyValue sf = s->getRawPropertyList()->getProperty(csym::kFloat);
        if (sf.isNumber() ? sf.asInt() != 0 : (sf.isSymbol() && sf.asUnsignedInt() != csym::kNone))
            return false;
    }
    return symbolOf(container->getOrientedProperties().getProperty(csym::kWritingMode),
                    csym::kHorizontalTb) == csym::kHorizontalTb;
}

bool isPlainHorizontalBlockIn(const Container* container, const Container* other) {
    const qzsdk::SymbolID otherMode =
        other ? symbolOf(other->getOrientedProperties().getProperty(csym::kWritingMode),
                         csym::kHorizontalTb)
              : csym::kHorizontalTb;
    // A horizontal surrounding container is passed as the veto, so the answer is true only for a
    // horizontal block inside one with another writing mode. A null surrounding container counts
    // as horizontal and therefore always gives false.
    return isPlainHorizontalBlock(container, otherMode == csym::kHorizontalTb);
}

bool isPaginatedContent(const Container* container, const LayoutContext* context) {
    if (!container) return false;
    const auto& list = container->getPropertyList();
    const bool localStoryName = list && list->getProperties() &&
                                list->getProperties()->hasProperty(csym::kStoryName, false);
    // Without a story name in its own properties, the container follows its storyline state. With
    // one, only the context decides, and a null context means no.
    if (!localStoryName) return container->isStorylineContent();
    return context != nullptr && context->splitsStoryContainers();
}

bool hasMoreFlowContent(const Container* container, const ContentFlowIterator* flow,
                        const LayoutContext* context) {
    if (!container || !flow || !isPaginatedContent(container, context)) return false;
    // The iterator's queries are not const, so they run on the caller's own iterator through the
    // cast, not on a copy.
    auto& cursor = const_cast<ContentFlowIterator&>(*flow);
    // Before the end, the question is whether the flow stands in the middle of some content; at
    // the end, only pending content can still count as more.
    if (!cursor.isAtEnd(true, false)) return cursor.startsMidContent(true);
    return cursor.hasPendingContent();
}

bool isZoomableTable(const Container* container) {
    if (!container || container->getContentType() != kContentTableContent) return false;
    const PropertyValue v = container->getOrientedProperties().getProperty(csym::kTableFeatures);
    std::vector<PropertyValue> const* items = nullptr;
    // A single symbol that is not in a list does not count as a table feature here.
    if (!v.asList(&items) || !items) return false;
    for (const PropertyValue& item : *items) {
        if (item.isSymbol() && (item.asUnsignedInt() == csym::kPanZoom ||
                                item.asUnsignedInt() == csym::kLayoutScaleFit)) {
            return true;
        }
    }
    return false;
}

bool hasVisibleDecoration(const Container* container) {
    if (!container || container->isBlank()) return false;
    // Childless containers and text lines count as visible in themselves, so their box is not
    // looked at. Any other container needs a border, a fill, a shadow or an outline of its own.
    if (container->getChildren().empty() || container->getContentType() == kContentTextLine)
        return true;
    const BoxModel& box = container->getBoxModel();
    if (box.hasBorders() || box.getFillOpacity() > 0.0f) return true;
    const auto& view = container->getOrientedProperties();
    return view.hasProperty(csym::kShadows, true) || view.hasProperty(csym::kOutlineStyle, true);
}

bool hasDefiniteHeight(const Container* container) {
    if (!container) return false;
    const auto& view = container->getOrientedProperties();
    return view.hasProperty(csym::kHeight, true) || view.hasProperty(csym::kResourceHeight, true) ||
           view.hasProperty(csym::kMaxAspect, true) || view.hasProperty(csym::kMinAspect, true);
}

float getFillSplitPadding(const Container* container, const LayoutContext* context) {
    // A container with a definite height gets no padding, nor does one without an opaque fill.
    if (!container || !container->hasOpaqueFill() || hasDefiniteHeight(container)) return 0.0f;
    if (!context || !context->padsFilledSplits()) return 0.0f;
    const auto& list = container->getPropertyList();
    if (!list) return 0.0f;
    const MeasureContext m(list, 0.0f);
    const float fontSize = m.getEmSize();
    const float halfLeading = (m.getLineHeight() - fontSize) * 0.5f;
    // The fill should reach a fifth of the font size past the text, and half of the leading
    // already covers part of that. At font size 20 and line height 22 this is 4 - 1 = 3; at line
    // height 30 it is 4 - 5 = -1, which becomes 0.
    const float p = fontSize * 0.2f - halfLeading;
    return p > 0.0f ? p : 0.0f;
}

bool isStretchable(const Container* container, int axis) {
    if (!container) return false;
    const auto& list = container->getPropertyList();
    if (list && list->getProperties() && list->getProperties()->hasProperty(csym::kFitWidth, false))
        return false;
    // An intrinsic size in either direction is enough to rule stretching out, whatever the axis.
    if (container->getIntrinsicSize() != std::pair<float, float>{0.0f, 0.0f}) return false;
    const auto& view = container->getOrientedProperties();
    auto unsetOrPercent = [&](qzsdk::PropertyName name) {
        const PropertyValue v = view.getProperty(name);
        return v.isUnset() || isPercent(v);
    };
    // Axis 0 asks about the width, 1 about the height and 2 about both, which is why 2 goes on to
    // the height test. Any other value passes once the checks above do.
    if (axis == 0 || axis == 2) {
        if (!unsetOrPercent(csym::kWidth)) return false;
        if (axis == 0) return true;
    }
    if (axis == 1 || axis == 2) return unsetOrPercent(csym::kHeight);
    return true;
}

bool isSingleFullImage(const Container* container) {
    if (!container || container->getChildren().size() != 1) return false;
    const Container* child = container->getChildren().front();
    if (!child || child->getContentType() != kContentImage) return false;
    const auto& view = child->getOrientedProperties();
    auto full = [&](qzsdk::PropertyName name) {
        const PropertyValue v = view.getProperty(name);
        // Only a percentage counts: a fixed length of 100, or an unset size, does not make the
        // picture full.
        return isPercent(v) && v.asFloat() == 100.0f;
    };
    return full(csym::kWidth) && full(csym::kHeight);
}

float getHorizontalExtras(const std::function<PropertyValue(qzsdk::PropertyName)>& getter,
                          const std::function<float(qzsdk::PropertyName, uint32_t)>& resolver,
                          float contentWidth) {
    float total = 0.0f;
    for (qzsdk::PropertyName name :
         {csym::kPaddingLeft, csym::kMarginLeft, csym::kPaddingRight, csym::kMarginRight}) {
        const PropertyValue v = getter(name);
        if (isPercent(v)) {
            const float e = v.asFloat();
            // The percentage refers to the width including the extra itself, so it is solved from
            // the content width: 10 percent on a content width of 90 gives 90 * 10 / 90 = 10,
            // which is 10 percent of 100. At 100 the divisor would be 0 and above it negative, so
            // such values add nothing.
            if (e > 0.0f && e < 100.0f) total += contentWidth * e / (100.0f - e);
        } else {
            // Everything that is not a percentage goes to the resolver, unset values included, so
            // it must have an answer for those too.
            total += resolver(name, v.getKind());
        }
    }
    return total;
}

uint32_t getPropertyColor(const OrientedPropertyList& accessor, qzsdk::PropertyName name) {
    const PropertyValue v = accessor.getProperty(name);
    // An unset colour property takes the text colour instead, so that a border without a colour
    // follows the text.
    const qzsdk::PropertyName used = v.isUnset() ? qzsdk::qzSymbol("text_color") : name;
    return accessor.getColor(used, PropertyValue::Zero);
}

uint32_t getThemedPropertyColor(const RenderPropertyList* list,
                                const OrientedPropertyList& accessor, qzsdk::PropertyName name) {
    const uint32_t color = getPropertyColor(accessor, name);
    if (list == nullptr) return color;
    std::shared_ptr<IColorTheme> theme = list->getColorTheme();
    // The contrast adjustment needs both a list and a theme; without either, the plain colour is
    // returned.
    return theme ? theme->ensureContrast(color, list->getContextSetting()) : color;
}

Rectangle getFrameRect(const Container* c, bool insideBorder) {
    // Invisible containers and those without the paints flag have no frame and give an empty
    // rectangle.
    if (!c || !c->isVisible() || (c->getStateFlags() & Container::kPaints) == 0) return {};
    const bool outline = c->getOrientedProperties().hasProperty(csym::kOutlineStyle, true);
    // The outline is only taken in when the caller asks for the outside; the margin box is then
    // the frame.
    if (!insideBorder && outline) return c->getMarginRect();
    if (c->getBoxModel().hasBorders() || outline) {
        // An outline alone leads here only for the inside frame, since the line above has already
        // answered the outside one.
        return c->getFillRect(insideBorder ? csym::kPaddingBounds : csym::kBorderBounds);
    }
    Rectangle r = c->getContentRect();
    // A negative origin is moved to 0, while the width and height stay as they are.
    r.x = std::max(r.x, 0.0f);
    r.y = std::max(r.y, 0.0f);
    return r;
}

std::unique_ptr<qzlayout::IContent> buildLayoutNode(const Container* container,
                                                    const qzlayout::IContent* parent) {
    if (!container) return nullptr;
    ContainerVisitorBuildLayoutNode visitor(parent);
    container->accept(visitor);
    // The result leaves the visitor with this call, and the caller owns it.
    return visitor.takeResult();
}

int getTapZone(const Container* page, const Point& point) {
    // Kept in this scope because the settings pointer below may refer to it until the fractions
    // are read.
    const ExperienceSettings defaults;
    const DocumentRender* renderer = page ? page->getDocumentRender() : nullptr;
    const ExperienceSettings* settings = renderer && renderer->getExperienceSettings()
                                             ? renderer->getExperienceSettings()
                                             : &defaults;
    const float leftFraction = settings->fractionA;
    const float rightFraction = settings->fractionB;
    const float w = page ? page->getMarginRect().width : 0.0f;
    // Returns 0 for the left zone, 1 for the right and 2 for the middle. With a width of 600 and
    // both fractions at 0.25, x = 150 is still left, x = 450 already right and x = 300 middle; the
    // small tolerance keeps the borders in the outer zones. The left test comes first and wins
    // where the zones overlap. Without a page the width is 0, so a clearly positive x gives 1.
    if (point.x - w * leftFraction < 0.0001f) return 0;
    if (w - w * rightFraction - point.x < 0.0001f) return 1;
    return 2;
}

}  // namespace ContainerUtils

}  // namespace qz
