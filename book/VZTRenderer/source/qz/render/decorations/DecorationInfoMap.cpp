// Building a page's decoration map: the records of each collection resolved through the style
// storage and turned into highlight, note and footnote items; items that carry their own
// drawing on the page make room for each other by priority.
#include "qz/render/resources/DecorationInfoMap.h"

#include <algorithm>

#include "model/IBookPositionInfo.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/fonts/Font.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/graphics/ColorUtils.h"
#include "qz/render/content/Icon.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/decorations/DecorationIterators.h"
#include "qz/render/decorations/DecorationOutline.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/resources/Payloads.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

constexpr int kMapImageType = 2;
constexpr int kMapTextLineType = 19;
constexpr qzsdk::SymbolID kMapSuperscript = qzsdk::qzSymbol("superscript");
constexpr int32_t kFirstPageKind = 241;

// Null when the page has no renderer, so callers must test the result before using it.
IDocument* documentOfPage(const RenderDocPage& page) {
    DocumentRender* renderer = page.getDocumentRender();
    return renderer != nullptr ? renderer->getDocument() : nullptr;
}

// Null when the page has no renderer or the renderer has no settings; isDarkTheme takes a null
// theme as light.
std::shared_ptr<IColorTheme> themeOfPage(const RenderDocPage& page) {
    DocumentRender* impl = page.getDocumentRender();
    if (impl == nullptr || !impl->getRenderSettings()) return nullptr;
    return impl->getRenderSettings()->colorTheme;
}

void logMapError(const char* message) {
    logError(message);
}

}  // namespace

// Collections.

DecorationCollection::DecorationCollection(IContentDecorationDataProvider* provider,
                                           uint32_t styleFilter, const qzsdk::Position& start,
                                           const qzsdk::Position& end)
    : provider_(provider), holdsRawProvider_(true) {
    if (provider_ != nullptr) fetch(*provider_, styleFilter, start, end);
}

// Holds the provider weakly and locks it just for the fetch, so the collection does not keep it
// alive. If it is already gone, nothing is fetched.
DecorationCollection::DecorationCollection(std::weak_ptr<IContentDecorationDataProvider> provider,
                                           uint32_t styleFilter, const qzsdk::Position& start,
                                           const qzsdk::Position& end)
    : weakProvider_(std::move(provider)) {
    if (const auto held = weakProvider_.lock()) fetch(*held, styleFilter, start, end);
}

// Stores the provider's own array without copying it, so it has to be given back in the
// destructor.
void DecorationCollection::fetch(IContentDecorationDataProvider& provider, uint32_t styleFilter,
                                 const qzsdk::Position& start, const qzsdk::Position& end) {
    PositionSpan* records = nullptr;
    const size_t count = provider.getDecorations(start, end, styleFilter, &records);
    records_ = records;
    // A null array counts as empty whatever count was returned, so iteration does not run over a
    // null pointer.
    count_ = records != nullptr ? count : 0;
    // Taken now, while the provider is certainly there, so that the destructor can return the
    // records even after the provider has gone.
    release_ = provider.getReleaseFunction();
}

// The records go back by one route only. The release function comes first, and clearing records_
// after it makes the next test return before the provider could be asked to release the same array
// again.
DecorationCollection::~DecorationCollection() {
    if (release_ && records_ != nullptr) {
        release_(records_, count_);
        records_ = nullptr;
    }
    if (records_ == nullptr) return;
    if (holdsRawProvider_ && provider_ != nullptr) {
        provider_->releaseDecorations(records_, count_);
    } else if (const auto held = weakProvider_.lock()) {
        held->releaseDecorations(records_, count_);
    }
}

// Items.

std::shared_ptr<IClientIterator<Rectangle>> DecorationMapItem::rectsBegin() const {
    return std::make_shared<ClientIteratorRectInfoImpl>(rects_.begin());
}

std::shared_ptr<IClientIterator<Rectangle>> DecorationMapItem::rectsEnd() const {
    return std::make_shared<ClientIteratorRectInfoImpl>(rects_.end());
}

Rectangle DecorationMapItem::getTransformedRect(const IClientIterator<Rectangle>& at,
                                                const GenericMatrix33<double>& transform) const {
    return transformRect(*at.get(), transform);
}

Rectangle DecorationMapItem::transformRect(const Rectangle& rect,
                                           const GenericMatrix33<double>& transform) const {
    return Rectangle::transform(rect, transform);
}

// Moves the top left corner and keeps the size, unlike the base item. Under a transform that
// doubles everything, a 16 by 16 rectangle at (10, 20) becomes 16 by 16 at (20, 40).
Rectangle DecorationNoteItem::transformRect(const Rectangle& rect,
                                            const GenericMatrix33<double>& transform) const {
    const Vector3<double> origin = transform.transformPoint(rect.x, rect.y, 1.0);
    return {static_cast<float>(origin.x), static_cast<float>(origin.y), rect.width, rect.height};
}

// Themes and icons.

bool isDarkTheme(IDocument* document, const std::shared_ptr<IColorTheme>& theme) {
    if (document != nullptr && document->hasGraphicalHighlights()) return false;
    return theme && isDarkColor(theme->getColor1());
}

// Kind 1 gives icon 11 on dark and 12 on light; other kinds give 9 and 10. Icon 8 stands in when
// the chosen one cannot be had. Placement and drawing both call this, so they agree on the icon as
// long as they judge the theme alike.
uint32_t selectNoteIcon(bool dark, int32_t noteKind) {
    const bool search = noteKind == 1;
    const uint32_t index = dark ? (search ? 11 : 9) : (search ? 12 : 10);
    return Icon::getBuiltinIcon(index, AbstractGC::defaultType()) ? index : 8;
}

// The map.

DecorationInfoMapImpl::DecorationInfoMapImpl(std::weak_ptr<const RenderDocPage> page)
    : page_(std::move(page)) {
    const auto held = page_.lock();
    if (!held) return;
    positionInfo_ = held->getPositionInfo();
    if (DocumentRender* impl = held->getDocumentRender()) {
        layoutSettings_ = impl->getLayoutSettings();
        if (IDocument* document = impl->getDocument()) {
            styleStorage_ = StyleStorage::get(document, false);
        }
    }
}

// The collection made here is kept for the life of the map, so a provider without a release
// function must live at least as long as the map.
void DecorationInfoMapImpl::addFromProvider(
    IContentDecorationDataProvider* provider,
    const std::shared_ptr<const LayoutSettings>& layoutSettings, const qzsdk::Position& start,
    const qzsdk::Position& end) {
    addCollection(std::make_shared<DecorationCollection>(provider, 0, start, end), layoutSettings);
}

void DecorationInfoMapImpl::addFromWeakProvider(
    const std::weak_ptr<IContentDecorationDataProvider>& provider,
    const std::shared_ptr<const LayoutSettings>& layoutSettings, const qzsdk::Position& start,
    const qzsdk::Position& end) {
    addCollection(std::make_shared<DecorationCollection>(provider, 0, start, end), layoutSettings);
}

// Resolves and places each record, then rebuilds the record list from the items that remain.
void DecorationInfoMapImpl::addCollection(
    const std::shared_ptr<DecorationCollection>& collection,
    const std::shared_ptr<const LayoutSettings>& layoutSettings) {
    if (!collection) return;
    // The map keeps the collection because the items are built with the addresses of records
    // inside its array, which must not be released while they are in use.
    collections_.push_back(collection);
    for (const PositionSpan& record : *collection) addRecord(record, layoutSettings.get());
    // Done after the loop, since a note added late can push out items placed earlier, including
    // those of previous collections.
    refreshRecords();
}

// Filters a record by the disabled features and by what the page suppresses, then passes it to the
// method for its kind. Both filters look at the resolved id, so they also catch client styles that
// resolve to a filtered kind.
void DecorationInfoMapImpl::addRecord(const PositionSpan& record,
                                      const LayoutSettings* layoutSettings) {
    const uint32_t resolved =
        styleStorage_ ? StyleStorage::resolveStyleId(*styleStorage_, record.styleId) : 0;
    if (layoutSettings != nullptr && layoutSettings->disabledFeatures.count(resolved) != 0) return;
    if (isSuppressedByPage(record, resolved)) return;
    switch (resolved) {
        case 1: {
            const auto page = page_.lock();
            // On this kind of page a note gets an icon beside its last character. On other kinds
            // it is tied to a component that the layout has already placed.
            if (page && page->getLayoutKind() == kFirstPageKind) {
                const auto* note = dynamic_cast<const NotesPayload*>(record.payload.get());
                const bool dark = isDarkTheme(documentOfPage(*page), themeOfPage(*page));
                // A payload that is not a NotesPayload, or no payload, counts as note kind 0.
                addNoteIconItem(record, selectNoteIcon(dark, note ? note->getKind() : 0));
            } else {
                addComponentNoteItem(record);
            }
            break;
        }
        case 2:
            addNoteIconItem(record, 13);
            break;
        case 3:
            addCrowdMarkItem(
                record, layoutSettings != nullptr && layoutSettings->sharedHighlightLineExtent);
            break;
        case 4:
            addTalvenItem(record);
            break;
        case 7:
            addFootnoteItem(record);
            break;
        case StyleStorage::kHighlightKind:
        case StyleStorage::kGraphicalHighlightKind:
        case StyleStorage::kUnderlineKind:
            addHighlightItem(record);
            break;
        default:
            // 0, 5, 6 and unknown styles put nothing on the page.
            break;
    }
}

// One shared position is enough to drop the whole record; it is not cut down to the part that
// remains.
bool DecorationInfoMapImpl::isSuppressedByPage(const PositionSpan& record,
                                               uint32_t resolved) const {
    const auto page = page_.lock();
    if (!page) {
        logMapError("RenderDocPage deleted, decoration being skipped.");
        // A missing page does not suppress. The methods for highlights, notes and footnotes lock
        // the page again and give up there.
        return false;
    }
    const auto& table = page->getSuppressedDecorations();
    const auto found = table.find(resolved);
    if (found == table.end() || !found->second || !positionInfo_) return false;
    qzsdk::__PositionSet range;
    positionInfo_->getPositionRanges(record.first, record.last, range);
    for (const auto& [element, span] : found->second->ranges()) {
        const auto start = static_cast<int32_t>(span.first.value());
        const auto length = static_cast<int32_t>(span.second.value());
        std::pair<int, int> shared;
        // The end passed is inclusive, so start 100 and length 5 ask about 100 to 104. An empty
        // span is skipped first, as its end would lie before its start. A result of 0 means the
        // two overlap.
        if (length > 0 && range.intersection(element, start, start + length - 1, shared) == 0) {
            return true;
        }
    }
    return false;
}

// Fills two parallel lists, where containers[i] is the container behind rects[i] and may be null.
// Success also promises at least one rectangle, which callers rely on when they use back().
int DecorationInfoMapImpl::getRangeRects(const PositionSpan& record, std::vector<RectInfo>& rects,
                                         std::vector<const Container*>& containers) const {
    rects.clear();
    containers.clear();
    const auto page = page_.lock();
    if (!page) {
        logMapError("RenderDocPage deleted, unable to get rects from page root.");
        return SessionResult::Failure;
    }
    qzsdk::__PositionSet set;
    if (positionInfo_) positionInfo_->getPositionRanges(record.first, record.last, set);
    std::vector<Rectangle> found;
    const int result = page->collectRectsForPositions(record.first, record.last, set, found,
                                                      &containers, {}, nullptr, nullptr);
    if (result != SessionResult::Success) return result;
    // Makes the lists equally long, with null for a rectangle that has no container, so that one
    // index serves both.
    containers.resize(found.size(), nullptr);
    for (size_t i = 0; i < found.size(); ++i) {
        rects.push_back(RectInfo::fromContainer(found[i], containers[i]));
    }
    return found.empty() ? SessionResult::Failure : SessionResult::Success;
}

// Collects the rectangles of the range, drops those that should not be marked, and adds either a
// plain item or, for documents with graphical highlights, one with merged rectangles and an
// outline.
void DecorationInfoMapImpl::addHighlightItem(const PositionSpan& record) {
    const auto page = page_.lock();
    if (!page) {
        logMapError("RenderDocPage deleted, unable to add highlight decoration.");
        return;
    }
    std::vector<RectInfo> rects;
    std::vector<const Container*> containers;
    if (getRangeRects(record, rects, containers) != SessionResult::Success) return;
    const bool underline = (record.styleId & StyleStorage::kUnderlineKind) != 0;
    // Runs from the end so that an erase does not move the entries still to be visited: after
    // removing index 2 of 4, index 1 is where it was. Both lists lose the same index and stay
    // paired.
    for (size_t i = containers.size(); i-- > 0;) {
        const Container* c = containers[i];
        // A picture is inline when its direct parent is a text line. It is left out for underlines
        // but kept for highlights.
        const bool inlinePicture = c != nullptr && c->getContentType() == kMapImageType &&
                                   c->getParent() != nullptr &&
                                   c->getParent()->getContentType() == kMapTextLineType;
        if (isTcyContainer(c) || (underline && inlinePicture)) {
            rects.erase(rects.begin() + static_cast<long>(i));
            containers.erase(containers.begin() + static_cast<long>(i));
        }
    }
    IDocument* document = documentOfPage(*page);
    if (document == nullptr || !document->hasGraphicalHighlights()) {
        // The rectangles may all have been dropped by now. The item is still added and listed in
        // the records, and drawDecorationItem skips it.
        append(std::make_shared<DecorationMapItem>(std::move(rects), &record));
        return;
    }
    const auto style = styleStorage_ ? styleStorage_->getStyle(record.styleId) : nullptr;
    if (!style) {
        logErrorf("calling DecorationInfoMapImpl::addHighlightItem with an undefined style: %d",
                  static_cast<int>(record.styleId));
        return;
    }
    const DecorationStyle s = DecorationStyle::fromProperties(*style);
    std::vector<RectInfo> merged;
    std::vector<PathSegment> outline;
    // The outline serves the border, so it is asked for only when the style has one; otherwise the
    // item gets an empty outline.
    mergeRectangles(rects, containers, &merged, s.borderWidth > 0.0f ? &outline : nullptr);
    append(std::make_shared<DecorationMapHighlightItem>(std::move(merged), std::move(outline),
                                                        &record));
}

// Measures the icon, finds its place and adds it if it wins against the items already there.
// acceptItem has to come last, directly before the append, because it removes the items that this
// one displaces.
void DecorationInfoMapImpl::addNoteIconItem(const PositionSpan& record, uint32_t iconIndex) {
    const std::shared_ptr<Icon> icon = Icon::getBuiltinIcon(iconIndex, AbstractGC::defaultType());
    if (!icon) return;
    Rectangle r;
    if (computeNoteIconRect(record, *icon, r) != SessionResult::Success) return;
    const auto* note = dynamic_cast<const NotesPayload*>(record.payload.get());
    auto item = std::make_shared<DecorationNoteItem>(std::vector<RectInfo>{RectInfo(r)}, &record, 0,
                                                     note != nullptr ? note->getKind() : 0);
    if (acceptItem(item)) append(std::move(item));
}

// Places the icon beside the last printable character of the range and gives it the icon's own
// size. It fails when the range has no rectangle on the page or no printable character to attach
// to.
int DecorationInfoMapImpl::computeNoteIconRect(const PositionSpan& record, const Icon& icon,
                                               Rectangle& out) const {
    const auto page = page_.lock();
    if (!page) {
        logMapError("RenderDocPage deleted, unable to acquire notes rect.");
        return SessionResult::Failure;
    }
    // The range is narrowed to its last position, since the icon belongs to the end of the note
    // and not to its whole text.
    PositionSpan at{nullptr, record.last, record.last, record.styleId};
    std::vector<RectInfo> rects;
    std::vector<const Container*> containers;
    int result = getRangeRects(at, rects, containers);
    if (result != SessionResult::Success) return result;
    if (const auto* line = dynamic_cast<const TextLine*>(containers.back())) {
        const qzsdk::Position printable = line->getNearestPrintablePosition(record.last, true);
        unsigned printableId = 0;
        unsigned startId = 0;
        // The nearest printable character may lie before the range. For a range starting at id 50,
        // a character at 51 is used, while one at 48 is refused, as the icon would then sit on
        // text outside the note.
        if (printable.getElementID() == 0 || !positionInfo_ ||
            positionInfo_->getPIDForPosition(printable, printableId) != 0 ||
            positionInfo_->getPIDForPosition(record.first, startId) != 0 || printableId < startId) {
            return SessionResult::Failure;
        }
        // The first rectangle belonged to the original last position, so the lists are filled
        // again for the character actually chosen.
        at.first = at.last = printable;
        result = getRangeRects(at, rects, containers);
        if (result != SessionResult::Success) return result;
    }
    const Rectangle& last = rects.back().rect;
    const Container* owner = containers.back();
    const auto width = static_cast<float>(icon.getWidth());
    const auto height = static_cast<float>(icon.getHeight());
    const bool rightToLeft = owner != nullptr && owner->getDirectionAt(at.last) == 1;
    // With the character from 100 to 110 and an icon 16 wide, x is 110, or 84 for right-to-left
    // text, where the icon goes on the other side.
    out = {rightToLeft ? last.left() - width : last.right(), last.top(), width, height};
    IDocument* document = documentOfPage(*page);
    const bool graphical = document != nullptr && document->hasGraphicalHighlights();
    if (!graphical && rects.back().contentType == kMapTextLineType) {
        // Lines put the icon on their bottom edge, raised onto the upper part of the character.
        const auto* line = dynamic_cast<const TextLine*>(owner);
        const bool vertical = line != nullptr && line->baselineMode == 1;
        const float shift = line != nullptr ? noteIconShift(*line, at.last, vertical) : 0.0f;
        // A bottom of 50 and an icon 12 high give y 38, and a negative shift then raises it
        // further. In vertical lines the shift acts on x instead: left 100 and shift -20 give x
        // 120.
        out.y = last.bottom() - height;
        if (vertical) {
            out.x = last.left() - shift;
        } else {
            out.y += shift;
        }
    }
    return SessionResult::Success;
}

// Works out how far to move the icon from the line's edge, from the metrics of the run that holds
// the character. Negative values raise it. A character that is in no run gives 0, which leaves the
// icon on the edge.
float DecorationInfoMapImpl::noteIconShift(const TextLine& line, const qzsdk::Position& character,
                                           bool vertical) {
    const std::vector<TextRun>& runs = line.getRuns();
    const auto run = std::find_if(runs.begin(), runs.end(), [&](const TextRun& r) {
        return line.isPositionInRun(character, r);
    });
    if (run == runs.end()) return 0.0f;
    const std::shared_ptr<fontaccess::FontInstance> font = run->getFontInstance();
    // The loaded font's ascent is preferred, and the run's own value serves when there is no font
    // instance.
    const float ascent = font ? font->getAscent() : run->getFontAscent();
    const float ownShift = font ? font->getBaselineShift() : 0.0f;
    // With ascent 30 and no baseline shift this is -20.1.
    const float rise = -0.67f * ascent - ownShift;
    // Up from the line's bottom to its baseline, by the run's own rise above that baseline,
    // then two thirds of the run's ascent higher.
    const float runRise = line.getDescent() - line.getRunBaselineOffset(*run);
    // With baseline 10, run rise 0 and rise -20.1 the sum is -30.1.
    float s = -line.getBaseline() - runRise + rise;
    // The first run of a line is not taken as superscript here, so it gets the ordinary shift.
    const bool superscript = run != runs.begin() && run->baselineStyle == kMapSuperscript;
    const uint32_t offset = character.getElementOffset().value();
    // The comparison includes the limit: with dropCapChars at 1, offsets 0 and 1 both count.
    const bool dropCap =
        line.dropCapChars > 0 && offset <= static_cast<uint32_t>(line.dropCapChars);
    if (superscript || dropCap) {
        // Horizontal lines add the rise a second time, so -30.1 becomes -50.2. Vertical lines
        // discard the sum and use the run's extent less its depth.
        s = vertical ? -(line.getRunBottom(*run) - line.getRunTop(*run) - line.getRunDepth(*run))
                     : s + rise;
    }
    // A direction in the line, mapped to the page; its y component is what moves the icon.
    const GenericMatrix33<double> toPage = Container::getTransformToAncestor(&line, nullptr, false);
    const double x = vertical ? s : 0.0;
    const double y = vertical ? 0.0 : s;
    // Just the matrix terms that feed y are used, and no translation, because this is a distance
    // and not a point. An unrotated, unscaled horizontal line has m11 equal to 1 and returns s
    // unchanged.
    return static_cast<float>(x * toPage.m01 + y * toPage.m11);
}

// Uses the frame of the component placed at exactly the last position of the record. If none is
// there, nothing is added. The item skips acceptItem, so it neither displaces others nor is
// refused.
void DecorationInfoMapImpl::addComponentNoteItem(const PositionSpan& record) {
    const auto page = page_.lock();
    if (!page) {
        logMapError("RenderDocPage deleted, unable to add component decoration.");
        return;
    }
    for (const auto& [position, container] : page->getComponentPlacements()) {
        if (container == nullptr || position.getElementID() != record.last.getElementID() ||
            !(position.getElementOffset() == record.last.getElementOffset())) {
            continue;
        }
        const Container* parent = container->getParent();
        // A container without a parent has nothing to be measured against, so its own frame is
        // used.
        const Rectangle frame =
            parent != nullptr ? container->getBorderRect(parent, true) : container->getBorderRect();
        const auto* note = dynamic_cast<const NotesPayload*>(record.payload.get());
        append(std::make_shared<DecorationNoteItem>(std::vector<RectInfo>{RectInfo(frame)}, &record,
                                                    1, note != nullptr ? note->getKind() : 0));
        // The first matching placement is enough, so one record gives at most one item here.
        return;
    }
}

// Keeps the rectangles of the whole range as they were found, with no merging and no collision
// check.
void DecorationInfoMapImpl::addFootnoteItem(const PositionSpan& record) {
    std::vector<RectInfo> rects;
    std::vector<const Container*> containers;
    if (getRangeRects(record, rects, containers) != SessionResult::Success || rects.empty()) return;
    append(std::make_shared<FootnoteDecoration>(std::move(rects), &record));
}

// Decides whether a new item may stay among those it overlaps. Priority 0 stands outside the
// contest: such an item is accepted at once, and an existing one with 0 is neither displaced nor
// in the way.
bool DecorationInfoMapImpl::acceptItem(const std::shared_ptr<DecorationMapItem>& item) {
    const int32_t priority = item->getCollisionPriority();
    if (priority == 0) return true;
    // Losers are gathered first and removed only once the item has won. If priority 5 meets an
    // existing 3 and then a 7, the 3 is noted but the 7 refuses the item, and the list stays as it
    // was.
    std::vector<const Item*> evicted;
    for (const RectInfo& p : item->getCollisionRects()) {
        for (const auto& existing : itemList_) {
            const int32_t other = existing->getCollisionPriority();
            if (other == 0) continue;
            bool hits = false;
            for (const RectInfo& q : existing->getCollisionRects()) {
                if (q.rect.intersects(p.rect)) {
                    hits = true;
                    break;
                }
            }
            if (!hits) continue;
            if (other < priority) {
                // The same existing item can be hit by several rectangles of the new one, so it is
                // noted once.
                if (std::find(evicted.begin(), evicted.end(), existing.get()) == evicted.end()) {
                    evicted.push_back(existing.get());
                }
            } else if (other > priority || !item->allowsEqualPriorityOverlap() ||
                       !existing->allowsEqualPriorityOverlap()) {
                return false;
            }
        }
    }
    itemList_.remove_if([&evicted](const std::shared_ptr<Item>& i) {
        return std::find(evicted.begin(), evicted.end(), i.get()) != evicted.end();
    });
    return true;
}

void DecorationInfoMapImpl::append(std::shared_ptr<DecorationMapItem> item) {
    itemList_.push_back(std::move(item));
}

// Numbers the items from 0 in list order, and an item without a record uses no number. The ids are
// given out afresh after each collection, so they must not be kept across calls.
void DecorationInfoMapImpl::refreshRecords() {
    records_.clear();
    uint32_t id = 0;
    for (const auto& item : itemList_) {
        const PositionSpan* span = item->getDecoration();
        if (span != nullptr) add(id++, {span->first, span->last, span->styleId});
    }
}

// Gives the transform from the page's first component to the page. It is the identity when the
// page is gone, when there is no component, or when the component is the page itself.
GenericMatrix33<double> DecorationInfoMapImpl::getPageTransform() const {
    const auto page = page_.lock();
    if (!page) {
        logMapError("RenderDocPage deleted, page transform being treated as identity.");
        return GenericMatrix33<double>::identity();
    }
    auto* root = const_cast<RenderDocPage*>(page.get());
    const Container* component = root->findFirstWithComponent();
    if (component == nullptr || component == page.get()) return GenericMatrix33<double>::identity();
    return Container::getTransformToAncestor(component, page.get(), true);
}

}  // namespace qz
