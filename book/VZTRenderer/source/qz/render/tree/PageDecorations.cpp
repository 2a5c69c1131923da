// A page's decoration map: the decorations its renderer's sources have for the page's range,
// built on request, shared with readers and dropped when they change; and whether the page
// shows colour through its theme or its decorations.
#include <mutex>

#include "model/IBookPositionInfo.h"
#include "qz/graphics/ColorUtils.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/tree/PageQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Widens [first, last] to the start and end of the page's scale-to-fit content when the
// position ids say they lie outside it; the range stays when a conversion fails.
void widenToScaleFitContent(const RenderDocPage& page, qzsdk::IBookPositionInfo& info,
                            qzsdk::Position& first, qzsdk::Position& last) {
    const Container* fit = findFirstScaleFitDescendant(&page);
    if (fit == nullptr) return;
    const qzsdk::Position start = fit->getStartPosition();
    const qzsdk::Position end = fit->getEndPosition();
    unsigned firstId = 0, lastId = 0, startId = 0, endId = 0;
    // Only the ids can tell which position comes first, so all four are needed before either end
    // may move.
    if (info.getPIDForPosition(first, firstId) != 0 || info.getPIDForPosition(last, lastId) != 0 ||
        info.getPIDForPosition(start, startId) != 0 || info.getPIDForPosition(end, endId) != 0) {
        return;
    }
    // Each end moves on its own and only outwards: a page with ids 100 to 200 and content with ids
    // 90 to 150 gives 90 to 200.
    if (startId < firstId) first = start;
    if (endId > lastId) last = end;
}

// True when either property holds a number that is a colour other than gray. A property that is
// missing or not a number is passed over.
bool decorationStyleHasColour(const qzsdk::__PropertyList& style) {
    for (const qzsdk::SymbolID name : {qzsdk::qzSymbol("color"), qzsdk::qzSymbol("fill_color")}) {
        const qzsdk::PropertyValue v = style.getProperty(name);
        if (v.isNumber() && !isGrayColor(v.asUnsignedInt())) return true;
    }
    return false;
}

}  // namespace

// Returns null until buildDecorationMap has succeeded. The caller gets a shared reference, so its
// map stays alive after releaseDecorationMap.
std::shared_ptr<DecorationInfoMapImpl> RenderDocPage::getDecorationMap() const {
    std::lock_guard<std::mutex> lock(decorationMutex_);
    return decorationMap_;
}

std::shared_ptr<DecorationInfoMapImpl> RenderDocPage::buildDecorationMap() {
    // Held for the whole build, so callers on two threads get the same map. The mutex is not
    // recursive: nothing called during the build may come back to this page's map methods on the
    // same thread.
    std::lock_guard<std::mutex> lock(decorationMutex_);
    if (decorationMap_) return decorationMap_;
    DocumentRender* renderer = getDocumentRender();
    if (renderer == nullptr) return nullptr;
    auto map = std::make_shared<DecorationInfoMapImpl>(weakThis_);
    qzsdk::Position first = firstPosition_;
    qzsdk::Position last = lastPosition_;
    IDocument* document = renderer->getDocument();
    // Only documents with graphical highlights need the wider range, and comparing the ends needs
    // the position info.
    if (document != nullptr && document->hasGraphicalHighlights() && positionInfo_) {
        widenToScaleFitContent(*this, *positionInfo_, first, last);
    }
    const std::shared_ptr<const LayoutSettings> settings = renderer->getLayoutSettings();
    map->addFromProvider(renderer->getDecorationProvider(), settings, first, last);
    const std::weak_ptr<IContentDecorationDataProvider> second = renderer->getHighlightProvider();
    // The second source is held weakly and may be gone by now; the map is then built from the
    // first one alone.
    if (!second.expired()) map->addFromWeakProvider(second, settings, first, last);
    // Stored only once the sources have been added. The early return for a missing renderer stores
    // nothing, so a later call tries again.
    decorationMap_ = map;
    return decorationMap_;
}

// Drops only the page's own reference; the next buildDecorationMap reads the sources afresh.
void RenderDocPage::releaseDecorationMap() {
    std::lock_guard<std::mutex> lock(decorationMutex_);
    decorationMap_.reset();
}

bool RenderDocPage::showsColorDecorations() const {
    DocumentRender* renderer = getDocumentRender();
    std::shared_ptr<IColorTheme> theme;
    if (renderer != nullptr && renderer->getRenderSettings()) {
        theme = renderer->getRenderSettings()->colorTheme;
    }
    // A page without a renderer, settings or a theme of its own is judged by the white theme.
    if (!theme) theme = ColorThemeFactory::getColorTheme(eColorThemeWhite);
    if (theme && (!isGrayColor(theme->getColor0()) || !isGrayColor(theme->getColor1()))) {
        return true;
    }
    // Reads the map without building it. If none has been built, the decorations add nothing and
    // the theme alone has decided.
    const std::shared_ptr<DecorationInfoMapImpl> map = getDecorationMap();
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    const std::shared_ptr<StyleStorage> styles =
        document != nullptr ? StyleStorage::get(document, false) : nullptr;
    if (!map || !styles) return false;
    for (const auto& entry : map->getItemList()) {
        const PositionSpan* item = entry->getDecoration();
        if (item == nullptr) continue;
        const uint32_t kind = StyleStorage::resolveStyleId(*styles, item->styleId);
        // This kind counts by having a payload, whatever its style says, while a highlight counts
        // only when its style has a colour.
        if (kind == 1 && item->payload) return true;
        if (kind == StyleStorage::kHighlightKind) {
            const auto style = styles->getStyle(item->styleId);
            if (style && decorationStyleHasColour(*style)) return true;
        }
    }
    return false;
}

}  // namespace qz
