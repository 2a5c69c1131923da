// What a laid-out container does while its page is shown: event and location-event dispatch,
// its image loaders, pan and zoom, selection accessibility, colour use, release into the
// container cache, its memory estimate, the ordinal table and interactive elements.
#include <algorithm>
#include <cmath>

#include "model/GradientDefinition.h"
#include "model/ObjectFactory.h"
#include "model/Structure.h"
#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorUtils.h"
#include "qz/render/resources/AbstractImageLoader.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/ContainerCache.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/RenderOptions.h"
#include "qz/render/layout/StructureData.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Carries the work of a shown page through the container tree, and to the image loader and the pan
// and zoom handler a container may hold. Events try a container before its children, and the last
// child before the first, until one takes them. Hidden containers cut off their subtree for events
// and image queries. Selection access is cached in stateFlags_ and worked out again when marked
// stale. releaseResources takes a container out of the tree by caching or deleting it, so callers
// must not go on using the pointer.
constexpr qzsdk::PropertyName kVirtualPanel = qzsdk::qzSymbol("virtual_panel");
constexpr qzsdk::PropertyName kPanZoomViewer = qzsdk::qzSymbol("pan_zoom_viewer");
constexpr qzsdk::PropertyName kFillGradient = qzsdk::qzSymbol("fill_gradient");
constexpr qzsdk::PropertyName kBorderColors[] = {
    qzsdk::qzSymbol("border_color_top"), qzsdk::qzSymbol("border_color_left"),
    qzsdk::qzSymbol("border_color_bottom"), qzsdk::qzSymbol("border_color_right")};
// What the record of a container counts in the memory estimate.
constexpr int64_t kContainerRecordBytes = 412;

// Without a renderer the state is null, and the loader is called with that.
std::shared_ptr<RenderingState> renderingStateOf(const Container& c) {
    const DocumentRender* renderer = c.getDocumentRender();
    return renderer ? renderer->getRenderingState() : nullptr;
}

// Keeps a container without area from passing events to its own loader; its children are still
// tried.
bool hasPositiveBorderBox(const Container& c) {
    return c.getBorderBoxWidth() > 0.0f && c.getBorderBoxHeight() > 0.0f;
}

bool isEnabledSymbol(const PropertyValue& v) {
    return v.isSymbol() && v.asUnsignedInt() == csym::kEnabled;
}

bool channelsDiffer(const qzsdk::GradientStop& s) {
    return !(s.red == s.green && s.green == s.blue);
}

}  // namespace

// Event dispatch: the container first, then the children top-most (last) first.

bool Container::handleEvent(const Event& event) {
    // Hiding a container takes its whole subtree out of dispatch, even children that are visible
    // themselves.
    if (!isVisible()) return false;
    if (onEvent(event)) return true;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (*it && (*it)->handleEvent(event)) return true;
    }
    return false;
}

bool Container::onEvent(const Event& event) {
    if (!hasPositiveBorderBox(*this) || !imageLoader_) return false;
    return imageLoader_->handleEvent(renderingStateOf(*this), event);
}

// Here true means carry on and false means stop, the reverse of handleEvent. A hidden container
// therefore answers true, so that its siblings still get the event. The point goes down unchanged,
// without conversion for the child.
bool Container::dispatchLocationEvent(const LocationEvent& event, const Point& point) {
    if (!isVisible()) return true;
    if (!onLocationEvent(event, point)) return false;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (*it && !(*it)->dispatchLocationEvent(event, point)) return false;
    }
    return true;
}

bool Container::onLocationEvent(const LocationEvent& event, const Point& point) {
    if (!hasPositiveBorderBox(*this) || !imageLoader_) return true;
    return imageLoader_->handleLocationEvent(renderingStateOf(*this), event, point);
}

// Image loaders.

std::shared_ptr<AbstractImageLoader> Container::getImageLoader() const {
    // The cached access state may have been marked stale since the last call, so the loader's copy
    // is refreshed each time it is handed out.
    if (imageLoader_) imageLoader_->setSelectionAccessible(isAccessibleToSelection());
    return imageLoader_;
}

// A hidden subtree is not updated, whereas notifyImageLoaders and detachImageLoaders reach hidden
// containers too.
void Container::updateImageLoaders(int a, int b, int c) {
    if (!isVisible()) return;
    if (imageLoader_) imageLoader_->updateQuality(renderingStateOf(*this), a, b);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (*it) (*it)->updateImageLoaders(a, b, c);
    }
}

void Container::notifyImageLoaders(int value) {
    if (imageLoader_) imageLoader_->notify(value);
    for (Container* child : children_) {
        if (child) child->notifyImageLoaders(value);
    }
}

void Container::detachImageLoaders() {
    if (imageLoader_) imageLoader_->detach();
    for (Container* child : children_) {
        if (child) child->detachImageLoaders();
    }
}

// True while an image is still awaited; without a loader there is nothing to wait for.
bool Container::queryImageLoader() const {
    return imageLoader_ && !imageLoader_->isReady();
}

bool Container::queryImageLoaders() const {
    if (!isVisible()) return false;
    if (queryImageLoader()) return true;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (*it && (*it)->queryImageLoaders()) return true;
    }
    return false;
}

// A hidden container agrees with whatever state is asked for, so it can't hold up the answer.
// Where a container has a loader, its children are not asked.
bool Container::areImagesInState(int state) const {
    if (!isVisible()) return true;
    if (imageLoader_)
        return state == AbstractImageLoader::kLoaded || imageLoader_->getLoadState() == state;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (*it && !(*it)->areImagesInState(state)) return false;
    }
    return true;
}

// Pan and zoom.

PanZoomViewport& Container::ensureComponent() {
    if (!panZoomHandler_) panZoomHandler_ = makePanZoomViewport(this);
    // Sent on each call, because a handler created after setSize would otherwise not know the
    // size.
    panZoomHandler_->setViewportSize(width_, height_, false);
    orientedProperties_.setProperty(csym::kClip, PropertyValue::True, false);
    return *panZoomHandler_;
}

// With clipping on, offset and scale come from the options; otherwise they come from the handler's
// current view. The canvas is not saved here, so a caller that draws more afterwards has to save
// and restore it.
void Container::applyViewTransform(__AbstractCanvas& canvas, const RenderOptions& options) {
    if (!panZoomHandler_ || options.renderFlagB) return;
    Point offset;
    double scale = 1.0;
    if (options.isClipEnabled()) {
        offset = {options.region.source.left(), options.region.source.top()};
        scale = options.getScale();
    } else {
        const auto current = panZoomHandler_->getOffset();
        offset = {static_cast<float>(current.first), static_cast<float>(current.second)};
        scale = panZoomHandler_->getScale();
    }
    // The order matters: the move brings the region's corner to the origin, the clip is given in
    // unscaled source units, and the scale follows. With a source left of 100, the clip's left
    // edge falls where 0 was before the move.
    canvas.translate(-offset.x, -offset.y);
    if (options.isClipEnabled()) canvas.clipRect(options.region.source);
    // A scale of 1.00005 is within the tolerance and is treated as 1.
    if (std::fabs(scale - 1.0) >= 1e-4) {
        canvas.scale(static_cast<float>(scale), static_cast<float>(scale));
    }
}

// The result is true if the handler or a descendant reports that it is still running.
bool Container::stepAnimations(double time) {
    bool running = panZoomHandler_ && panZoomHandler_->step(time);
    for (Container* child : children_) {
        if (child && child->stepAnimations(time)) running = true;  // every child is stepped
    }
    return running;
}

bool Container::isPanZoomBusy() const {
    if (panZoomHandler_) {
        // Both questions are asked under one lock, so they are not split by a change made under
        // the same mutex. It is released before the children are visited.
        std::lock_guard<std::recursive_mutex> lock(panZoomHandler_->mutex());
        if (panZoomHandler_->isBusy() || panZoomHandler_->isTransitionRunning()) return true;
    }
    for (const Container* child : children_) {
        if (child && child->isPanZoomBusy()) return true;
    }
    return false;
}

void Container::clearBusyFlagRecursively() {
    if (panZoomHandler_) panZoomHandler_->setBusy(false);
    for (Container* child : children_) {
        if (child) child->clearBusyFlagRecursively();
    }
}

void Container::setActive(bool active) {
    // Only deactivation has an effect here: busy flags are cleared throughout the subtree before
    // the handler goes inactive. Activation is just passed down.
    if (!active && panZoomHandler_) {
        clearBusyFlagRecursively();
        panZoomHandler_->setInactive();
    }
    for (Container* child : children_) {
        if (child) child->setActive(active);
    }
}

EventResult Container::hitTestComponent(const LocationEvent& event, const Point& point) {
    EventResult result;
    if (panZoomHandler_) {
        const Vector3<double> mapped =
            panZoomHandler_->getTransform().transformPoint(point.x, point.y, 1.0);
        // An activation is not offered to the gesture test when some descendant has an ordinal, so
        // the result keeps its default.
        if (!(event.getKind() == Event::kActivate && findFirstOrdinalDescendant() != nullptr)) {
            // The viewport's transform is applied first and the content offset taken off
            // afterwards: a mapped x of 120 with an offset of 20 gives 100.
            const Point inContent{static_cast<float>(mapped.x) - getContentOffsetX(),
                                  static_cast<float>(mapped.y) - getContentOffsetY()};
            result = panZoomHandler_->hitTestGesture(event, inContent);
        }
    }
    // With the viewer enabled a tap counts as handled whatever the gesture test said, and even
    // without a handler.
    if (event.getKind() == Event::kTap && isPanZoomViewerEnabled()) result.handled = 1;
    return result;
}

// Two things are needed: a renderer that supports the viewer and the enabled symbol on this
// container.
bool Container::isPanZoomViewerEnabled() const {
    const DocumentRender* renderer = getDocumentRender();
    if (!renderer || !renderer->supportsViewer(DocumentRender::kPanZoomViewer)) return false;
    return isEnabledSymbol(orientedProperties_.getProperty(kPanZoomViewer));
}

// Selection and actions.

bool Container::isAccessibleToSelection() const {
    // The renderer is consulted only while the stale bit is set. Without a renderer the bit stays
    // set, so the old answer is returned for now and the question is asked again later.
    if ((stateFlags_ & kSelectionStale) != 0) {
        if (const DocumentRender* renderer = getDocumentRender()) {
            stateFlags_ &= static_cast<uint8_t>(~kSelectionStale);
            if (renderer->isSelectionEnabled()) {
                stateFlags_ |= kSelectionAccessible;
            } else {
                stateFlags_ &= static_cast<uint8_t>(~kSelectionAccessible);
            }
        }
    }
    return (stateFlags_ & kSelectionAccessible) != 0;
}

// The container's own property comes first; after that a single ancestor can veto through
// allowsSelection.
bool Container::isSelectableInTree() const {
    if (!isSelectionEnabled()) return false;
    for (const Container* a = parent_; a != nullptr; a = a->parent_) {
        if (!a->allowsSelection()) return false;
    }
    return true;
}

bool Container::isVirtualPanelEnabled(int kind) const {
    const qzsdk::PropertyName action = navigationActionForEvent(LocationEvent(kind), this);
    // Zero means the event has no navigation action. Otherwise it is enough that the property is
    // present; its value is not examined here.
    if (action != 0 && orientedProperties_.hasProperty(action, true)) return true;
    // Only activation can also be enabled through the panel property.
    if (kind != Event::kActivate) return false;
    return isEnabledSymbol(orientedProperties_.getProperty(kVirtualPanel));
}

bool Container::isVirtualPanelEnabled(const LocationEvent& event) const {
    return isVirtualPanelEnabled(event.getKind());
}

// Colour.

bool Container::usesColor() const {
    // The checks stop at the first colour found. Children are not asked, so the answer holds for
    // this container alone.
    if (!isVisible()) return false;
    const PropertyValue visibility = orientedProperties_.getProperty(csym::kVisibility);
    if (!visibility.isUnset() && !visibility.asBool()) return false;

    // With a fill opacity of 0 neither the gradient nor the fill colour counts, not even a red
    // one.
    if (boxModel_.getFillOpacity() > 0.0f) {
        const PropertyValue gradient = orientedProperties_.getProperty(kFillGradient);
        const qzsdk::IDigitalBook* book = getDigitalBook();
        std::shared_ptr<qzsdk::IBookContent> content;
        if (book && (gradient.isSymbol() || gradient.isNumber()) &&
            const_cast<qzsdk::IDigitalBook*>(book)->getBookContent(content) == 0 && content) {
            std::shared_ptr<qzsdk::__GradientDefinition> definition;
            if (content->getGradient(definition, gradient.asUnsignedInt()) == 0 && definition) {
                for (const qzsdk::GradientStop& stop : definition->stops) {
                    // Stops with zero opacity are ignored. Channels of 0.2, 0.2, 0.2 are gray;
                    // 0.2, 0.2, 0.3 are not.
                    if (stop.opacity > 0.0 && channelsDiffer(stop)) return true;
                }
            }
        }
        // The colour must be the container's own, since getFillColor is asked without inheritance.
        // It comes back themed, so the theme can affect the answer.
        if (orientedProperties_.getProperty(csym::kFillColor).isNumber() &&
            !isGrayColor(getFillColor(false))) {
            return true;
        }
    }
    bool bordered = false;
    for (int side = 0; side < 4; ++side) {
        // One side with a border style is enough to bring all four border colours into the test.
        if (boxModel_.getBorderStyle(side) != csym::kNone) bordered = true;
    }
    if (bordered) {
        for (qzsdk::PropertyName name : kBorderColors) {
            if (!orientedProperties_.getProperty(name).isNumber()) continue;
            const uint32_t colour = ContainerUtils::getThemedPropertyColor(
                propertyList_.get(), orientedProperties_, name);
            if (!isGrayColor(colour)) return true;
        }
    }
    if (orientedProperties_.hasProperty(csym::kOutlineStyle, true) &&
        orientedProperties_.getProperty(csym::kOutlineColor).isNumber() &&
        !isGrayColor(getOutlineColor())) {
        return true;
    }
    // An image counts only if its loader does not report it as gray.
    return imageLoader_ && !imageLoader_->isGray();
}

// Life cycle and bookkeeping.

void Container::releaseResources(ContainerCache& cache) {
    if (canReleaseChildren()) {
        // A copy is walked, so a change to children_ while a child releases itself can't break the
        // loop.
        const ChildList children = children_;
        for (Container* child : children) {
            if (child) child->releaseResources(cache);
        }
        // The children have dealt with themselves by now, through the cache or by deletion, so
        // their pointers are dropped without a second delete.
        removeAllChildren(false);
    }
    if (parent_ == nullptr) return;  // a root is never released
    if (!isCacheable()) {
        // No member may be touched after this, which is why the return follows at once. Children
        // that could not be released go with the destructor.
        delete this;
        return;
    }
    const qzsdk::Position start = getStartPosition();
    if (cache.put(this, start)) {
        // The cache has accepted the container, which may now outlive its former parent, so the
        // link is cut.
        parent_ = nullptr;
        return;
    }
    // When the cache refuses the container, its key is dropped and then put with null, and only
    // then does the container delete itself.
    cache.dropElement(start);
    cache.put(nullptr, start);
    delete this;
}

// Each container adds a fixed 412 bytes, so one with two childless children starts from 1236
// before lists and structures are added. A property list shared by two containers is counted for
// both.
int64_t Container::estimateMemoryUsage() const {
    int64_t total = kContainerRecordBytes;
    if (propertyList_) total += propertyList_->estimateMemoryUse();
    total += static_cast<int64_t>(dataBlockSize(structureData_));
    if (structure_) {
        total += estimatePropertyListMemory(structure_->getRawPropertyList());
    }
    for (const Container* child : children_) {
        if (child) total += child->estimateMemoryUsage();
    }
    return total;
}

void Container::registerOrdinal(std::vector<OrdinalEntry>& table) const {
    const PropertyValue ordinal = orientedProperties_.getProperty(csym::kOrdinal);
    // Ordinals come from the book: one past the cap is ignored rather than allocated, and a
    // lower ordinal never drops the entries of higher ones.
    if (ordinal.isInteger() && ordinal.asInt() > 0 && ordinal.asInt() <= kMaxOrdinal) {
        // Ordinals start at 1 and slots at 0: ordinal 5 in a table of two grows it to five and
        // fills slot 4, leaving slots 2 and 3 with default entries.
        const auto size = static_cast<size_t>(ordinal.asInt());
        if (table.size() < size) table.resize(size);
        // On a duplicate ordinal the container visited later replaces the entry, and a parent is
        // visited before its children.
        table[size - 1] = {propertyList_ ? propertyList_->getProperties() : nullptr, nullptr};
    }
    for (const Container* child : children_) {
        if (child) child->registerOrdinal(table);
    }
}

// Builds a new structure tree that mirrors the container tree. A missing structure, book or
// factory gives null.
std::shared_ptr<qzsdk::IStructure> Container::createInteractiveElement() {
    if (!structure_) return nullptr;
    const qzsdk::IDigitalBook* book = getDigitalBook();
    if (!book) return nullptr;
    std::shared_ptr<qzsdk::ObjectFactory> factory;
    if (const_cast<qzsdk::IDigitalBook*>(book)->getObjectFactory(factory) != 0 || !factory) {
        return nullptr;
    }
    std::shared_ptr<qzsdk::IStructure> element = factory->createStructure();
    if (!element) return nullptr;
    if (structureData_) setStructureDataBlock(element.get(), structureData_);
    // The new element gets a duplicate, not the list that the container's structure holds.
    if (const auto& list = structure_->getPropertyList()) {
        element->getPropertyList() = list->duplicate();
    }
    for (Container* child : children_) {
        if (!child) continue;
        // A child that gives null is left out together with its descendants, since they are
        // reached only through it.
        if (auto childElement = child->createInteractiveElement())
            element->appendChild(childElement);
    }
    return element;
}

}  // namespace qz
