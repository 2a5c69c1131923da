// Building the virtual panels of a page: quadrants, bands and their order.
#include "qz/render/layout/VirtualPanelSequence.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "qz/render/layout/PropertyAccess.h"
#include "qz/render/layout/Container.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

// Turns a page's margin rectangles into an ordered list of zoom steps. A container is first
// reduced to a plain record, whose leftmost and rightmost children then stand for the two pages of
// a landscape view. The shape of the view picks quadrants or bands, and that step fixes one scale
// for the whole page, which scale() reports afterwards. Each panel's offsets are in scaled view
// units, while its origin and size stay in unscaled ones. Panels pass through one filter that
// drops a step which would not move the view.
constexpr uint32_t kVerticalLr = qzsdk::qzSymbol("vertical_lr");
constexpr uint32_t kVerticalRl = qzsdk::qzSymbol("vertical_rl");
constexpr uint32_t kVirtualPanel = qzsdk::qzSymbol("virtual_panel");
constexpr uint32_t kDisabled = qzsdk::qzSymbol("disabled");
constexpr uint32_t kLayout = qzsdk::qzSymbol("layout");
constexpr uint32_t kSpreadLayouts[] = {qzsdk::qzSymbol("page_spread"),
                                       qzsdk::qzSymbol("facing_page"),
                                       qzsdk::qzSymbol("qz.connected_page_spread")};
constexpr float kZoomedScale = 1.6f;
constexpr float kSplitFirstShare = 0.75f;
constexpr float kSameOffset = 0.0001f;

using Order = std::vector<int>;

bool isRightColumn(int code) {
    return code == 1 || code == 3;
}
// Holds for quadrant codes only: as a band, 3 is the last row of the second page, but 6 the last
// row of the first, and bandRow tells those apart.
bool isBottomRow(int code) {
    return code == 6 || code == 3;
}
bool isSecondPage(int code) {
    return code >= 1 && code <= 3;
}
// Maps 1, 2, 3 and 4, 5, 6 alike to rows 0, 1, 2, so both pages share the same vertical steps.
int bandRow(int code) {
    return isSecondPage(code) ? code - 1 : code - 4;
}

}  // namespace

VirtualPanelSequence::VirtualPanelSequence(const Rectangle& pageBox, bool leftToRight,
                                           uint32_t writingMode)
    : m_page(pageBox), m_leftToRight(leftToRight), m_writingMode(writingMode) {}

// Only the last panel is compared, including one the caller already had in the list. When the
// scaled page is exactly as high as the view, the three bands of a page share one offset and only
// the first is kept.
void VirtualPanelSequence::add(std::vector<VirtualPanel>& out, const VirtualPanel& panel) {
    if (!out.empty() && std::fabs(out.back().offsetX - panel.offsetX) <= kSameOffset &&
        std::fabs(out.back().offsetY - panel.offsetY) <= kSameOffset) {
        return;
    }
    out.push_back(panel);
}

VirtualPanelPage VirtualPanelSequence::describe(const Container& page) {
    VirtualPanelPage out;
    const OrientedPropertyList view = getPropertyAccessor(page);
    // The fallback is "disabled", so a page that doesn't state the property gets no panels.
    const qzsdk::PropertyValue panels =
        getProperty(view, kVirtualPanel, qzsdk::PropertyValue::fromSymbol(kDisabled));
    out.virtualPanels = !(panels.isSymbol() && panels.getPayload() == kDisabled);
    const qzsdk::PropertyValue layout =
        getProperty(view, kLayout, qzsdk::PropertyValue::fromSymbol(qzsdk::qzSymbol("null")));
    for (uint32_t spread : kSpreadLayouts) {
        if (layout.isSymbol() && layout.getPayload() == spread) out.spread = true;
    }
    out.marginRect = page.getMarginRect(nullptr, true);
    for (const Container* child : page.getChildren()) {
        if (child) out.childMarginRects.push_back(child->getMarginRect(nullptr, true));
    }
    return out;
}

bool VirtualPanelSequence::build(const Container& page, std::vector<VirtualPanel>& out) {
    return build(describe(page), out);
}

bool VirtualPanelSequence::build(const VirtualPanelPage& page, std::vector<VirtualPanel>& out) {
    if (!page.virtualPanels) return false;
    std::vector<Rectangle> children = page.childMarginRects;
    if (children.empty()) return false;
    // Sorted by left edge, so front and back are the leftmost and rightmost pages whatever the
    // order of the children; reading direction is applied later through the panel codes.
    std::sort(children.begin(), children.end(),
              [](const Rectangle& a, const Rectangle& b) { return a.left() < b.left(); });
    const Rectangle r1 = page.spread ? children.front() : page.marginRect;
    // A square view counts as landscape. One child leaves the second rectangle empty, which
    // buildBands takes as a single page.
    if (m_page.width >= m_page.height) {
        const Rectangle r2 = children.size() >= 2 ? children.back() : Rectangle{};
        buildBands(r1, r2, out);
    } else {
        buildQuadrants(r1, out);
    }
    return true;
}

void VirtualPanelSequence::buildQuadrants(const Rectangle& r1, std::vector<VirtualPanel>& out) {
    const float W = m_page.width, H = m_page.height;
    const float x = r1.x, y = r1.y, w = r1.width, h = r1.height;
    const bool wide = h <= w;
    // For a narrow page the scaled width comes to 1.6 times the view's: a view 600 wide and a page
    // 300 wide give 3.2, so the page spans 960.
    const float S = wide ? kZoomedScale : W / (w / kZoomedScale);
    m_scale = S;
    const float PW = wide ? W : w, PH = wide ? H : h;
    const float hw = PW * 0.5f, hh = PH * 0.5f;
    const float SW = PW * S, SH = PH * S;
    Order order;
    // Vertical writing goes down a column before changing sides and ignores the page progression,
    // which decides only for other modes.
    if (m_writingMode == kVerticalLr) {
        order = {kTopLeft, kBottomLeft, kTopRight, kBottomRight};
    } else if (m_writingMode == kVerticalRl) {
        order = {kTopRight, kBottomRight, kTopLeft, kBottomLeft};
    } else if (m_leftToRight) {
        order = {kTopLeft, kTopRight, kBottomLeft, kBottomRight};
    } else {
        order = {kTopRight, kTopLeft, kBottomRight, kBottomLeft};
    }
    for (int code : order) {
        VirtualPanel p;
        if (isBottomRow(code)) {
            // A wide page is placed as if centred in the view's height: with a view 800 high and a
            // page 400 high, the top row gets -200 and the bottom row 0.
            p.offsetY = wide ? h / 2 - (H - h) / 2 : SH - H;
            p.originY = hh;
        } else {
            p.offsetY = wide ? -(H - h) / 2 : 0.0f;
        }
        if (isRightColumn(code)) {
            // Brings the right edge of the scaled width to the view's right edge, 960 - 600 = 360
            // in the narrow example.
            p.offsetX = SW - W;
            p.originX = hw;
        }
        p.offsetX += S * x;
        p.offsetY += S * y;
        p.width = hw;
        p.height = hh;
        p.scale = S;
        add(out, p);
    }
}

void VirtualPanelSequence::buildBands(Rectangle r1, Rectangle r2, std::vector<VirtualPanel>& out) {
    const float W = m_page.width, H = m_page.height;
    const float x = r1.x, y = r1.y, h = r1.height;
    float w = r1.width;
    float S = 0.0f;
    bool split = false;
    Order order;
    const Order forwards{4, 5, 6, 1, 2, 3}, backwards{1, 2, 3, 4, 5, 6};
    // A page no wider than high, or one with a second page beside it, is fitted to the view's
    // width. What remains is a lone wide page, which is cut into halves below.
    if (w <= h || (r2.width > 0 && w > 0)) {
        S = W / w;
        order = (r2.width == 0 || r2.height == 0) ? Order{4, 5, 6}
                : m_leftToRight                   ? forwards
                                                  : backwards;
    } else {
        w = w * 0.5f;
        // The right half takes the place of the second page and touches the first, so the gap
        // comes out as 0.
        r2 = {x + w, y, w, h};
        S = kZoomedScale;
        order = m_leftToRight ? forwards : backwards;
        split = true;
    }
    m_scale = S;
    const float left2 = r2.width < 0 ? r2.x + r2.width : r2.x;
    const float right1 = w < 0 ? x : x + w;
    const float gap = (left2 - right1) * S;
    // Three quarters of a half at scale 1.6 is 0.6 of the page width. For a page and view both
    // 1000 wide, the second half starts at 600 and ends at 1600, the scaled page's right edge.
    const float first = w * S * (split ? kSplitFirstShare : 1.0f);
    const float third = h / 3;
    const float SH = h * S;
    for (int code : order) {
        VirtualPanel p;
        if (isSecondPage(code)) {
            p.offsetX = first + gap;
            p.originX = left2;
        }
        const int row = bandRow(code);
        if (row == 1) {
            // Rows step from top through middle to bottom: a page 900 high at scale 2 in a view
            // 600 high gets 0, 600 and 1200.
            p.offsetY = (SH - H) * 0.5f;
            p.originY = third;
        } else if (row == 2) {
            p.offsetY = SH - H;
            p.originY = third * 2;
        }
        p.offsetX += S * x;
        p.offsetY += S * y;
        p.width = w;
        p.height = third;
        p.scale = S;
        add(out, p);
    }
}

}  // namespace qz
