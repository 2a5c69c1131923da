// What a content node answers by kind: plug-in placements, book resources, the data of a
// picture or of a background image, table, row and table-button information, and the links of
// plug-ins with the targets of their anchors.
#include <cmath>

#include "content/IContentIterator.h"
#include "model/IBookPositionInfo.h"
#include "model/Resource.h"
#include "model/Structure.h"
#include "qz/render/content/ContentContainerKinds.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/tree/ContainerSymbols.h"
#include "qz/render/tree/ContainerUtils.h"
#include "qz/render/tree/ContentInfo.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/tree/SDKUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr qzsdk::SymbolID kInfoBorderBounds = qzsdk::qzSymbol("border_bounds");
constexpr qzsdk::SymbolID kInfoFixedWidth = qzsdk::qzSymbol("fixed_width");
constexpr qzsdk::SymbolID kInfoFixedHeight = qzsdk::qzSymbol("fixed_height");
constexpr qzsdk::SymbolID kInfoMinAspect = qzsdk::qzSymbol("qz.min_aspect_ratio");
constexpr qzsdk::SymbolID kInfoMaxAspect = qzsdk::qzSymbol("qz.max_aspect_ratio");
constexpr qzsdk::SymbolID kInfoLinkTo = qzsdk::qzSymbol("link_to");
constexpr qzsdk::SymbolID kInfoUri = qzsdk::qzSymbol("uri");
constexpr qzsdk::SymbolID kInfoExternalApp = qzsdk::qzSymbol("link_use_external_app");
constexpr qzsdk::SymbolID kInfoConfirm = qzsdk::qzSymbol("link_confirm");
constexpr qzsdk::SymbolID kInfoUpImage = qzsdk::qzSymbol("up_image");
constexpr qzsdk::SymbolID kInfoDownImage = qzsdk::qzSymbol("down_image");
constexpr qzsdk::SymbolID kInfoClassification = qzsdk::qzSymbol("qz.classification");
constexpr qzsdk::SymbolID kInfoNone = qzsdk::qzSymbol("none");
constexpr qzsdk::SymbolID kInfoTableFeatures = qzsdk::qzSymbol("qz.table_features");
constexpr qzsdk::SymbolID kInfoPanZoom = qzsdk::qzSymbol("pan_zoom");
constexpr qzsdk::SymbolID kInfoScaleFit = qzsdk::qzSymbol("scale_fit");
constexpr qzsdk::SymbolID kInfoHeader = qzsdk::qzSymbol("header");
constexpr qzsdk::SymbolID kInfoBody = qzsdk::qzSymbol("body");
constexpr qzsdk::SymbolID kInfoFooter = qzsdk::qzSymbol("footer");
constexpr qzsdk::SymbolID kInfoStoryline = qzsdk::qzSymbol("PRIVATE_is_storyline_content");

std::shared_ptr<qzsdk::IBookContent> infoBookContent(const Container& c) {
    auto* book = const_cast<qzsdk::IDigitalBook*>(c.getDigitalBook());
    std::shared_ptr<qzsdk::IBookContent> content;
    if (book == nullptr || book->getBookContent(content) != 0) return nullptr;
    return content;
}

// A size property read as an integer (a float is truncated), replaced by the second when 0.
double infoResourceSize(const qzsdk::__PropertyList& list, qzsdk::SymbolID primary,
                        qzsdk::SymbolID secondary) {
    auto integral = [&list](qzsdk::SymbolID name) {
        const qzsdk::PropertyValue v = list.getProperty(name);
        if (v.isInteger()) return static_cast<double>(v.asInt());
        if (v.isFloat()) return std::trunc(static_cast<double>(v.asFloat()));
        return 0.0;
    };
    const double first = integral(primary);
    return first != 0.0 ? first : integral(secondary);
}

float infoAspect(const OrientedPropertyList& view, qzsdk::SymbolID name) {
    const qzsdk::PropertyValue v = view.getProperty(name);
    return v.isNumber() ? v.asFloat() : 0.0f;
}

// The resource's sizes and the container's place; false when the resource cannot be had.
bool infoFillFromResource(const Container& c, qzsdk::SymbolID resourceId, ImageData& data) {
    std::shared_ptr<qzsdk::IBookContent> content = infoBookContent(c);
    std::shared_ptr<qzsdk::IResource> resource;
    if (!content || content->getResource(resource, resourceId) != 0 || !resource) return false;
    const std::shared_ptr<const qzsdk::__PropertyList> list =
        static_cast<const qzsdk::IResource&>(*resource).getPropertyList();
    if (!list) return false;
    data.width = infoResourceSize(*list, kInfoFixedWidth, csym::kResourceWidth);
    data.height = infoResourceSize(*list, kInfoFixedHeight, csym::kResourceHeight);
    data.elementId = c.getElementId();
    data.bounds = c.getBoundsRect(kInfoBorderBounds, true);
    data.position = c.getStartPosition();
    return true;
}

// The first (forward) or last text line, or non-blank leaf, of the subtree.
Container* infoTextEdge(Container* c, bool forward, bool storylineOnly) {
    ContainerCollectOptions options;
    options.types = {19};
    options.skipBlank = true;
    options.firstOnly = true;
    options.forward = forward;
    options.storylineOnly = storylineOnly;
    return ContainerUtils::findFirstContainer(c, options);
}

// Where the anchor leads: a book position (with the structure that holds it for notes) or an
// outside address, which is only ever handed on.
void infoResolveTarget(const Container& c, const qzsdk::AnchorRecord& anchor,
                       ContentLinkInfo& link) {
    if (anchor.position.getElementID() != 0) {
        link.targetPosition = anchor.position;
        link.openExternally = false;
        link.classification = kInfoNone;
        if (!link.showAsNote) return;
        std::shared_ptr<qzsdk::IBookContent> content = infoBookContent(c);
        qzsdk::SymbolID section = 0;
        std::shared_ptr<qzsdk::IContentIterator> iterator;
        if (!content || content->getSectionForPosition(anchor.position, section) != 0 ||
            content->createContentIterator(std::vector<qzsdk::SymbolID>{section}, iterator, nullptr,
                                           false) != 0 ||
            !iterator || iterator->seek(anchor.position.getElementID()) != 0) {
            return;
        }
        if (auto structure = iterator->current()) {
            const qzsdk::PropertyValue v =
                structure->getPropertyList()
                    ? structure->getPropertyList()->getProperty(kInfoClassification)
                    : qzsdk::PropertyValue();
            if (v.isSymbol()) link.classification = v.asUnsignedInt();
        }
        SDKUtils::findLastPosition(*iterator, link.targetStructurePosition);
        return;
    }
    auto* book = const_cast<qzsdk::IDigitalBook*>(c.getDigitalBook());
    if (anchor.properties && book != nullptr) {
        const qzsdk::PropertyValue uri = anchor.properties->getProperty(kInfoUri);
        if (uri.isString()) {
            link.uri = uri.asString(book->getStringTable());
            link.openExternally = true;
        }
    }
}

bool infoSetAndNonZero(const qzsdk::PropertyValue& v) {
    return !v.isUnset() && v.asBool();
}

}  // namespace

const PluginPlacement* ContentNodeImpl::getPluginPlacement() const {
    const auto* plugin = dynamic_cast<const PluginContent*>(container_);
    return plugin != nullptr && plugin->getContentType() == 5 ? &plugin->getPlacement() : nullptr;
}

std::shared_ptr<qzsdk::IResource> ContentNodeImpl::getResource(qzsdk::SymbolID id) const {
    if (container_ == nullptr) return nullptr;
    std::shared_ptr<qzsdk::IBookContent> content = infoBookContent(*container_);
    std::shared_ptr<qzsdk::IResource> resource;
    if (content) content->getResource(resource, id);
    return resource;
}

const ZRVObject* ContentNodeImpl::getZRVObject() const {
    if (container_ == nullptr || container_->getContentType() != 4) return nullptr;
    const auto* vector = dynamic_cast<const ZRVContent*>(container_);
    return vector != nullptr ? static_cast<const ZRVObject*>(vector) : nullptr;
}

std::shared_ptr<ImageData> ContentNodeImpl::getImageData() const {
    const auto* frame = dynamic_cast<const FixedFrameContent*>(container_);
    if (frame == nullptr || frame->getContentType() != 2) return nullptr;
    const qzsdk::SymbolID name = frame->getResourceName();
    if (name == 0) return nullptr;
    auto data = std::make_shared<ImageData>();
    if (!infoFillFromResource(*frame, name, *data)) return nullptr;
    data->resourceId = name;
    data->resourceName = name;
    const Rectangle crop = frame->getEdgeOffsets();
    data->edgeOffsets = {crop.x, crop.y, crop.width, crop.height};
    const OrientedPropertyList view(frame->getPropertyList(), frame->getOrientation());
    data->minAspectRatio = infoAspect(view, kInfoMinAspect);
    data->maxAspectRatio = infoAspect(view, kInfoMaxAspect);
    return data;
}

std::shared_ptr<ImageData> ContentNodeImpl::getBackgroundImageData() const {
    if (container_ == nullptr) return nullptr;
    const std::shared_ptr<AbstractImageLoader> loader = container_->getImageLoader();
    if (!loader || loader->getResourceId() == 0) return nullptr;
    auto data = std::make_shared<ImageData>();
    if (!infoFillFromResource(*container_, loader->getResourceId(), *data)) return nullptr;
    // The background fill keeps no edge offsets: they stay zero.
    data->resourceId = loader->getResourceId();
    return data;
}

std::shared_ptr<TableViewerButtonInfo> ContentNodeImpl::getTableViewerButtonInfo() const {
    const auto* button = dynamic_cast<const TableViewerButton*>(container_);
    if (button == nullptr || button->getContentType() != 16) return nullptr;
    auto info = std::make_shared<TableViewerButtonInfo>();
    info->bounds = button->getBoundsRect(kInfoBorderBounds, true);
    info->tableElementId = button->getTableElementId();
    return info;
}

std::shared_ptr<TableAffordancePageButtonInfo> ContentNodeImpl::getTableAffordancePageButtonInfo()
    const {
    const auto* button = dynamic_cast<const TableAffordancePageButton*>(container_);
    if (button == nullptr || button->getContentType() != 17) return nullptr;
    auto info = std::make_shared<TableAffordancePageButtonInfo>();
    info->bounds = button->getBoundsRect(kInfoBorderBounds, true);
    info->targetPosition = button->getTargetPosition();
    return info;
}

std::shared_ptr<TableContentInfo> ContentNodeImpl::getTableContentInfo() const {
    if (container_ == nullptr || container_->getContentType() != 10) return nullptr;
    auto info = std::make_shared<TableContentInfo>();
    info->bounds = container_->getBoundsRect(kInfoBorderBounds, true);
    Container* first = infoTextEdge(container_, true, true);
    Container* last = infoTextEdge(container_, false, true);
    if (first != nullptr) info->firstPosition = first->getStartPosition();
    if (last != nullptr) info->lastPosition = last->getEndPosition();
    info->hasNoText = first == nullptr || last == nullptr;
    info->elementId = container_->getElementId();
    const qzsdk::PropertyValue features =
        container_->getOrientedProperties().getProperty(kInfoTableFeatures);
    const std::vector<qzsdk::PropertyValue>* items = nullptr;
    if (features.asList(&items) && items != nullptr) {
        for (const qzsdk::PropertyValue& item : *items) {
            if (item.isSymbol() &&
                (item.asUnsignedInt() == kInfoPanZoom || item.asUnsignedInt() == kInfoScaleFit)) {
                info->hasViewerFeature = 1;
            }
        }
    }
    if (const std::shared_ptr<qzsdk::IStructure> table = container_->getStructure()) {
        for (const auto& group : table->getChildList()) {
            if (!group) continue;
            const qzsdk::SymbolID type = group->getType();
            if (type == kInfoHeader || type == kInfoBody || type == kInfoFooter) {
                info->rowCount += static_cast<int32_t>(group->getChildList().size());
            }
        }
    }
    return info;
}

const TableRowInfo& ContentNodeImpl::getTableRowInfo() {
    if (rowInfoBuilt_) return rowInfo_;
    rowInfoBuilt_ = true;
    if (container_ == nullptr || container_->getContentType() != 12) return rowInfo_;
    const qzsdk::PropertyValue storyline =
        container_->getOrientedProperties().getProperty(kInfoStoryline);
    rowInfo_.isNotStorylineContent = storyline.isUnset() || !storyline.asBool();
    Container* first = infoTextEdge(container_, true, false);
    Container* last = infoTextEdge(container_, false, false);
    if (first != nullptr) rowInfo_.firstPosition = first->getStartPosition();
    if (last != nullptr) rowInfo_.lastPosition = last->getEndPosition();
    rowInfo_.hasNoText = (first == nullptr || first->getContentType() == 0) &&
                         (last == nullptr || last->getContentType() == 0);
    for (Container* child : container_->getChildren()) {
        const auto* cell = dynamic_cast<const TableCell*>(child);
        if (cell == nullptr) continue;
        TableCellInfo entry;
        entry.gridRow = static_cast<int32_t>(cell->getGridIndex().first);
        entry.gridColumn = static_cast<int32_t>(cell->getGridIndex().second);
        if (Container* start = infoTextEdge(child, true, false)) {
            entry.firstPosition = start->getStartPosition();
        }
        if (Container* end = infoTextEdge(child, false, false)) {
            entry.lastPosition = end->getEndPosition();
        }
        entry.bounds = cell->getBoundsRect(kInfoBorderBounds, true);
        rowInfo_.cells.push_back(std::move(entry));
    }
    rowInfo_.bounds = container_->getBoundsRect(kInfoBorderBounds, true);
    return rowInfo_;
}

const std::vector<ContentLinkInfo>& ContentNodeImpl::getLinks() {
    if (linksBuilt_) return links_;
    linksBuilt_ = true;
    if (container_ == nullptr || container_->getContentType() != 5) return links_;
    std::shared_ptr<qzsdk::IBookContent> content = infoBookContent(*container_);
    if (!content || !container_->getPropertyList()) return links_;
    const OrientedPropertyList& view = container_->getOrientedProperties();
    const qzsdk::PropertyValue linkTo = view.getProperty(kInfoLinkTo);
    if (!linkTo.isSymbol()) return links_;
    qzsdk::AnchorRecord anchor;
    if (content->getAnchorRecord(linkTo.asUnsignedInt(), anchor) != 0) return links_;
    ContentLinkInfo link;
    link.rects.push_back(container_->getBoundsRect(kInfoBorderBounds, true));
    link.startPosition =
        qzsdk::Position(container_->getElementId(), qzsdk::ElementOffset::scalar(0));
    link.endPosition = link.startPosition;
    infoResolveTarget(*container_, anchor, link);
    if (anchor.properties) {
        const qzsdk::PropertyValue external = anchor.properties->getProperty(kInfoExternalApp);
        if (!external.isUnset()) link.openExternally = infoSetAndNonZero(external);
        const qzsdk::PropertyValue confirm = anchor.properties->getProperty(kInfoConfirm);
        if (!confirm.isUnset()) link.needsConfirmation = infoSetAndNonZero(confirm);
    }
    const qzsdk::PropertyValue up = view.getProperty(kInfoUpImage);
    const qzsdk::PropertyValue down = view.getProperty(kInfoDownImage);
    if (up.isSymbol()) link.upImage = up.asUnsignedInt();
    if (down.isSymbol()) link.downImage = down.asUnsignedInt();
    links_.push_back(std::move(link));
    return links_;
}

}  // namespace qz
