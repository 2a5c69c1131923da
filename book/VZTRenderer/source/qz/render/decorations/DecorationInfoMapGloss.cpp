// The decorations that lay out text of their own on the page: word glosses placed above their
// word on its line, and the marks and caption of a passage many readers highlighted.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/decorations/GlossItems.h"
#include "qz/render/layout/DocumentRender.h"
#include "qz/render/resources/DecorationInfoMap.h"
#include "qz/render/resources/GlossMetrics.h"
#include "qz/render/resources/Payloads.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/settings/RenderSettings.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextWrapper.h"
#include "qz/render/tree/StandardContainerKinds.h"
#include "qzds/StringTable.h"

namespace qz {

namespace {

// Turns position spans into two kinds of decoration item that carry their own text: a gloss over a
// word, joined to it by connectors, and marks along a passage, the first of which may hold a
// caption. Both paths lock the page, collect rectangles with their containers in matching order
// through getRangeRects, and append the finished item only if acceptItem agrees. A gloss must be
// measured by layoutTalvenText before placeTalvenGloss can position it, and addTalvenItem then
// tests the result against the line's annotations. Marks are placed one rectangle at a time, with
// crowdMarkLineExtent supplying an offset taken from the line's runs.
constexpr int kGlossTextLineType = 19;
// Neither mark size is scaled by dpi: a horizontal rectangle at y 100 with height 20 and a line
// extent of 0 gets a mark from 122.5 to 132.5.
constexpr float kCrowdMarkDistance = 2.5f;
constexpr float kCrowdMarkHeight = 10.0f;

DocumentRender* rendererOfGlossPage(const RenderDocPage& page) {
    return page.getDocumentRender();
}

// The page view's colour theme, the default theme when it has none.
std::shared_ptr<IColorTheme> glossThemeOf(const RenderDocPage& page) {
    DocumentRender* renderer = rendererOfGlossPage(page);
    if (renderer != nullptr && renderer->getRenderSettings() &&
        renderer->getRenderSettings()->colorTheme) {
        return renderer->getRenderSettings()->colorTheme;
    }
    return ColorThemeFactory::getColorTheme(eColorThemeWhite);
}

void setWrapperText(__TextWrapper& wrapper, qzsdk::PropertyName name, const char* text) {
    // The value is made from the wrapper's own string table, and strlen sets its length, so text
    // must be non-null and end in a zero byte.
    wrapper.setProperty(name, qzsdk::PropertyValue::fromString(wrapper.getStringTable(), text,
                                                               static_cast<int>(strlen(text))));
}

// The container the page's decorations are placed in: its component root, else the page.
const Container* componentRootOf(const RenderDocPage& page) {
    // The cast drops const only for the search; the result is held as const again.
    const Container* root = const_cast<RenderDocPage&>(page).findFirstWithComponent();
    return root != nullptr ? root : &page;
}

bool isInlineInLine(const RectInfo& r) {
    return r.inlineInTextLine;
}

}  // namespace

// Fills the wrapper with the payload's text and style, then fits it to get the width and height
// that placement works from. On false the wrapper has not been touched, because every check comes
// before the first setter.
bool DecorationInfoMapImpl::layoutTalvenText(const TalvenPayload& payload, __TextWrapper& wrapper,
                                             float& width, float& height) {
    // Holding the locked pointer keeps the page alive while its renderer, metrics and theme are
    // read.
    const auto page = page_.lock();
    if (!page) {
        logError("RenderDocPage deleted, unable to layout tal ven gloss.");
        return false;
    }
    DocumentRender* renderer = rendererOfGlossPage(*page);
    const std::shared_ptr<const TalvenMetrics> metrics =
        renderer != nullptr ? renderer->getTalvenMetrics() : nullptr;
    if (!metrics) return false;
    wrapper.setColorTheme(glossThemeOf(*page));
    wrapper.setText(payload.getText().c_str(), static_cast<int>(payload.getText().size()));
    // The comparison covers the whole locale, so one that also names a region does not equal plain
    // Chinese and gets Helvetica.
    const bool chinese = metrics->locale == icu::Locale::getChinese();
    setWrapperText(wrapper, qzsdk::qzSymbol("font_family"), chinese ? "STBShusong" : "Helvetica");
    if (payload.isLowConfidence()) {
        wrapper.setProperty(qzsdk::qzSymbol("font_style"),
                            qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("italic")));
    }
    // The fit starts at three quarters of the metrics' font size, rounded down: 22 gives 16.5, so
    // 16.
    glossStartSize_ = static_cast<uint32_t>(std::floor(metrics->fontSize * 12.0f / 16.0f));
    fitTextWrapperToHeight(wrapper, metrics->fontSize, glossStartSize_, width, height);
    return true;
}

// Places a measured gloss above the last rectangle of the range and appends it to rects. On false,
// out and lineRects may already hold partial results, so the caller has to discard them.
bool DecorationInfoMapImpl::placeTalvenGloss(float width, float height,
                                             std::vector<RectInfo>& rects,
                                             const std::vector<const Container*>& containers,
                                             GlossPlacement& out,
                                             std::vector<Rectangle>& lineRects) const {
    const auto page = page_.lock();
    if (!page) {
        logError("RenderDocPage deleted, unable to add gloss rect info.");
        return false;
    }
    DocumentRender* renderer = rendererOfGlossPage(*page);
    const auto metrics = renderer != nullptr ? renderer->getTalvenMetrics() : nullptr;
    // rects and containers are read by the same index below, so their sizes must match, and the
    // last entry must be a text line because the gloss is anchored to it.
    if (!metrics || rects.empty() || rects.size() != containers.size() ||
        rects.back().contentType != kGlossTextLineType) {
        return false;
    }
    const auto* line = dynamic_cast<const TextLine*>(containers.back());
    if (line == nullptr || line->getParent() == nullptr) return false;
    size_t t = rects.size() - 1;
    while (t > 0 && rects[t].contentType != kGlossTextLineType) --t;
    const Rectangle target = rects[t].rect;

    // The line's horizontal extent on the page.
    const Container* parent = line->getParent();
    const GenericMatrix33<double> toRoot =
        Container::getTransformToAncestor(parent, componentRootOf(*page), false);
    // The margin rectangle is in the parent's coordinates. Adding the horizontal translation m20
    // moves its left edge to the component root, where the range's rectangles are compared with
    // it.
    const Rectangle margin = line->getMarginRect(parent, true);
    const float left = margin.x + static_cast<float>(toRoot.m20);
    const float right = left + margin.width;
    // A gloss wider than its line is refused; this also guarantees that the clamping further down
    // can satisfy both edges.
    if (width > margin.width) return false;
    // The line's own annotations keep their room.
    for (const std::vector<Rectangle>& list : line->getAnnotationRects()) {
        // Annotation rectangles are relative to the line's margin box, so they are shifted by its
        // origin before the transform to the root.
        for (Rectangle r : list) {
            r.x += margin.x;
            r.y += margin.y;
            lineRects.push_back(Rectangle::transform(r, toRoot));
        }
    }

    const float gap = metrics->gap;
    const float offset = metrics->lineOffset;
    // Stacked upwards from the word: with target.y 100, gap 2 and offset 3 the connectors run from
    // 95 to 98, and a gloss 10 high runs from 83 to 93.
    const float y = target.y - gap - offset;
    Rectangle g;
    // The space over a single word is cut in two: for x 40 and width 20 the connector covers 40 to
    // 50 and g covers 50 to 60, so g.x is the word's middle.
    if (rects.size() == 1) {
        out.connectors.push_back({target.x, y, target.width / 2, offset});
        g = {target.x + target.width / 2, y, target.width / 2, offset};
    } else {
        g = {target.x, y, target.width, offset};
        for (size_t i = 0; i < rects.size(); ++i) {
            if (i == t) continue;
            const RectInfo& r = rects[i];
            const Container* c = containers[i];
            if (isInlineInLine(r)) {
                // An inline object too tall for the gap would be covered.
                if (c == nullptr || c->getParent() == nullptr ||
                    !(c->getParent()->getHeight() > height + r.rect.height)) {
                    return false;
                }
            } else if (c == line) {
                // Pieces on the same line widen g: 10 to 30 and 30 to 50 give x 10 and width 40.
                // Only widths are summed, so a space between pieces is not counted.
                g.x = std::min(g.x, r.rect.x);
                g.width += r.rect.width;
            } else {
                // A piece in another container gets a connector of its own across its full width.
                // Setting split then keeps g whole and turns off centring.
                out.connectors.push_back({r.rect.x, r.rect.y - gap - offset, r.rect.width, offset});
                out.split = true;
            }
        }
        // Without a split, the joined width is halved as for a single word, so g.x again becomes
        // the middle that the gloss is centred on.
        if (!out.split) {
            out.connectors.push_back({g.x, g.y, g.width / 2, offset});
            g.x += g.width / 2;
            g.width /= 2;
        }
    }
    Rectangle gloss{g.x, y - height - gap, width, height};
    if (!out.split) {
        // Centred on g.x, then pushed inside the line: with g.x 95, width 30 and a right edge of
        // 100, the gloss would span 80 to 110 and moves to x 70.
        gloss.x = g.x - width / 2;
        if (gloss.x < left) gloss.x = left;
        if (gloss.x + width > right) gloss.x = right - width;
    }
    out.glossBox = g;
    // Taken before the append, so it is the index the gloss is about to get.
    out.glossIndex = rects.size();
    rects.emplace_back(gloss);
    return true;
}

// Builds the gloss item for one record, giving up without an item as soon as a step fails. The
// checks on the payload and line direction come before the text layout.
void DecorationInfoMapImpl::addTalvenItem(const PositionSpan& record) {
    const auto page = page_.lock();
    if (!page) {
        logError("RenderDocPage deleted, unable to add tal ven decoration.");
        return;
    }
    const auto* payload = dynamic_cast<const TalvenPayload*>(record.payload.get());
    if (payload == nullptr || payload->getType() != BasePayload::kTalven ||
        payload->getText().empty()) {
        return;
    }
    std::vector<RectInfo> rects;
    std::vector<const Container*> containers;
    if (getRangeRects(record, rects, containers) != SessionResult::Success || rects.empty()) return;
    for (size_t i = 0; i < containers.size(); ++i) {
        // Glosses go over horizontal lines only.
        if (containers[i] != nullptr && containers[i]->getContentType() == kGlossTextLineType &&
            !rects[i].horizontal) {
            return;
        }
    }
    std::shared_ptr<__TextWrapper> wrapper = __TextWrapper::getTextWrapper();
    float width = 0.0f;
    float height = 0.0f;
    if (!wrapper || !layoutTalvenText(*payload, *wrapper, width, height)) return;
    GlossPlacement placement;
    std::vector<Rectangle> lineRects;
    if (!placeTalvenGloss(width, height, rects, containers, placement, lineRects)) return;
    placement.lowConfidence = payload->isLowConfidence();
    if (placement.lowConfidence) {
        const Rectangle& gloss = rects[placement.glossIndex].rect;
        // The icon is a square as high as the gloss, directly to its right. Its rectangle is built
        // before emplace_back runs, so the gloss reference is still valid when it is read.
        placement.iconIndex = rects.size();
        rects.emplace_back(Rectangle{gloss.x + gloss.width, gloss.y, height, height});
    }
    const int dpi = layoutSettings_ ? layoutSettings_->dpi : 0;
    // The width is 0.4 point in device pixels, about 1.67 at 300 dpi; without a dpi it falls back
    // to 2.
    placement.connectorLineWidth = dpi != 0 ? 0.4 * dpi / 72.0 : 2.0;
    // rects and placement move together because glossIndex and iconIndex point into rects.
    auto item = std::make_shared<DecorationMapTalvenItem>(std::move(rects), &record,
                                                          std::move(wrapper), std::move(placement));
    // One overlap with the line's own annotations drops the whole gloss; it is not moved
    // elsewhere.
    for (const RectInfo& c : item->getCollisionRects()) {
        for (const Rectangle& l : lineRects) {
            if (c.rect.intersects(l)) return;
        }
    }
    if (acceptItem(item)) append(std::move(item));
}

// Returns how far a mark must shift from its rectangle to follow the line's runs, or 0 for a
// container that is not a text line or has no runs.
float DecorationInfoMapImpl::crowdMarkLineExtent(const Container& container, bool vertical,
                                                 const GenericMatrix33<double>& inverse,
                                                 const Container* pageRoot) const {
    const auto* line = dynamic_cast<const TextLine*>(&container);
    if (line == nullptr || line->getRuns().empty()) return 0.0f;
    // Seeded from the first run, not from zero, so that lines whose values all lie on one side of
    // zero still give a true extreme.
    float topExtent = line->getRunTop(line->getRuns().front());
    float bottomExtent = line->getRunBottom(line->getRuns().front());
    for (const TextRun& run : line->getRuns()) {
        topExtent = std::max(topExtent, line->getRunTop(run));
        bottomExtent = std::min(bottomExtent, line->getRunBottom(run));
    }
    const float descent = line->getDescent();
    topExtent -= descent;
    bottomExtent -= descent;
    GenericMatrix33<double> m = Container::getTransformToAncestor(line, pageRoot, false);
    // Combines the line's transform with the inverse of the root's own, so the extent is in the
    // same space as the caption's page edge.
    GenericMatrix33<double>::multiply(m, inverse, m);
    if (vertical) {
        // A vertical line is measured by transforming a box without width: its height turns into
        // width when the transform rotates it.
        const Rectangle r = Rectangle::transform({0.0f, 0.0f, 0.0f, descent - topExtent}, m);
        return r.width;
    }
    return bottomExtent * static_cast<float>(m.m11);
}

// Adds one mark for each rectangle that is not an inline image, and a caption on the first mark
// when the payload has text. A missing payload or wrapper costs only the caption.
void DecorationInfoMapImpl::addCrowdMarkItem(const PositionSpan& record, bool lineExtentFlag) {
    const auto page = page_.lock();
    if (!page) {
        logError("RenderDocPage deleted, unable to add crowd mark decoration.");
        return;
    }
    std::vector<RectInfo> rects;
    std::vector<const Container*> containers;
    if (getRangeRects(record, rects, containers) != SessionResult::Success) return;
    const Container* root = componentRootOf(*page);
    // Undoes the root's transform into its parent; a root without a parent needs no correction.
    const GenericMatrix33<double> inverse =
        root->getParent() != nullptr
            ? Container::getTransformToAncestor(root, root->getParent(), false).inverted()
            : GenericMatrix33<double>::identity();
    const auto* payload = dynamic_cast<const CrowdMarkPayload*>(record.payload.get());
    const bool noCaption = payload == nullptr || payload->getText().empty();
    bool useLineExtent = noCaption && lineExtentFlag;
    std::shared_ptr<__TextWrapper> wrapper = __TextWrapper::getTextWrapper();
    const std::shared_ptr<IColorTheme> theme = glossThemeOf(*page);
    const Rectangle pageEdge = Rectangle::transform(page->getBorderRect(), inverse);
    std::vector<RectInfo> labels;
    bool first = true;
    for (size_t i = 0; i < rects.size() && i < containers.size(); ++i) {
        const RectInfo& r = rects[i];
        if (r.inlineInTextLine) continue;
        const Container* c = containers[i];
        const bool vertical = !r.horizontal;
        // Vertical text needs the extent even with a caption, and the switch stays on for the
        // rectangles after it.
        if (vertical) useLineExtent = true;
        const float e = useLineExtent && c != nullptr && c->getContentType() == kGlossTextLineType
                            ? crowdMarkLineExtent(*c, vertical, inverse, root)
                            : 0.0f;
        // For vertical text the mark's width holds the rectangle's height, so width is the length
        // along the text in both directions. placeCrowdMarkCaption relies on this.
        RectInfo mark = RectInfo::fromContainer(
            vertical ? Rectangle{r.rect.x + e + kCrowdMarkDistance, r.rect.y, r.rect.height,
                                 kCrowdMarkHeight}
                     : Rectangle{r.rect.x, r.rect.y + r.rect.height + e + kCrowdMarkDistance,
                                 r.rect.width, kCrowdMarkHeight},
            c);
        // Inline images skip the loop body before first is cleared, so they do not use up the
        // caption. It must be placed before the mark is copied into labels, since placing it
        // changes the mark.
        if (first && !noCaption && wrapper) {
            placeCrowdMarkCaption(*wrapper, theme, payload->getText(), c, pageEdge, mark);
        }
        labels.push_back(mark);
        first = false;
    }
    // The marks go into the item twice, behind the passage's rectangles and as labels of their
    // own, so they are copied here before labels is moved.
    rects.insert(rects.end(), labels.begin(), labels.end());
    auto item = std::make_shared<DecorationMapCrowdMarkItem>(std::move(rects), &record,
                                                             std::move(labels), std::move(wrapper));
    if (acceptItem(item)) append(std::move(item));
}

// Lays out the caption and fits the mark to it: the mark takes the caption's height and moves back
// along the text if the caption would cross the page edge.
void DecorationInfoMapImpl::placeCrowdMarkCaption(__TextWrapper& wrapper,
                                                  const std::shared_ptr<IColorTheme>& theme,
                                                  const std::string& text, const Container* c,
                                                  const Rectangle& pageEdge, RectInfo& mark) const {
    wrapper.setColorTheme(theme);
    wrapper.setText(text.c_str(), static_cast<int>(text.size()));
    setWrapperText(wrapper, qzsdk::qzSymbol("font_family"), "Helvetica");
    const bool vertical = !mark.horizontal;
    if (c != nullptr && c->getPropertyList()) {
        const qzsdk::PropertyValue mode =
            c->getPropertyList()->getProperty(qzsdk::qzSymbol("writing_mode"));
        // The caption follows the container's writing mode; when that is unset, the wrapper keeps
        // its own.
        if (!mode.isUnset()) wrapper.setProperty(qzsdk::qzSymbol("writing_mode"), mode);
    }
    const int dpi = layoutSettings_ ? layoutSettings_->dpi : 72;
    uint32_t start = 8;
    float cw = 0.0f;
    float ch = 0.0f;
    fitTextWrapperToHeight(wrapper, static_cast<float>(dpi) * 1.2f / 16.0f, start, cw, ch);
    Rectangle& k = mark.rect;
    const float extent = k.width;
    if (vertical) {
        // Moving back by cw - extent lines the caption's end up with the mark's end. Horizontally,
        // a mark at x 80 with extent 30, a caption 50 wide and a page edge at 120 gives x 60,
        // ending at 110.
        if (k.y + cw > pageEdge.bottom()) k.y -= cw - extent;
    } else if (k.x + cw > pageEdge.right()) {
        k.x -= cw - extent;
    }
    k.height = ch;
}

}  // namespace qz
