// Ordinal-panel page state sets: discovering the panels of the page, stepping from panel to
// panel, and the active panel.
#include <cmath>
#include <functional>

#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/OrdinalPageStateSet.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/layout/ContainerSymbols.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

// Finds the zoom panels of the main page and steps through them. ensurePanels() collects the
// scale-to-fit containers with their ordinal tables as groups, and scanEntry() turns the entries'
// activate actions into stored panel descriptions. A panel key is a group's container id with a
// 1-based ordinal in its table; (0, 0) is the whole page and also means "no panel". findPanelKey()
// looks for the neighbour of the shown key and, on request, has makePanelPage() run the page's own
// action to create the panel's page. Container pointers kept here belong to the main page, so
// clearPanels() must run before that page goes.
constexpr qzsdk::PropertyName kPanelActivate = qzsdk::qzSymbol("activate");
constexpr qzsdk::PropertyName kPanelTarget = qzsdk::qzSymbol("target");
constexpr qzsdk::PropertyName kPanelSource = qzsdk::qzSymbol("source");
constexpr qzsdk::PropertyName kPanelResourceName = qzsdk::qzSymbol("resource_name");
constexpr qzsdk::PropertyName kPanelResourceWidth = qzsdk::qzSymbol("resource_width");
constexpr qzsdk::PropertyName kPanelResourceHeight = qzsdk::qzSymbol("resource_height");
constexpr qzsdk::PropertyName kPanelBackdropStyle = qzsdk::qzSymbol("backdrop_style");
constexpr qzsdk::PropertyName kPanelFillColor = qzsdk::qzSymbol("fill_color");
constexpr qzsdk::PropertyName kPanelFillOpacity = qzsdk::qzSymbol("fill_opacity");
constexpr qzsdk::PropertyName kPanelId = qzsdk::qzSymbol("id");
constexpr int kPanelMaxDepth = 1000;
constexpr int kImageContentType = 2;

// A missing or non-integer property gives 0, which scanEntry() and findContainerById() treat as no
// id.
uint32_t panelIntegerOf(const qzsdk::__PropertyList& list, qzsdk::PropertyName name) {
    const qzsdk::PropertyValue value = list.getProperty(name);
    if (!value.isInteger()) return 0;
    return static_cast<uint32_t>(value.asInt());
}

// Containers of the tree, depth first in pre-order, that match.
void collectPanelContainers(Container* c, int depth, const std::function<bool(Container*)>& match,
                            std::vector<Container*>& out) {
    // The root has depth 0, and anything deeper than 1000 levels is left out, which bounds the
    // recursion.
    if (c == nullptr || depth > kPanelMaxDepth) return;
    if (match(c)) out.push_back(c);
    for (Container* child : c->getChildren()) collectPanelContainers(child, depth + 1, match, out);
}

Container* firstImageInside(Container* c) {
    std::vector<Container*> images;
    collectPanelContainers(
        c, 0, [](Container* x) { return x->getContentType() == kImageContentType; }, images);
    for (Container* image : images) {
        // The walk starts at the container itself, so an image container would find itself first;
        // it is skipped to get an image below it.
        if (image != c) return image;
    }
    return nullptr;
}

// The alpha byte of a backdrop colour after an opacity: 255 from 1 on or below 0.
uint32_t applyPanelOpacity(uint32_t argb, double opacity) {
    // The opacity scales the colour's own alpha instead of replacing it. An alpha of 0xFF with
    // opacity 0.5 gives p = 0.5, and 127.5 is cut to 127, so 0xFF336699 becomes 0x7F336699.
    const double p = (static_cast<double>(argb >> 24) / 255.0) * opacity;
    const uint32_t alpha = (p >= 1.0 || p < 0.0) ? 255u : static_cast<uint32_t>(p * 255.0);
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}

// The first (or last) non-empty entry with an ordinal above (below) the given one; 0 for none.
uint32_t adjacentOrdinal(const std::vector<OrdinalEntry>& table, uint32_t from, bool forward) {
    if (forward) {
        // Ordinal n sits at index n - 1, so starting at index "from" already skips the current
        // entry: from ordinal 2 the search begins at index 2, which is ordinal 3. From 0 it begins
        // with the first entry.
        for (size_t i = from; i < table.size(); ++i) {
            if (table[i].properties) return static_cast<uint32_t>(i + 1);
        }
        return 0;
    }
    // Here i is itself an ordinal. From ordinal 3 the end is 2, so table[1] is tested first. A
    // caller passes size + 1 to start at the last entry, and 0 finds nothing.
    const size_t end = std::min<size_t>(from == 0 ? 0 : from - 1, table.size());
    for (size_t i = end; i > 0; --i) {
        if (table[i - 1].properties) return static_cast<uint32_t>(i);
    }
    return 0;
}

}  // namespace

Container* OrdinalPageStateSet::findContainerById(uint32_t id) {
    PagePtr page = getSubPage(0, 0);
    if (!page || id == 0) return nullptr;
    auto cached = containerCache_.find(id);
    // Cached pointers stay good only as long as the main page's containers, so unload() clears the
    // cache along with the panels.
    if (cached != containerCache_.end()) return cached->second;
    std::vector<Container*> found;
    collectPanelContainers(
        page.get(), 0, [id](Container* c) { return c->getElementId() == id; }, found);
    Container* result = found.empty() ? nullptr : found.front();
    // Only hits are cached; an id that was not found is searched for again on the next call. If
    // several containers carry the id, the first in pre-order wins.
    if (result != nullptr) containerCache_[id] = result;
    return result;
}

void OrdinalPageStateSet::ensurePanels() {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    // Known groups are kept until clearPanels(). A page on which no group was found is searched
    // again on each call.
    if (!groups_.empty()) return;
    PagePtr page = getSubPage(0, 0);
    if (!page) return;
    containerCache_.clear();
    std::vector<Container*> scaleFit;
    collectPanelContainers(
        page.get(), 0, [](Container* c) { return ContainerUtils::isScaleFitLayout(c); }, scaleFit);
    for (Container* c : scaleFit) {
        Container* pageImage = firstImageInside(c);
        PanelGroup group;
        group.containerId = c->getElementId();
        // For connected panels the table is registered by the parent, yet the group keeps the id
        // of the scale-to-fit container itself, which is what panel keys refer to.
        const Container* owner =
            ContainerUtils::hasConnectedPanels(c) && c->getParent() ? c->getParent() : c;
        owner->registerOrdinal(group.table);
        // A container without ordinals forms no group, so findAdjacentEntry() never has to step
        // over an empty table.
        if (group.table.empty()) continue;
        groups_.push_back(group);
        for (const OrdinalEntry& entry : groups_.back().table) scanEntry(entry, pageImage);
    }
}

void OrdinalPageStateSet::scanEntry(const OrdinalEntry& entry, Container* pageImage) {
    // Empty entries stay in the table because their places count as ordinals; they only yield no
    // description.
    if (!entry.properties) return;
    const qzsdk::PropertyValue activate = entry.properties->getProperty(kPanelActivate);
    const std::vector<qzsdk::PropertyValue>* items = nullptr;
    if (!activate.asList(&items) || items == nullptr || items->empty()) return;
    IDocument* document = getRenderer() != nullptr ? getRenderer()->getDocument() : nullptr;
    for (const auto& item : *items) {
        auto list = item.asPropertyList();
        if (!list) continue;
        Panel panel;
        panel.targetId = panelIntegerOf(*list, kPanelTarget);
        panel.sourceId = panelIntegerOf(*list, kPanelSource);
        // An action item describes a panel only if it names both a target and a source; other
        // items of the list are passed over.
        if (panel.targetId == 0 || panel.sourceId == 0) continue;
        Container* target = findContainerById(panel.targetId);
        if (target == nullptr || target->getChildren().empty()) continue;
        // The target is expected to hold its backdrop as first child and the frame as last child,
        // with the image as the frame's first child. A target with a single child uses it for both
        // roles.
        Container* frame = target->getChildren().back();
        if (frame == nullptr || frame->getChildren().empty()) continue;
        Container* image = frame->getChildren().front();
        if (image == nullptr) continue;
        const qzsdk::PropertyValue name = image->getOrientedProperties().getProperty(kPanelResourceName);
        // The image's pixel size is not taken from the layout but looked up in the document's
        // resource properties by the symbol of the resource name.
        if (document != nullptr && name.isSymbol()) {
            if (auto resource = document->getResourceProperties(name.asUnsignedInt())) {
                const qzsdk::PropertyValue w = resource->getProperty(kPanelResourceWidth);
                const qzsdk::PropertyValue h = resource->getProperty(kPanelResourceHeight);
                panel.imageWidth = w.isNumber() ? w.asFloat() : 0;
                panel.imageHeight = h.isNumber() ? h.asFloat() : 0;
            }
        }
        // A zero size would leave nothing to scale by, so such a panel is not stored.
        if (panel.imageWidth == 0 || panel.imageHeight == 0) continue;
        // The frame is measured relative to the target and the image relative to the frame, so
        // imageX and imageY are offsets inside the frame.
        const Rectangle frameBox = frame->getContentRect(target, true);
        panel.frameWidth = frameBox.width;
        panel.frameHeight = frameBox.height;
        const Rectangle imageBox = image->getContentRect(frame, true);
        panel.imageX = imageBox.x;
        panel.imageY = imageBox.y;
        panel.imageRectWidth = imageBox.width;
        panel.imageRectHeight = imageBox.height;
        panel.pageImage = pageImage;
        const qzsdk::PropertyValue owner = entry.properties->getProperty(kPanelId);
        panel.ownerId = owner.isInteger() ? static_cast<uint32_t>(owner.asInt()) : 0;
        Container* backdrop = target->getChildren().front();
        const qzsdk::PropertyValue style =
            backdrop != nullptr ? backdrop->getOrientedProperties().getProperty(kPanelBackdropStyle)
                                : qzsdk::PropertyValue();
        if (auto styleList = style.asPropertyList()) {
            const qzsdk::PropertyValue fill = styleList->getProperty(kPanelFillColor);
            if (fill.isInteger()) {
                uint32_t argb = static_cast<uint32_t>(fill.asInt());
                // A colour with no alpha bits is taken as opaque, before the opacity is applied:
                // 0x00336699 becomes 0xFF336699. Without this step the product with the opacity
                // would be 0.
                if ((argb >> 24) == 0) argb |= 0xFF000000u;
                const qzsdk::PropertyValue opacity = styleList->getProperty(kPanelFillOpacity);
                if (opacity.isNumber()) {
                    argb = applyPanelOpacity(argb, opacity.asFloat());
                }
                panel.backdropColor = argb;
                panel.hasBackdrop = true;
            }
        }
        storePanel(panel);
    }
}

// Looks only at the groups already known and changes nothing. From a panel it tries the rest of
// that panel's group, then the neighbouring group. With group A of three filled entries followed
// by group B, stepping forward from (A, 3) gives the first filled entry of B.
SubPageKey OrdinalPageStateSet::findAdjacentEntry(bool forward) const {
    if (groups_.empty()) return {};
    const SubPageKey shown = currentKey_;
    size_t group = 0;
    if (shown.k0 != 0) {
        auto it = std::find_if(groups_.begin(), groups_.end(),
                               [&](const PanelGroup& g) { return g.containerId == shown.k0; });
        if (it == groups_.end()) return {};
        group = static_cast<size_t>(it - groups_.begin());
        if (uint32_t ordinal = adjacentOrdinal(it->table, shown.k1, forward)) {
            return {it->containerId, ordinal};
        }
    } else {
        // From the whole page only one direction leads to panels: forward if the page was entered
        // forwards, backward if it was entered backwards. The other direction leaves the page.
        if (forward == isEnteredBackwards()) return {};
        group = forward ? 0 : groups_.size() - 1;
        const auto& table = groups_[group].table;
        // One past the last ordinal makes the backward search begin with the last entry: a table
        // of 4 gives 5, and adjacentOrdinal() starts at 4.
        const uint32_t from = forward ? 0 : static_cast<uint32_t>(table.size() + 1);
        if (uint32_t ordinal = adjacentOrdinal(table, from, forward)) {
            return {groups_[group].containerId, ordinal};
        }
    }
    // The neighbouring group, once.
    if (forward ? group + 1 >= groups_.size() : group == 0) return {};
    // Only this one group is tried. If all its entries are empty, the answer is the main key, even
    // when filled groups lie beyond it.
    const PanelGroup& next = groups_[forward ? group + 1 : group - 1];
    const uint32_t from = forward ? 0 : static_cast<uint32_t>(next.table.size() + 1);
    if (uint32_t ordinal = adjacentOrdinal(next.table, from, forward)) {
        return {next.containerId, ordinal};
    }
    return {};
}

SubPageKey OrdinalPageStateSet::findAdjacentEntryInPage(bool forward) {
    ensurePanels();
    return findAdjacentEntry(forward);
}

SubPageKey OrdinalPageStateSet::findPanelKey(bool forward, bool verify) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    SubPageKey key = findAdjacentEntry(forward);
    // The main key can also mean that the groups were not discovered yet, so the search is
    // repeated after ensurePanels().
    if (key.isMain()) key = findAdjacentEntryInPage(forward);
    // The panel's page is made by the page's zoom action, performed here when it is missing.
    if (verify && !key.isMain() && !hasSubPage(key.k0, key.k1)) makePanelPage(key);
    return key;
}

const OrdinalEntry* OrdinalPageStateSet::findEntry(const SubPageKey& key) const {
    for (const PanelGroup& group : groups_) {
        if (group.containerId != key.k0) continue;
        // Ordinal 0 is refused before the subtraction below, which would wrap around in unsigned
        // arithmetic.
        if (key.k1 == 0 || key.k1 > group.table.size()) return nullptr;
        const OrdinalEntry& entry = group.table[key.k1 - 1];
        return entry.properties ? &entry : nullptr;
    }
    return nullptr;
}

bool OrdinalPageStateSet::makePanelPage(const SubPageKey& key) {
    ensurePanels();
    const OrdinalEntry* entry = findEntry(key);
    PagePtr page = getSubPage(0, 0);
    if (entry == nullptr || !page) return false;
    const qzsdk::PropertyValue activate = entry->properties->getProperty(kPanelActivate);
    // The ordinal goes along with the action. Whether a page came of it is judged by hasSubPage()
    // afterwards, not by the call itself.
    page->performAction(activate, static_cast<int32_t>(key.k1));
    return hasSubPage(key.k0, key.k1);
}

SubPageKey OrdinalPageStateSet::getNextPanelKey(bool verify) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    // A main key in the cache means nothing is cached, so "no next panel" is worked out anew each
    // time. With verify set, a cached key counts only while its page exists; otherwise
    // findPanelKey() runs again and may create it.
    if (!cachedNext_.isMain() && (!verify || hasSubPage(cachedNext_.k0, cachedNext_.k1))) {
        return cachedNext_;
    }
    cachedNext_ = findPanelKey(true, verify);
    return cachedNext_;
}

SubPageKey OrdinalPageStateSet::getPreviousPanelKey(bool verify) {
    std::lock_guard<std::recursive_mutex> lock(stateLock_);
    if (!cachedPrevious_.isMain() &&
        (!verify || hasSubPage(cachedPrevious_.k0, cachedPrevious_.k1))) {
        return cachedPrevious_;
    }
    cachedPrevious_ = findPanelKey(false, verify);
    return cachedPrevious_;
}

std::optional<bool> OrdinalPageStateSet::hasNextPanel(bool build) {
    (void)build;
    // Asks without verify, so the answer never creates a panel page.
    return !getNextPanelKey(false).isMain();
}

std::optional<bool> OrdinalPageStateSet::hasPreviousPanel(bool build) {
    (void)build;
    return !getPreviousPanelKey(false).isMain();
}

void OrdinalPageStateSet::enterPage(int context, bool forward) {
    PageStateSet::enterPage(context, forward);
    if (context == 0) {
        selectSubPage(0, 0);
        return;
    }
    if (!rendererInPanelView()) return;
    // Verifying makes the panel's page before selectSubPage() asks for it. If there is no panel in
    // this direction, the page stays as the base class entered it.
    const SubPageKey key = forward ? getNextPanelKey(true) : getPreviousPanelKey(true);
    if (!key.isMain()) selectSubPage(key.k0, key.k1);
}

bool OrdinalPageStateSet::adoptViewState(PageStateSet& other) {
    const SubPageKey key = other.getCurrentKey();
    // The other set may show a panel whose page this set has not made yet. It is made before the
    // base class takes over the view, which happens in either case.
    if (!key.isMain() && !hasSubPage(key.k0, key.k1)) {
        makePanelPage(key);
        if (getRenderer() != nullptr) getRenderer()->setPanelViewActive(true);
    }
    return PageStateSet::adoptViewState(other);
}

void OrdinalPageStateSet::getReadingPosition(qzsdk::Position& out) {
    const SubPageKey key = getCurrentKey();
    if (key.k0 == 0 || key.k1 == 0) {
        PageStateSet::getReadingPosition(out);
        return;
    }
    // On a panel the position comes from the first matching container in pre-order inside the
    // panel's group container, or is a default position if there is none.
    std::vector<Container*> lines;
    collectPanelContainers(
        findContainerById(key.k0), 0, [](Container* c) { return c->getContentType() == 19; },
        lines);
    out = lines.empty() ? qzsdk::Position() : lines.front()->getStartPosition();
}

void OrdinalPageStateSet::activatePanel(uint32_t ordinal) {
    // Cleared first, so that each early return below leaves no active panel and isContainerShown()
    // accepts every container.
    activePanel_ = 0;
    if (ordinal == 0) return;
    const std::vector<Panel> panels = getPanels();
    if (ordinal - 1 >= panels.size()) return;
    const Panel& d = panels[ordinal - 1];
    if (d.pageImage == nullptr) return;
    const qzsdk::PropertyValue name =
        d.pageImage->getOrientedProperties().getProperty(kPanelResourceName);
    if (!name.isSymbol()) return;
    Container* target = findContainerById(d.targetId);
    Container* image = target != nullptr ? firstImageInside(target) : nullptr;
    // The panel becomes active only if its image has the same resource name as the page image. The
    // id stored is that of the image inside the target, not of the target.
    if (image != nullptr &&
        image->getOrientedProperties().getProperty(kPanelResourceName) == name) {
        activePanel_ = image->getElementId();
    }
}

}  // namespace qz
