// A table as it is shown on its page and in its viewer: the size and drawing of a table
// scaled to fit, and the table viewer that a double tap or a pinch on a zoomable table opens,
// with its set-up and the cell it brings into view.
#include <cfloat>
#include <cmath>

#include "qz/graphics/ColorTheme.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/TableCell.h"
#include "qz/render/kinds/TableContent.h"
#include "qz/render/kinds/TableRow.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IPageRoot.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/layout/LocationEvent.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

constexpr int kShownTableViewerKind = 8;
constexpr float kShownTolerance = 1e-4f;
// The viewer lays the table out in this many page widths.
constexpr float kShownViewerWidths = 4.0f;

const Container* firstShownOfType(const Container& c, int type) {
    if (c.getContentType() == type) return &c;
    for (const Container* child : c.getChildren()) {
        if (!child) continue;
        if (const Container* found = firstShownOfType(*child, type)) return found;
    }
    return nullptr;
}

bool shownInside(const Rectangle& r, const Point& p) {
    return p.x >= r.x - kShownTolerance && p.y >= r.y - kShownTolerance &&
           p.x <= r.right() + kShownTolerance && p.y <= r.bottom() + kShownTolerance;
}

}  // namespace

// ---- Scaled to fit -------------------------------------------------------------------------

void TableContent::setSize(float width, float height) {
    const float scale = getScale();
    Scale2FitContainer::setSize(width * scale, height * scale);
}

double TableContent::getTotalScale() const {
    return getScale() * Scale2FitContainer::getTotalScale();
}

GenericMatrix33<double> TableContent::getTransformToParent(bool withPanZoom, bool flag) const {
    GenericMatrix33<double> base = Scale2FitContainer::getTransformToParent(withPanZoom, flag);
    const double scale = getScale();
    if (!withPanZoom || scale <= 0.0 || scale == 1.0) return base;
    const GenericMatrix33<double> scaled = GenericMatrix33<double>::fromLinear(scale, 0.0, 0.0, scale);
    // The rows are scaled first, then placed like the content.
    GenericMatrix33<double> result;
    GenericMatrix33<double>::multiply(result, base, scaled);
    return result;
}

void TableContent::finishLayout(LayoutResult& result, const std::shared_ptr<LayoutContext>& context,
                                const BoxLayoutOutcome* outcome) {
    Scale2FitContainer::finishLayout(result, context, outcome);
    if (!isStacked()) return;
    BoxEdges& border = getMutableBorder();
    for (int side = 0; side < 4; ++side) {
        border.setSide(side, 0.0f, BoxEdges::kSet | BoxEdges::kPixels);
    }
}

float TableContent::getLayoutScale() const {
    const Container* parent = getParent();
    if (!parent || (getFeatureFlags() & kTablePanZoom) != 0) return 1.0f;
    return parent->getInheritedScale();
}

float TableContent::getInheritedFactor() const {
    const Container* parent = getParent();
    if (!parent || (getFeatureFlags() & kTablePanZoom) != 0) return 1.0f;
    return parent->getInheritedFactor();
}

// ---- The table viewer ----------------------------------------------------------------------

bool TableContent::supportsComponentViewer() const {
    const DocumentRender* renderer = getDocumentRender();
    return renderer && renderer->supportsViewer(kShownTableViewerKind);
}

EventResult TableContent::hitTestComponent(const LocationEvent& event, const Point& point) {
    EventResult result = Scale2FitContainer::hitTestComponent(event, point);
    if (result.handled || !shownInside(getBorderRect(), point)) return result;
    DocumentRender* renderer = getDocumentRender();
    if (!renderer) return result;
    const int32_t kind = event.getKind();
    if (kind != Event::kDoubleTap && kind != Event::kPinch) return result;
    const bool opened = renderer->supportsViewer(kShownTableViewerKind) &&
                        openViewer(*renderer, event, kind == Event::kPinch ? 1 : 0);
    result.handled = opened ? 1 : 0;
    return result;
}

bool TableContent::openViewer(DocumentRender& renderer, const LocationEvent& event,
                              int loadingMode) {
    if ((getFeatureFlags() & kTablePanZoom) == 0) return false;
    if (event.getKind() == Event::kPinch) {
        const double scale = event.getScaleFactor();
        // A pinch that does not zoom is taken without opening; zooming out is left alone.
        if (std::fabs(scale - 1.0) < kShownTolerance) return true;
        if (scale < 1.0) return false;
    }
    std::optional<qzsdk::Position> position;
    if (const Container* cell = firstShownOfType(*this, 11)) {
        position = cell->getStartPosition();
    } else {
        position = qzsdk::Position();
    }
    const IPageRoot* page = IPageRoot::of(getRootContainer());
    const int turns = quarterTurns();
    auto config = getViewerConfig(page, position, true, turns == 1 || turns == 3);
    config->loadingMode = static_cast<ComponentViewerLoadingMode>(loadingMode);
    if (const Container* parent = getParent()) {
        config->inheritedProperties =
            std::const_pointer_cast<RenderPropertyList>(parent->getPropertyList());
        const uint32_t fill = parent->getFillColor(true);
        const auto theme = ColorThemeFactory::getColorTheme(eColorThemeWhite);
        const uint32_t background = theme ? theme->getColor1() : 0xffffffffu;
        // Only a colour of its own that differs from the page's keeps the table's colours.
        config->tableColours = fill != background && fill > 0xffffffu;
    }
    std::shared_ptr<qzsdk::IStructure> element = getStructure();
    const Rectangle rect = getBorderRect(getRootContainer(), true);
    return renderer.openContainerViewer(element, rect, std::move(config));
}

std::unique_ptr<ContainerViewerConfig> TableContent::getViewerConfig(
    const IPageRoot* page, const std::optional<qzsdk::Position>& position, bool withOpenClose,
    bool vertical) {
    auto config = std::make_unique<ContainerViewerConfig>();
    config->minFontSize = 10.0;
    config->maxFontSize = 50.0;
    config->baseFontSize = 16.0;
    config->showViewerControls = true;
    config->ownLayoutSettings = false;
    config->tableColours = true;
    config->pageOverlay = true;
    config->verticalLayout = vertical;
    config->loadingMode = kViewerOpenedByDoubleTap;
    config->decorationProvider = nullptr;
    float areaWidth = 0.0f;
    float areaHeight = 0.0f;
    if (page) page->computeContentArea(areaWidth, areaHeight);
    if (vertical) {
        config->availableHeight = kShownViewerWidths * areaHeight;
        config->availableWidth = FLT_MAX;
    } else {
        config->availableWidth = kShownViewerWidths * areaWidth;
        config->availableHeight = FLT_MAX;
    }
    config->useAvailableWidth = true;
    config->useAvailableHeight = true;
    // The viewer shows the table at its own size: it is not scaled to fit there.
    config->adjustProperties = [](qzsdk::__PropertyList& list) {
        PropertyValue features = list.getProperty(qzSymbol("qz.table_features"));
        if (removeFromListValue(features, qzSymbol("scale_fit"))) {
            list.setProperty(qzSymbol("qz.table_features"), features);
        }
    };
    if (withOpenClose) {
        const auto standard = ContainerViewerConfig::createContainerViewerConfig(config->loadingMode);
        config->onOpen = standard->onOpen;
        config->onClose = standard->onClose;
    }
    config->targetArea = [position](const std::shared_ptr<RenderDocPage>& shown) {
        const IPageRoot* root = IPageRoot::of(shown.get());
        if (!root || !position) return Rectangle{};
        const Container& page = root->getPageContainer();
        const Container* found = firstShownOfType(page, 10);
        if (!found) return Rectangle{};
        auto* table = const_cast<TableContent*>(static_cast<const TableContent*>(found));
        const Container* child = table->findChildAtPosition(*position);
        return child ? child->getBorderRect(&page, true) : Rectangle{};
    };
    return config;
}

Container* TableContent::findChildAtPosition(const qzsdk::Position& position) {
    if (position.getElementID() != getElementId()) return nullptr;
    double r = 0.0;
    double c = 0.0;
    if (!position.getElementOffset().asPoint(r, c)) return this;
    for (Container* child : getChildren()) {
        if (!child || child->getContentType() != 12) continue;
        auto* row = static_cast<TableRow*>(child);
        if (row->getIndex() != static_cast<int32_t>(r)) continue;
        for (Container* cell : row->getChildren()) {
            if (!cell || cell->getContentType() != 11) continue;
            if (static_cast<TableCell*>(cell)->getGridIndex().second == static_cast<uint32_t>(c)) {
                return cell;
            }
        }
        return row;
    }
    return this;
}

}  // namespace qz
