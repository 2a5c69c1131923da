// How far a page's main content lies from the page's edges, computed once when the layout
// finishes the page, and the margins an illustrated book's page gives up where its content is
// inset beyond them.
#include <algorithm>

#include "qz/render/layout/ContainerUtils.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/layout/IDocument.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/tree/PageQueries.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

namespace {

// The width a further page of a spread adds: its margin width, or that of its first
// scale-to-fit descendant when it is not scale-to-fit itself.
float spreadPageWidth(const Container& page) {
    const Container* shown = &page;
    if (!ContainerUtils::isScaleFitLayout(&page)) {
        if (const Container* fit = findFirstScaleFitDescendant(&page)) shown = fit;
    }
    return shown->getMarginRect().width;
}

// One side a page may trim: the second part of its margin, the whole margin and the padding
// that shows it on the page, with the index of its inset (left, top, right, bottom).
struct TrimmedSide {
    Margin::en second;
    Margin::en total;
    qzsdk::SymbolID padding;
    size_t inset;
};
constexpr TrimmedSide kTrimmedSides[] = {
    {Margin::TopSecond, Margin::Top, qzsdk::qzSymbol("padding_top"), 1},
    {Margin::BottomSecond, Margin::Bottom, qzsdk::qzSymbol("padding_bottom"), 3},
    {Margin::RightSecond, Margin::Right, qzsdk::qzSymbol("padding_right"), 2},
    {Margin::LeftSecond, Margin::Left, qzsdk::qzSymbol("padding_left"), 0},
};
constexpr double kTrimTolerance = 0.0001;

}  // namespace

bool RenderDocPage::trimMargins(const std::array<float, 4>& insets) {
    DocumentRender* renderer = getDocumentRender();
    IDocument* document = renderer != nullptr ? renderer->getDocument() : nullptr;
    const std::shared_ptr<LayoutSettings> settings =
        renderer != nullptr ? renderer->getLayoutSettings() : nullptr;
    if (document == nullptr || !settings || !settings->marginTrimming ||
        !document->isIllustratedLayout()) {
        return false;
    }
    bool changed = false;
    for (const TrimmedSide& side : kTrimmedSides) {
        double second = 0.0;
        if (!settings->getMargin(side.second, second, SettingUnit::Pixels) ||
            !(second > kTrimTolerance) ||
            !(static_cast<double>(insets[side.inset]) - second > kTrimTolerance)) {
            continue;
        }
        settings->setMargin(side.second, 0.0, SettingUnit::Pixels);
        double total = 0.0;
        if (!settings->getMargin(side.total, total, SettingUnit::Pixels)) total = 0.0;
        getOrientedProperties().setProperty(
            side.padding, makeLengthPropertyValue(static_cast<float>(total), 0), true);
        changed = true;
    }
    if (changed) {
        mutableBoxModel().readFromProperties(getOrientedProperties(),
                                             getBoxModel().getQuarterTurns());
    }
    return changed;
}

void RenderDocPage::computeContentInsets() {
    Container* content = getFirstContentContainer();
    if (content == nullptr) return;
    const Rectangle box = content->getContentRect();
    const bool withPanZoom = !ContainerUtils::isScaleFitLayout(content);
    // The chain maps the content box's own coordinates, whose origin is the box's top left
    // corner, to the page: it holds the container's place, relative shift and content offset.
    GenericMatrix33<double> toPage =
        Container::getTransformChainReversed(content, this, withPanZoom);
    const auto origin = toPage.transformPoint(static_cast<double>(box.left() - box.x),
                                              static_cast<double>(box.top() - box.y), 1.0);
    const double scaleX = toPage.m00;
    const double scaleY = toPage.m11;
    double contentWidth = std::abs(box.width) * scaleX;
    if (isSpreadPage()) {
        if (const Container* spread = findFirstSpreadDescendant(this)) {
            const auto& pages = spread->getChildren();
            for (size_t i = 1; i < pages.size(); ++i) {
                if (pages[i] != nullptr) contentWidth += spreadPageWidth(*pages[i]) * scaleX;
            }
        }
    }
    const Rectangle margins = getMarginRect();
    const double left = std::max(0.0, origin.x);
    const double top = std::max(0.0, origin.y);
    const double right = std::max(0.0, margins.right() - left - contentWidth);
    const double bottom = std::max(0.0, margins.bottom() - top - std::abs(box.height) * scaleY);
    contentInsets_ = {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                      static_cast<float>(bottom)};
    trimMargins(contentInsets_);
    contentInsetsValid_ = true;
}

bool RenderDocPage::getContentInsets(std::array<float, 4>& insets) const {
    if (!contentInsetsValid_) return false;
    insets = contentInsets_;
    return true;
}

}  // namespace qz
