// What a content node answers by kind: plug-in placements, book resources, the data of a
// picture or of a background image, table, row and table-button information, and the links of
// plug-ins with the targets of their anchors.
#include <algorithm>
#include <cmath>

#include "content/IContentIterator.h"
#include "model/IBookPositionInfo.h"
#include "model/Resource.h"
#include "model/Structure.h"
#include "qz/render/kinds/ContentContainerKinds.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableContent.h"
#include "qz/render/kinds/TableRow.h"
#include "qz/render/resources/ImageLoader.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/ContentInfo.h"
#include "qz/render/tree/ContentNodes.h"
#include "qz/render/layout/SDKUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Compile-time ids: properties are looked up by these, and symbol values are compared with them as
// plain numbers through asUnsignedInt().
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

// The const_cast is there because getBookContent is called through a non-const pointer. A non-zero
// status means failure here, as in the other book calls below, and callers have to test the result
// for null.
std::shared_ptr<qzsdk::IBookContent> infoBookContent(const Container& c) {
    auto* book = const_cast<qzsdk::IDigitalBook*>(c.getDigitalBook());
    std::shared_ptr<qzsdk::IBookContent> content;
    if (book == nullptr || book->getBookContent(content) != 0) return nullptr;
    return content;
}

// A size property read as an integer (a float is truncated), replaced by the second when 0.
double infoResourceSize(const qzsdk::__PropertyList& list, qzsdk::SymbolID primary,
                        qzsdk::SymbolID secondary) {
    // Integers pass unchanged and floats lose their fraction, so 12.9 gives 12. A missing property
    // or a value of another type gives 0, the same as a stored 0.
    auto integral = [&list](qzsdk::SymbolID name) {
        const qzsdk::PropertyValue v = list.getProperty(name);
        if (v.isInteger()) return static_cast<double>(v.asInt());
        if (v.isFloat()) return std::trunc(static_cast<double>(v.asFloat()));
        return 0.0;
    };
    // The test comes after the truncation: a primary value of 0.6 has become 0 by now and gives
    // way to the secondary one. With neither usable the size is 0.
    const double first = integral(primary);
    return first != 0.0 ? first : integral(secondary);
}

// 0 stands for a ratio that is unset or not a number; callers get no separate sign of failure.
float infoAspect(const OrientedPropertyList& view, qzsdk::SymbolID name) {
    const qzsdk::PropertyValue v = view.getProperty(name);
    return v.isNumber() ? v.asFloat() : 0.0f;
}

// The resource's sizes and the container's place; false when the resource cannot be had.
bool infoFillFromResource(const Container& c, qzsdk::SymbolID resourceId, ImageData& data) {
    // Nothing is written to data until the resource and its property list are both at hand, so a
    // false return leaves it as it was passed in.
    std::shared_ptr<qzsdk::IBookContent> content = infoBookContent(c);
    std::shared_ptr<qzsdk::IResource> resource;
    if (!content || content->getResource(resource, resourceId) != 0 || !resource) return false;
    const std::shared_ptr<const qzsdk::__PropertyList> list =
        static_cast<const qzsdk::IResource&>(*resource).getPropertyList();
    if (!list) return false;
    // The fixed sizes take precedence; the resource's own width and height count only where the
    // fixed one comes out as 0. Each side is decided alone, so the two may come from different
    // properties.
    data.width = infoResourceSize(*list, kInfoFixedWidth, csym::kResourceWidth);
    data.height = infoResourceSize(*list, kInfoFixedHeight, csym::kResourceHeight);
    data.elementId = c.getElementId();
    data.bounds = c.getBoundsRect(kInfoBorderBounds, true);
    data.position = c.getStartPosition();
    return true;
}

// The first (forward) or last text line, or non-blank leaf, of the subtree.
Container* infoTextEdge(Container* c, bool forward, bool storylineOnly) {
    // Going forward, the first match is the start of the text; with forward off the same search
    // yields its end. The table asks for storyline content only, rows and cells do not, so their
    // edges may differ over the same content. Callers test for null.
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
    // Element id 0 counts as no position. A position in the book wins: the address of an anchor
    // that has both is not looked at.
    if (anchor.position.getElementID() != 0) {
        link.targetPosition = anchor.position;
        link.openExternally = false;
        // Set before the lookup below, so that a note whose section or structure cannot be found
        // still carries "none" rather than 0. Links to outside addresses keep 0.
        link.classification = kInfoNone;
        // showAsNote is an input here: the caller has to set it before this call, or the structure
        // of the note is not looked up.
        if (!link.showAsNote) return;
        std::shared_ptr<qzsdk::IBookContent> content = infoBookContent(c);
        qzsdk::SymbolID section = 0;
        std::shared_ptr<qzsdk::IContentIterator> iterator;
        // The order of the conditions matters: the first call fills in section, which the second
        // uses to limit the iterator to that one section. On failure at any step the link keeps
        // its target position and goes without a structure position.
        if (!content || content->getSectionForPosition(anchor.position, section) != 0 ||
            content->createContentIterator(std::vector<qzsdk::SymbolID>{section}, iterator, nullptr,
                                           false) != 0 ||
            !iterator || iterator->seek(anchor.position.getElementID()) != 0) {
            return;
        }
        // Read before the search for the last position, which is handed the iterator itself:
        // current() must still be the structure the seek arrived at. Without a property list the
        // value is unset, fails the symbol test and leaves "none" in place.
        if (auto structure = iterator->current()) {
            const qzsdk::PropertyValue v =
                structure->getPropertyList()
                    ? structure->getPropertyList()->getProperty(kInfoClassification)
                    : qzsdk::PropertyValue();
            if (v.isSymbol()) link.classification = v.asUnsignedInt();
        }
        // Together with targetPosition this gives the host both the start of the note and where
        // its content ends.
        SDKUtils::findLastPosition(*iterator, link.targetStructurePosition);
        return;
    }
    // The book is needed only for its string table, which turns the property value into the
    // address text. Without a book, properties or a string value the link stays without a target
    // and is not marked external.
    auto* book = const_cast<qzsdk::IDigitalBook*>(c.getDigitalBook());
    if (anchor.properties && book != nullptr) {
        const qzsdk::PropertyValue uri = anchor.properties->getProperty(kInfoUri);
        if (uri.isString()) {
            link.uri = uri.asString(book->getStringTable());
            link.openExternally = true;
        }
    }
}

// An unset value counts as false. A caller that must tell "not set" from "set to false" has to
// test isUnset() itself first, as addPluginLink does.
bool infoSetAndNonZero(const qzsdk::PropertyValue& v) {
    return !v.isUnset() && v.asBool();
}

constexpr qzsdk::SymbolID kLinkDisplay = qzsdk::qzSymbol("qz.display");
constexpr qzsdk::SymbolID kLinkNote = qzsdk::qzSymbol("qz.note");

// The anchor the run's link_to names; false when it has none or the book does not know it.
bool linkAnchorOfRun(const TextRun& run, qzsdk::IBookContent& content,
                     qzsdk::AnchorRecord& anchor) {
    // A true result implies that the run has a property list; linkPiecesOfLine relies on this when
    // it reads the display property afterwards.
    const std::shared_ptr<const RenderPropertyList> style = run.getPropertyList();
    if (!style) return false;
    const qzsdk::PropertyValue linkTo = style->getProperty(kInfoLinkTo);
    return linkTo.isSymbol() && content.getAnchorRecord(linkTo.asUnsignedInt(), anchor) == 0;
}

// Both ends are included. An empty range would give true, so the caller rejects it beforehand.
bool linkOnlyObjects(const TextLine& line, int32_t first, int32_t last) {
    for (int32_t c = first; c <= last; ++c) {
        // A character without an entry counts as something other than an object, which keeps the
        // run eligible as a text link.
        const UnicodeEntry* entry = line.getCharacterEntryAt(c);
        if (entry == nullptr || entry->codePoint != TextRun::kObjectReplacement) return false;
    }
    return true;
}

// One link of a line's run before merging, with the element of the line entry it came from.
struct LinkPiece {
    // Compared in linkContinues, so that pieces from entries of different elements stay separate
    // links even with the same target.
    qzsdk::ElementID element = 0;
    ContentLinkInfo link;
};

// The link pieces of one line entry of a text content or list item.
void linkPiecesOfLine(const Container& owner, Container* entry, qzsdk::IBookContent& content,
                      std::vector<LinkPiece>& pieces) {
    // For a tate-chu-yoko entry the runs and positions come from the line that is its parent,
    // while the element id recorded below is still that of the entry itself.
    const bool tcy = isTcyContainer(entry);
    const auto* line = dynamic_cast<const TextLine*>(tcy ? entry->getParent() : entry);
    if (line == nullptr || line->getRuns().empty()) return;
    // The bounds are taken from the first and last run, which relies on the runs standing in
    // character order.
    const int32_t lineStart = line->getRuns().front().firstChar;
    const int32_t lineEnd = line->getRuns().back().lastChar;
    const Container* root = owner.getPageRoot();
    for (const TextRun& run : line->getRuns()) {
        if (run.firstChar > lineEnd || run.lastChar < lineStart) continue;
        qzsdk::AnchorRecord anchor;
        if (!linkAnchorOfRun(run, content, anchor)) continue;
        // Both indices are inclusive: a run from 4 to 6 covers three characters, and for a single
        // character from equals to.
        const int32_t from = std::max(run.firstChar, lineStart);
        const int32_t to = std::min(run.lastChar, lineEnd);
        // A run made up only of object placeholders has no text to link; a picture standing in the
        // line gets its links through addInlineImageLinks instead. Tate-chu-yoko entries are
        // exempt from this test.
        if (to < from || (!tcy && linkOnlyObjects(*line, from, to))) continue;
        LinkPiece piece;
        piece.element = entry->getElementId();
        piece.link.startPosition = line->positionOf(from);
        piece.link.endPosition = line->positionOf(to);
        std::vector<Rectangle> rects;
        line->collectRectsInRange(piece.link.startPosition, piece.link.endPosition, rects);
        if (rects.empty()) continue;
        // The rectangles are joined into the smallest one that encloses them all: spans from 10 to
        // 30 and from 30 to 55 give 10 to 55. A piece therefore has exactly one area, and a link
        // gains more only by merging.
        Rectangle area = rects.front();
        for (const Rectangle& r : rects) {
            area = Rectangle::fromCorners(std::min(area.left(), r.left()),
                                          std::min(area.top(), r.top()),
                                          std::max(area.right(), r.right()),
                                          std::max(area.bottom(), r.bottom()));
        }
        // Written as negated comparisons so that a NaN size is dropped along with zero and
        // negative ones.
        if (!(area.width > 0.0f) || !(area.height > 0.0f)) continue;
        // Links are reported in the coordinates of the page root; without a root the area stays in
        // those of the line.
        piece.link.rects.push_back(
            root != nullptr ? Container::transformRectToAncestor(line, root, area) : area);
        const std::shared_ptr<const RenderPropertyList> style = run.getPropertyList();
        const qzsdk::PropertyValue display = style->getProperty(kLinkDisplay);
        // Must come before infoResolveTarget, which looks up the structure of the target only for
        // notes.
        piece.link.showAsNote = display.isSymbol() && display.asUnsignedInt() == kLinkNote;
        infoResolveTarget(owner, anchor, piece.link);
        pieces.push_back(std::move(piece));
    }
}

// The pieces keep the order of the children and, within a line, of its runs. The merge compares
// neighbours only, so it depends on this order.
std::vector<LinkPiece> linkTextRuns(const Container& owner, qzsdk::IBookContent& content) {
    std::vector<LinkPiece> pieces;
    for (Container* entry : owner.getChildren()) {
        if (entry != nullptr && entry->getContentType() == 19) {
            linkPiecesOfLine(owner, entry, content, pieces);
        }
    }
    return pieces;
}

// 0 also stands for a position that cannot be resolved or for missing position information.
uint32_t linkPidOf(qzsdk::IBookPositionInfo* info, const qzsdk::Position& position) {
    unsigned pid = 0;
    if (info == nullptr || info->getPIDForPosition(position, pid) != 0) return 0;
    return pid;
}

// Whether the next piece continues the current link: same element, same way out and target,
// and ranges that touch or overlap.
bool linkContinues(qzsdk::IBookPositionInfo* info, const ContentLinkInfo& current,
                   const LinkPiece& before, const LinkPiece& next) {
    const ContentLinkInfo& r = next.link;
    if (next.element != before.element || r.openExternally != current.openExternally) return false;
    // The address matters only for outside links; the target position is compared for both sorts.
    if (r.openExternally && !(r.uri == current.uri)) return false;
    if (!(r.targetPosition == current.targetPosition)) return false;
    // Widened to 64 bits so that the additions of 1 below cannot wrap at the largest 32-bit value.
    const uint64_t ps = linkPidOf(info, current.startPosition);
    const uint64_t pe = linkPidOf(info, current.endPosition);
    const uint64_t rs = linkPidOf(info, r.startPosition);
    const uint64_t re = linkPidOf(info, r.endPosition);
    // With a current link from 100 to 120, a piece from 121 to 130 touches it and continues it,
    // while one from 122 to 130 starts a new link. The second half accepts a piece that lies
    // before: one ending at 99 still touches 100. If all four numbers are 0, the range test passes
    // and the comparisons above decide alone.
    return (ps <= rs && rs <= pe + 1) || (re + 1 >= ps && re <= pe);
}

// Adjacent pieces of one link become one link with all their areas.
void linkMergeInto(const Container& owner, std::vector<LinkPiece> pieces,
                   std::vector<ContentLinkInfo>& links) {
    // The code below takes the first piece without a further test, so an empty list has to leave
    // here.
    if (pieces.empty()) return;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    auto* book = const_cast<qzsdk::IDigitalBook*>(owner.getDigitalBook());
    // Missing position information does not stop the merge: linkPidOf then answers 0 for each
    // position.
    if (book != nullptr && book->getBookPositionInfo(info) != 0) info.reset();
    // The first piece supplies target, flags and classification of the merged link; those that
    // join it add only their areas and may move its ends.
    ContentLinkInfo current = pieces.front().link;
    for (size_t i = 1; i < pieces.size(); ++i) {
        const ContentLinkInfo& r = pieces[i].link;
        if (!linkContinues(info.get(), current, pieces[i - 1], pieces[i])) {
            // The moved-from link is given a new value at once and is not read in between.
            links.push_back(std::move(current));
            current = r;
            continue;
        }
        // Areas are appended and not united, so a link that wraps over two lines keeps one
        // rectangle for each and does not cover the text beside them.
        current.rects.insert(current.rects.end(), r.rects.begin(), r.rects.end());
        // The range grows to take in the new piece. For 100 to 120 joined by 121 to 130 the start
        // stays at 100 and the end becomes 130. On equal numbers the later piece's position is
        // taken, at both ends.
        if (linkPidOf(info.get(), r.startPosition) <= linkPidOf(info.get(), current.startPosition)) {
            current.startPosition = r.startPosition;
        }
        if (!(linkPidOf(info.get(), r.endPosition) < linkPidOf(info.get(), current.endPosition))) {
            current.endPosition = r.endPosition;
        }
    }
    // The loop stores a link only when the next one begins, so the last one is still open here.
    links.push_back(std::move(current));
}

}  // namespace

// The class and the content type must both match; a null container fails the cast and gives null.
// The result points at the placement the container hands out, so the caller does not own it.
const PluginPlacement* ContentNodeImpl::getPluginPlacement() const {
    const auto* plugin = dynamic_cast<const PluginContent*>(container_);
    return plugin != nullptr && plugin->getContentType() == 5 ? &plugin->getPlacement() : nullptr;
}

// The status is not examined: the pointer starts out null and is returned as the call left it, so
// callers test for null.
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

// Null unless the container is a frame of the picture type that names a resource the book can
// deliver. A new object is made on each call.
std::shared_ptr<ImageData> ContentNodeImpl::getImageData() const {
    const auto* frame = dynamic_cast<const FixedFrameContent*>(container_);
    if (frame == nullptr || frame->getContentType() != 2) return nullptr;
    const qzsdk::SymbolID name = frame->getResourceName();
    if (name == 0) return nullptr;
    auto data = std::make_shared<ImageData>();
    if (!infoFillFromResource(*frame, name, *data)) return nullptr;
    data->resourceId = name;
    data->resourceName = name;
    // The rectangle serves here as a carrier of four edge offsets; its width and height are the
    // third and fourth offset, not a size.
    const Rectangle crop = frame->getEdgeOffsets();
    data->edgeOffsets = {crop.x, crop.y, crop.width, crop.height};
    // The aspect limits are read through the view for the frame's orientation, not from the plain
    // property list.
    const OrientedPropertyList view(frame->getPropertyList(), frame->getOrientation());
    data->minAspectRatio = infoAspect(view, kInfoMinAspect);
    data->maxAspectRatio = infoAspect(view, kInfoMaxAspect);
    return data;
}

std::shared_ptr<ImageData> ContentNodeImpl::getBackgroundImageData() const {
    if (container_ == nullptr) return nullptr;
    const std::shared_ptr<AbstractImageLoader> loader = container_->getImageLoader();
    // A loader with resource id 0 has no image to report and is treated like no loader at all.
    if (!loader || loader->getResourceId() == 0) return nullptr;
    auto data = std::make_shared<ImageData>();
    if (!infoFillFromResource(*container_, loader->getResourceId(), *data)) return nullptr;
    // The background fill keeps no edge offsets: they stay zero.
    data->resourceId = loader->getResourceId();
    // resourceName and the aspect limits keep their zeros as well; only a picture fills them.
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
    // One missing edge is enough here, and the position of that edge stays at its default. Rows
    // judge this differently.
    info->hasNoText = first == nullptr || last == nullptr;
    info->elementId = container_->getElementId();
    // For a container of the table type but another class the defaults stand: scale 1, not
    // partial, no columns.
    if (const auto* table = dynamic_cast<const TableContent*>(container_)) {
        info->scale = table->getScale();
        info->isPartial = table->isPartial();
        info->columnCount = static_cast<int32_t>(table->getColumnCount());
    }
    const qzsdk::PropertyValue features =
        container_->getOrientedProperties().getProperty(kInfoTableFeatures);
    const std::vector<qzsdk::PropertyValue>* items = nullptr;
    // One of the two symbols anywhere in the list is enough; other entries, and a property that is
    // not a list, leave the value at 0.
    if (features.asList(&items) && items != nullptr) {
        for (const qzsdk::PropertyValue& item : *items) {
            if (item.isSymbol() &&
                (item.asUnsignedInt() == kInfoPanZoom || item.asUnsignedInt() == kInfoScaleFit)) {
                info->hasViewerFeature = 1;
            }
        }
    }
    // Rows are counted in the book's structure and not among the containers laid out, so the count
    // does not depend on how much of the table this container shows. A header with 1 child and a
    // body with 12 give 13; children of other types are passed over.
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

// Built on the first call and kept. The flag is set before the type test, so a node that is not a
// row answers with the defaults from then on. The reference is to a member of this node, and later
// changes to the container do not show in it.
const TableRowInfo& ContentNodeImpl::getTableRowInfo() {
    if (rowInfoBuilt_) return rowInfo_;
    rowInfoBuilt_ = true;
    if (container_ == nullptr || container_->getContentType() != 12) return rowInfo_;
    const qzsdk::PropertyValue storyline =
        container_->getOrientedProperties().getProperty(kInfoStoryline);
    // A row without the property counts as outside the storyline, just like one where it is false.
    rowInfo_.isNotStorylineContent = storyline.isUnset() || !storyline.asBool();
    // The search is not limited to the storyline, so that rows outside it, as flagged just above,
    // can get positions too.
    Container* first = infoTextEdge(container_, true, false);
    Container* last = infoTextEdge(container_, false, false);
    if (first != nullptr) rowInfo_.firstPosition = first->getStartPosition();
    if (last != nullptr) rowInfo_.lastPosition = last->getEndPosition();
    // True only when neither edge is of use, that is, each is missing or of content type 0. One
    // edge of another type is enough to make it false.
    rowInfo_.hasNoText = (first == nullptr || first->getContentType() == 0) &&
                         (last == nullptr || last->getContentType() == 0);
    // Only direct children that are cells are listed. The grid index is a pair of row and column,
    // in that order.
    for (Container* child : container_->getChildren()) {
        const auto* cell = dynamic_cast<const TableCell*>(child);
        if (cell == nullptr) continue;
        TableCellInfo entry;
        entry.gridRow = static_cast<int32_t>(cell->getGridIndex().first);
        entry.gridColumn = static_cast<int32_t>(cell->getGridIndex().second);
        // A cell without text keeps default positions but is still listed, so the grid has no gaps
        // on its account.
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
    if (const auto* row = dynamic_cast<const TableRow*>(container_)) rowInfo_.rowKind = row->getKind();
    return rowInfo_;
}

// Collected once, like the row information. The flag is set first, so a node whose book content
// cannot be had keeps an empty list and does not try again.
const std::vector<ContentLinkInfo>& ContentNodeImpl::getLinks() {
    if (linksBuilt_) return links_;
    linksBuilt_ = true;
    if (container_ == nullptr) return links_;
    std::shared_ptr<qzsdk::IBookContent> content = infoBookContent(*container_);
    if (!content) return links_;
    switch (container_->getContentType()) {
        case 5:
            addPluginLink(*content);
            break;
        case 7:
        case 18:
            // Text is handled in two steps: first one piece per linked run of each line, then
            // neighbouring pieces of the same link are joined.
            linkMergeInto(*container_, linkTextRuns(*container_, *content), links_);
            break;
        case 2:
            addInlineImageLinks(*content);
            break;
        default:
            break;
    }
    return links_;
}

// Applies only to a picture that stands directly in a text line: the link is a property of the
// line's runs and not of the picture.
void ContentNodeImpl::addInlineImageLinks(qzsdk::IBookContent& content) {
    const auto* line = dynamic_cast<const TextLine*>(container_->getParent());
    if (line == nullptr || line->getRuns().empty()) return;
    const std::shared_ptr<ImageData> data = getImageData();
    if (!data) return;
    const int32_t lineStart = line->getRuns().front().firstChar;
    const int32_t lineEnd = line->getRuns().back().lastChar;
    const qzsdk::Position start = line->getStartPosition();
    for (const TextRun& run : line->getRuns()) {
        qzsdk::AnchorRecord anchor;
        if (run.firstChar > lineEnd || run.lastChar < lineStart ||
            !linkAnchorOfRun(run, content, anchor)) {
            continue;
        }
        ContentLinkInfo link;
        link.rects.push_back(data->bounds);
        // The offset is moved on by the run's distance from the start of the line. With a line
        // that begins at character 40 and element offset 200, a run at 46 gives 206. A run at the
        // very start adds 0.
        const uint32_t shift =
            run.firstChar > lineStart ? static_cast<uint32_t>(run.firstChar - lineStart) : 0;
        link.startPosition = qzsdk::Position(
            line->getElementId(),
            qzsdk::ElementOffset::scalar(start.getElementOffset().value() + shift));
        // The link covers a single position, as its clickable area comes from the picture's bounds
        // and not from a range of text.
        link.endPosition = link.startPosition;
        infoResolveTarget(*container_, anchor, link);
        links_.push_back(std::move(link));
    }
}

void ContentNodeImpl::addPluginLink(qzsdk::IBookContent& content) {
    // Tested before the oriented view is asked for; without properties there can be no link_to.
    if (!container_->getPropertyList()) return;
    const OrientedPropertyList& view = container_->getOrientedProperties();
    const qzsdk::PropertyValue linkTo = view.getProperty(kInfoLinkTo);
    if (!linkTo.isSymbol()) return;
    qzsdk::AnchorRecord anchor;
    if (content.getAnchorRecord(linkTo.asUnsignedInt(), anchor) != 0) return;
    ContentLinkInfo link;
    link.rects.push_back(container_->getBoundsRect(kInfoBorderBounds, true));
    // The link is tied to the start of the plug-in's own element, with start and end equal.
    link.startPosition =
        qzsdk::Position(container_->getElementId(), qzsdk::ElementOffset::scalar(0));
    link.endPosition = link.startPosition;
    infoResolveTarget(*container_, anchor, link);
    // Has to follow infoResolveTarget, which sets openExternally itself. An explicit property then
    // overrides it in either direction: an address link with the property set to false keeps its
    // uri but is not marked external. When unset, the resolved value stands.
    if (anchor.properties) {
        const qzsdk::PropertyValue external = anchor.properties->getProperty(kInfoExternalApp);
        if (!external.isUnset()) link.openExternally = infoSetAndNonZero(external);
        const qzsdk::PropertyValue confirm = anchor.properties->getProperty(kInfoConfirm);
        if (!confirm.isUnset()) link.needsConfirmation = infoSetAndNonZero(confirm);
    }
    // The button images come from the container's own view and not from the anchor. A value that
    // is not a symbol leaves the id at 0.
    const qzsdk::PropertyValue up = view.getProperty(kInfoUpImage);
    const qzsdk::PropertyValue down = view.getProperty(kInfoDownImage);
    if (up.isSymbol()) link.upImage = up.asUnsignedInt();
    if (down.isSymbol()) link.downImage = down.asUnsignedInt();
    links_.push_back(std::move(link));
}

}  // namespace qz
