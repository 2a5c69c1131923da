// The render container: construction and destruction, the base slots, the tree, properties,
// box-model access, the transform record and the flags.
#include "qz/render/layout/Container.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "model/Structure.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/resources/BackgroundImageFill.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/layout/PaginationLayoutPolicy.h"
#include "qz/render/layout/PanZoomViewport.h"
#include "qz/base/RenderLog.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/ContainerVisitor.h"
#include "qz/render/layout/StructureData.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Holds a tree of containers and answers questions about one node: its children, inherited
// services, style, box edges and transform. What a container can't answer itself climbs through
// parent_, while passes such as updateBackgrounds run down through children_. A container deletes
// the children still in its list when it dies. Property reads go through orientedProperties_, a
// view of propertyList_ that has to be rebuilt when the list or the orientation changes. The
// record below is shared by containers without a transform of their own; its address marks that
// case, so it must not be changed or deleted through them.
TransformRecord gIdentityRecord;

// A value with no alpha bits is taken as opaque: 0x00336699 becomes 0xFF336699. An alpha that is
// already non-zero is kept.
uint32_t colorOf(const PropertyValue& v) {
    uint32_t c = v.isFloat() ? static_cast<uint32_t>(v.asFloat()) : v.asUnsignedInt();
    if ((c >> 24) == 0) c |= 0xFF000000u;
    return c;
}

// Without a list or a theme the colour passes through unchanged.
uint32_t themed(const RenderPropertyList* list, uint32_t color) {
    if (list == nullptr) return color;
    std::shared_ptr<IColorTheme> theme = list->getColorTheme();
    return theme ? theme->ensureContrast(color, list->getContextSetting()) : color;
}

}  // namespace

// The address is what matters to callers: a transform pointer equal to it means the container has
// no record of its own.
const TransformRecord* Container::sharedIdentity() {
    return &gIdentityRecord;
}

// The oriented view is built from the member because the parameter has been moved from by then.
// Members are initialised in declaration order, so propertyList_ has to be declared before
// orientedProperties_.
Container::Container(std::shared_ptr<const RenderPropertyList> propertyList)
    : propertyList_(std::move(propertyList)),
      orientedProperties_(propertyList_, 0),
      transform_(&gIdentityRecord) {}

// Listeners are told first, while the children are still attached; after that the children are
// deleted and the transform is freed.
Container::~Container() {
    // Listeners run without the lock: one of them may add another listener elsewhere.
    std::vector<DestroyListener> listeners;
    {
        std::lock_guard<std::mutex> lock(listenerMutex_);
        // The swap takes the list out in one step. A listener added to this container while the
        // others run lands in the emptied list and is not called.
        listeners.swap(destroyListeners_);
    }
    for (const DestroyListener& listener : listeners) {
        if (listener) listener(this);
    }
    removeAllChildren(true);
    // Only a record made by getMutableTransform belongs to the container; the shared one has
    // static storage.
    if (transform_ != &gIdentityRecord) delete transform_;
    transform_ = &gIdentityRecord;
}

// Slot defaults.

int Container::getContentType() const {
    return 0;
}

Container* Container::getRootContainer() const {
    return parent_ ? parent_->getPageRoot() : nullptr;
}

// Climbs to the parent and ends in null at a container that has none, unless an override answers
// on the way.
Container* Container::getPageRoot() const {
    return parent_ ? parent_->getPageRoot() : nullptr;
}

DocumentRender* Container::getDocumentRender() const {
    return parent_ ? parent_->getDocumentRender() : nullptr;
}

// Without a parent a new default context is made on each call, so the caller gets an object rather
// than null, but two calls do not share one.
std::shared_ptr<ViewportContext> Container::getViewportContext() const {
    return parent_ ? parent_->getViewportContext() : std::make_shared<ViewportContext>();
}

// Does not set the child's parent_. setParentAndStyle does that, and the upward queries depend on
// it.
void Container::addChild(Container* child) {
    children_.push_back(child);
}

const Container::ChildList& Container::getChildren() const {
    return children_;
}

Container* Container::getFirstChild() const {
    const ChildList& children = getChildren();
    return children.empty() ? nullptr : children.front();
}

// The list is emptied before anything is deleted, so a destroy listener that looks at this
// container finds no half-deleted children. With deleteThem false the pointers are merely
// forgotten and must be owned elsewhere.
void Container::removeAllChildren(bool deleteThem) {
    ChildList children;
    children.swap(children_);
    if (!deleteThem) return;
    for (Container* child : children) delete child;
}

Container* Container::findContainerForPosition(const qzsdk::Position&) {
    return this;
}

Container* Container::findChildAtPosition(const qzsdk::Position&) {
    return nullptr;
}

std::pair<float, float> Container::getRelativeOffset() const {
    return {positionOffsets_.resolveLeft(measureAgainst(availableWidth_)),
            positionOffsets_.resolveTop(measureAgainst(availableHeight_))};
}

std::pair<float, float> Container::getIntrinsicSize() const {
    return {0.0f, 0.0f};
}

int Container::acceptLayoutResult(const LayoutResult&) {
    return 1;
}

// The base ignores the flow iterator and lays out from the context alone.
LayoutResult Container::doLayout(const std::shared_ptr<LayoutContext>& context,
                                 const std::shared_ptr<ContentFlowIterator>&) {
    return layoutContent(context);
}

LayoutResult Container::layoutContent(const std::shared_ptr<LayoutContext>&) {
    return LayoutResult();
}

// The pan and zoom handler is given its own viewport size, so it has to be told of each change
// here.
void Container::setSize(float width, float height) {
    width_ = width;
    height_ = height;
    if (panZoomHandler_) panZoomHandler_->setViewportSize(width, height, false);
}

void Container::updateBackgrounds() {
    prepareBackground();
    for (Container* child : children_) {
        if (child) child->updateBackgrounds();
    }
}

float Container::getInheritedScale() const {
    return parent_ ? parent_->getInheritedScale() : 1.0f;
}

double Container::getTotalScale() const {
    return parent_ ? parent_->getTotalScale() : 1.0;
}

bool Container::isStorylineContent() const {
    return orientedProperties_.getProperty(csym::kStoryline, PropertyValue::False).asBool();
}

// Start and end are the same position, offset 0 of the element, so the base spans no range.
qzsdk::Position Container::getStartPosition() const {
    return qzsdk::Position(elementId_, qzsdk::ElementOffset::scalar(0));
}

qzsdk::Position Container::getEndPosition() const {
    return qzsdk::Position(elementId_, qzsdk::ElementOffset::scalar(0));
}

bool Container::isSelectionEnabled() const {
    const PropertyValue v = orientedProperties_.getProperty(csym::kSelection);
    return v.isSymbol() && v.asUnsignedInt() == csym::kEnabled;
}

bool Container::allowsSelection() const {
    return true;
}

bool Container::acceptsCoordinatePositions() const {
    return false;
}

std::shared_ptr<qzsdk::IStructure> Container::getStructure() const {
    return structure_;
}

// The base does not add itself to the group; it only hands it down.
void Container::shareScaleGroup(const std::shared_ptr<std::vector<Container*>>& group) {
    for (Container* child : children_) {
        if (child) child->shareScaleGroup(group);
    }
}

bool Container::isInScrollContainer() const {
    return parent_ ? parent_->isInScrollContainer() : false;
}

void Container::onLayoutComplete(int value) {
    for (Container* child : children_) {
        if (child) child->onLayoutComplete(value);
    }
}

std::shared_ptr<PaginationLayoutPolicy> Container::getPaginationLayoutPolicy() const {
    return parent_ ? parent_->getPaginationLayoutPolicy()
                   : std::make_shared<PaginationLayoutPolicy>();
}

bool Container::getTextRangeAt(const qzsdk::Position&, qzsdk::Position&, qzsdk::Position&) const {
    return false;
}

bool Container::isCacheable() const {
    return true;
}

bool Container::canReleaseChildren() const {
    return true;
}

void Container::accept(ContainerVisitor& visitor) const {
    visitor.visit(*this);
}

float Container::getInheritedFactor() const {
    return parent_ ? parent_->getInheritedFactor() : 1.0f;
}

bool Container::onChildLayoutStarted(Container*) {
    return true;
}

// Tree.

Container* Container::adoptChild(std::unique_ptr<Container> child) {
    Container* raw = child.get();
    if (raw == nullptr) return nullptr;
    // Ownership passes to the child list here, and raw stays valid only as long as the child lives
    // there.
    addChild(child.release());
    return raw;
}

// Hands ownership back to the caller, taking the pointer out of the list first so that the
// destructor can't delete it again. Null, or a container that is not a direct child, gives null
// and changes nothing.
std::unique_ptr<Container> Container::releaseChild(Container* child) {
    auto found = std::find(children_.begin(), children_.end(), child);
    if (child == nullptr || found == children_.end()) return nullptr;
    children_.erase(found);
    return std::unique_ptr<Container>(child);
}

void Container::addDestroyListener(DestroyListener listener) {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    destroyListeners_.push_back(std::move(listener));
}

// An empty predicate throws before the list is touched. The kept children stay in order and are
// back in children_ before the others are deleted, so listeners run by a delete see the final
// list.
void Container::removeChildrenIf(const Predicate& predicate, bool deleteThem) {
    if (!predicate) throw std::bad_function_call();
    ChildList kept;
    ChildList removed;
    for (Container* child : children_) (predicate(child) ? removed : kept).push_back(child);
    children_.swap(kept);
    if (deleteThem) {
        for (Container* child : removed) delete child;
    }
}

// Positions are signed indexes: with three children a forward walk goes from 0 to 3 and a reverse
// walk from 2 to -1. With no children a reverse walk begins at -1, which is already its end. The
// iterator is given a pointer to the list, so the list must outlive it.
Container::ChildIterator Container::childrenBegin(bool reverse) const {
    const ChildList& list = getChildren();
    return ChildIterator(&list, reverse ? static_cast<std::ptrdiff_t>(list.size()) - 1 : 0,
                         reverse);
}

Container::ChildIterator Container::childrenEnd(bool reverse) const {
    const ChildList& list = getChildren();
    return ChildIterator(&list, reverse ? -1 : static_cast<std::ptrdiff_t>(list.size()), reverse);
}

// Searches depth first, this container before its children. One with a handler is passed over when
// the ContainerUtils search returns a descendant, and the walk then goes on below it.
Container* Container::findFirstWithComponent() {
    if (panZoomHandler_ && !ContainerUtils::findScaleFitOrOverflowDescendant(this)) return this;
    for (Container* child : children_) {
        if (!child) continue;
        if (Container* found = child->findFirstWithComponent()) return found;
    }
    return nullptr;
}

// Starts below this container, which is not tested itself. Each child is tested before its own
// descendants, and an ordinal that is set but converts to false does not count.
Container* Container::findFirstOrdinalDescendant() const {
    for (Container* child : children_) {
        if (!child) continue;
        const PropertyValue v = child->orientedProperties_.getProperty(csym::kOrdinal);
        if (!v.isUnset() && v.asBool()) return child;
        if (Container* found = child->findFirstOrdinalDescendant()) return found;
    }
    return nullptr;
}

// A property that is set settles the question either way, before the paint flag and the children
// are looked at. Without it, a container that does not paint and has no children is blank.
bool Container::isBlank() const {
    const PropertyValue blank = orientedProperties_.getProperty(csym::kBlank);
    if (!blank.isUnset()) return blank.asBool();
    if ((stateFlags_ & kPaints) != 0) return false;
    for (const Container* child : getChildren()) {
        if (child && !child->isBlank()) return false;
    }
    return true;
}

// Properties and structure.

void Container::setPropertyList(std::shared_ptr<const RenderPropertyList> list) {
    propertyList_ = std::move(list);
    orientedProperties_ = OrientedPropertyList(propertyList_, orientation_);
}

// Links upward only and does not add the container to the parent's children. The list inherits
// from style if one is given, else from the parent's list; with neither, its present link stays.
void Container::setParentAndStyle(Container* parent,
                                  const std::shared_ptr<RenderPropertyList>& style) {
    parent_ = parent;
    if (!propertyList_) {
        const qzsdk::IDigitalBook* book = parent ? parent->getDigitalBook() : nullptr;
        setPropertyList(std::make_shared<RenderPropertyList>(book));
    }
    // setParent works on the list itself, so another holder of the same list sees the new link
    // too.
    auto own = std::const_pointer_cast<RenderPropertyList>(propertyList_);
    if (style) {
        own->setParent(style);
    } else if (parent && parent->propertyList_) {
        own->setParent(std::const_pointer_cast<RenderPropertyList>(parent->propertyList_));
    }
}

// What came from the old structure is cleared first, so a null structure, or one without a usable
// id, leaves id 0 instead of the previous one.
void Container::setStructure(const std::shared_ptr<qzsdk::IStructure>& structure) {
    structure_ = structure;
    elementId_ = 0;
    structureData_.reset();
    if (!structure) return;
    const PropertyValue id = structure->getRawPropertyList()->getProperty(qzsdk::qzSymbol("id"));
    if (id.isNumber() || id.isSymbol()) elementId_ = id.asUnsignedInt();
    structureData_ = getStructureDataBlock(structure.get());
}

OrientedPropertyList Container::getOrientedPropertyList(int turns) const {
    return OrientedPropertyList(propertyList_, turns);
}

const qzsdk::IDigitalBook* Container::getDigitalBook() const {
    if (!propertyList_ || !propertyList_->getProperties()) return nullptr;
    return propertyList_->getProperties()->getBook();
}

// A nested property list is wrapped directly, and a symbol is looked up among the book's styles.
// Other kinds of value and failed lookups give null.
std::shared_ptr<RenderPropertyList> Container::resolveStyleProperty(
    const qzsdk::__PropertyList& list, qzsdk::PropertyName name) const {
    const PropertyValue v = list.getPropertyDefault(name, PropertyValue::Unset);
    RenderDocSection* section = propertyList_ ? propertyList_->getRenderContext() : nullptr;
    if (auto nested = v.asPropertyList()) return std::make_shared<RenderPropertyList>(section, nested);
    const bool symbolParameter = v.getKind() == PropertyValue::SymbolParameter;
    if (!v.isSymbol() && !symbolParameter) return nullptr;
    // The page root's book is used whenever there is a root, even if that book turns out null; the
    // container's own book serves only when there is no root.
    const Container* root = getPageRoot();
    const qzsdk::IDigitalBook* book = root ? root->getDigitalBook() : getDigitalBook();
    if (!book) return nullptr;
    std::shared_ptr<qzsdk::IBookContent> content;
    if (const_cast<qzsdk::IDigitalBook*>(book)->getBookContent(content) != 0 || !content)
        return nullptr;
    std::shared_ptr<qzsdk::IStyle> style;
    if (content->getStyle(style, v.asUnsignedInt()) != 0 || !style) return nullptr;
    auto styleList = style->getPropertyList();
    if (!styleList) return nullptr;
    return std::make_shared<RenderPropertyList>(section, std::move(styleList));
}

// Writes the setting on each container of the subtree, so it replaces what a descendant had set
// for itself.
void Container::setSelectionEnabledRecursively(bool enabled) {
    orientedProperties_.setProperty(
        csym::kSelection, PropertyValue::fromSymbol(enabled ? csym::kEnabled : csym::kDisabled),
        true);
    for (Container* child : children_) {
        if (child) child->setSelectionEnabledRecursively(enabled);
    }
}

// Only a number counts as a colour. With inherit, the nearest ancestor that has one supplies it,
// but contrast is still adjusted with this container's own list. A result of 0 stands for no
// colour; colorOf can't yield it, since it makes sure some alpha bits are set.
uint32_t Container::getFillColor(bool inherit) const {
    PropertyValue v = orientedProperties_.getProperty(csym::kFillColor);
    if (!v.isNumber() && inherit) {
        for (const Container* a = parent_; a != nullptr; a = a->parent_) {
            const PropertyValue av = a->orientedProperties_.getProperty(csym::kFillColor);
            if (av.isNumber()) {
                v = av;
                break;
            }
        }
    }
    if (!v.isNumber()) return 0;
    return themed(propertyList_.get(), colorOf(v));
}

uint32_t Container::getOutlineColor() const {
    const PropertyValue v = orientedProperties_.getProperty(csym::kOutlineColor);
    if (!v.isNumber()) return 0;
    return themed(propertyList_.get(), colorOf(v));
}

// Any opacity above zero is enough: 0.1 passes, while a missing opacity counts as zero and fails.
bool Container::hasOpaqueFill() const {
    if (!orientedProperties_.hasProperty(csym::kFillColor, true)) return false;
    const PropertyValue o =
        orientedProperties_.getProperty(csym::kFillOpacity, PropertyValue::Zero);
    return o.isNumber() && o.asFloat() > 0.0f;
}

// Lists are copied so that a caller changing the result does not change heightValue_.
PropertyValue Container::getHeightValue() const {
    std::vector<PropertyValue> items;
    if (heightValue_.getKind() == PropertyValue::kList && heightValue_.asListCopy(items)) {
        return PropertyValue::fromList(items);
    }
    if (auto list = heightValue_.asPropertyList())
        return PropertyValue::fromPropertyList(list->duplicate());
    return heightValue_;
}

void Container::setElementId(Container* container, qzsdk::ElementID id) {
    if (container) container->elementId_ = id;
}

// Box model.

void Container::checkBoxModelMutable() const {
    if (layoutState_ == kLayoutDone)
        logError("Box model is forbidden to be modified during layout");
}

BoxEdges& Container::getMutableMargin() {
    checkBoxModelMutable();
    return boxModel_.margin();
}

BoxEdges& Container::getMutablePadding() {
    checkBoxModelMutable();
    return boxModel_.padding();
}

BoxEdges& Container::getMutableBorder() {
    checkBoxModelMutable();
    return boxModel_.border();
}

MeasureContext Container::measureAgainst(float reference) const {
    return MeasureContext(propertyList_, reference);
}

// Gives the reference for top and bottom margins and padding. With 600 available across and 800
// down, a container with kSpacingFromWidth measures them against 600, otherwise against 800. Top
// and bottom borders do not use it and go by the height.
float Container::getLengthContext() const {
    return (stateFlags_ & kSpacingFromWidth) ? availableWidth_ : availableHeight_;
}

float Container::getMarginLeft() const {
    return boxModel_.margin().resolveLeft(measureAgainst(availableWidth_));
}
float Container::getMarginRight() const {
    return boxModel_.margin().resolveRight(measureAgainst(availableWidth_));
}
float Container::getMarginTop() const {
    return boxModel_.margin().resolveTop(measureAgainst(getLengthContext()));
}
float Container::getMarginBottom() const {
    return boxModel_.margin().resolveBottom(measureAgainst(getLengthContext()));
}
float Container::getPaddingLeft() const {
    return boxModel_.padding().resolveLeft(measureAgainst(availableWidth_));
}
float Container::getPaddingRight() const {
    return boxModel_.padding().resolveRight(measureAgainst(availableWidth_));
}
float Container::getPaddingTop() const {
    return boxModel_.padding().resolveTop(measureAgainst(getLengthContext()));
}
float Container::getPaddingBottom() const {
    return boxModel_.padding().resolveBottom(measureAgainst(getLengthContext()));
}
float Container::getBorderLeft() const {
    return boxModel_.border().resolveLeft(measureAgainst(availableWidth_));
}
float Container::getBorderRight() const {
    return boxModel_.border().resolveRight(measureAgainst(availableWidth_));
}
float Container::getBorderTop() const {
    return boxModel_.border().resolveTop(measureAgainst(availableHeight_));
}
float Container::getBorderBottom() const {
    return boxModel_.border().resolveBottom(measureAgainst(availableHeight_));
}

// Covers four horizontal lengths; other names, top and bottom included, give 0.
float Container::getBoxLengthByProperty(qzsdk::PropertyName name) const {
    if (name == csym::kMarginLeft) return getMarginLeft();
    if (name == csym::kMarginRight) return getMarginRight();
    if (name == csym::kPaddingLeft) return getPaddingLeft();
    if (name == csym::kPaddingRight) return getPaddingRight();
    return 0.0f;
}

void Container::setPositionOffset(float x, float y) {
    positionOffsets_.setSide(BoxEdges::kLeft, x, BoxEdges::kSet);
    positionOffsets_.setSide(BoxEdges::kTop, y, BoxEdges::kSet);
}

// Adds to the stored values, so repeated moves add up, whereas setPositionOffset replaces them.
void Container::offsetPosition(float dx, float dy) {
    positionOffsets_.setSide(BoxEdges::kLeft, positionOffsets_.getLeft() + dx, BoxEdges::kSet);
    positionOffsets_.setSide(BoxEdges::kTop, positionOffsets_.getTop() + dy, BoxEdges::kSet);
}

// Transform.

TransformRecord& Container::getMutableTransform() {
    // The first request for write access replaces the shared record with one of the container's
    // own, which the destructor deletes. Later calls return that same record, so its other fields
    // survive.
    if (transform_ == &gIdentityRecord) transform_ = new TransformRecord();
    return *transform_;
}

void Container::setLinearTransform(float a, float b, float c, float d) {
    const TransformRecord& t = *transform_;
    // Equal values return before getMutableTransform is reached, so setting what the shared record
    // already holds allocates nothing.
    if (t.a == a && t.b == b && t.c == c && t.d == d) return;
    TransformRecord& own = getMutableTransform();
    own.a = a;
    own.b = b;
    own.c = c;
    own.d = d;
}

// Flags.

void Container::setKnockoutFlag(Container* container, bool on) {
    if (container) container->setStateFlag(kKnockout, on);
}

namespace {

// The pair of bits that marks each physical side (top, right, bottom, left).
constexpr uint32_t kSplitBits[4] = {0x44, 0x22, 0x88, 0x11};

}  // namespace

void Container::setSideSplit(int side) {
    if (side < 0 || side > 3) return;
    // Each entry sets the same bit in both halves of the byte: side 1 gives 0x22, bits 1 and 5.
    // Sides marked earlier stay marked.
    splitSides_ |= kSplitBits[side];
}

bool Container::isSideSplit(int side) const {
    if (side < 0 || side > 3) return false;
    // Only the lower half is tested: for side 1, 0x22 & 0x0F leaves 0x02.
    return (splitSides_ & kSplitBits[side] & 0x0F) != 0;
}

bool Container::isBlockStartSideSplit() const {
    // Side 0 is turned by the writing direction and wrapped to 0 to 3, so with writingTurns_ at 3
    // the left side is tested.
    return isSideSplit((0 + writingTurns_) & 3);
}

// The mask wraps the count: 5 becomes 1 and -1 becomes 3. The view carries the orientation, so it
// has to be rebuilt as well.
void Container::setOrientation(int turns) {
    orientation_ = turns & 3;
    orientedProperties_ = OrientedPropertyList(propertyList_, orientation_);
}

// A missing container or structure counts as empty. Beyond that only content types 0 and 18 can be
// empty, and they must have neither child structures nor content elements.
bool Container::isStructureEmpty(const Container* container) {
    if (container == nullptr || !container->structure_) return true;
    const int type = container->getContentType();
    if (type != 0 && type != 18) return false;
    auto& structure = *container->structure_;
    if (!structure.getChildList().empty()) return false;
    return structure.getContentElements().empty();
}

}  // namespace qz
