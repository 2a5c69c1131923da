// Viewer bars: their layout from the viewer metrics, drawing, hit areas and hit tests.
#include "qz/render/kinds/ViewerBar.h"

#include <cmath>

#include "qz/graphics/BorderDrawing.h"
#include "qz/graphics/Canvas.h"
#include "qz/graphics/ColorTheme.h"
#include "qz/render/kinds/ViewerIcons.h"
#include "qz/render/kinds/ViewerVisibility.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/kinds/ViewerMetrics.h"

namespace qz {

namespace {

// Growth of the icons' hit areas when enlarged areas are on: a side of 40 becomes 60, against 48
// with the ordinary factor.
constexpr double kEnlargedHitGrowth = 1.5;
constexpr double kHitGrowth = 1.2;
// The white theme's bar colours, for canvases without a theme.
constexpr uint32_t kDefaultBarBackground = 0x99ffffffu;
// Fully opaque, unlike the background above, whose alpha of 0x99 is 153 of 255, or 60%.
constexpr uint32_t kDefaultBarSeparator = 0xffd1d3d4u;

// Fractions of the size are cut off before the lookup, so 1079.6 is looked up as 1079. Width and
// height must not be negative, as the conversion to unsigned is undefined for such values.
float barMetric(uint32_t id, float width, float height) {
    return static_cast<float>(sharedStateForId(id).lookup(static_cast<uint32_t>(width),
                                                          static_cast<uint32_t>(height)));
}

}  // namespace

uint32_t viewerBarBackgroundColor(const __AbstractCanvas& canvas) {
    return viewerThemeColor(canvas, &IColorTheme::getColor8, kDefaultBarBackground);
}

uint32_t viewerBarSeparatorColor(const __AbstractCanvas& canvas) {
    return viewerThemeColor(canvas, &IColorTheme::getColor9, kDefaultBarSeparator);
}

ComponentViewerBar::ComponentViewerBar(bool hasBackButton, bool noBackground)
    : closeButton_(std::make_shared<CloseIcon>()),
      backButton_(std::make_shared<BackIcon>(false)),
      hasBackButton_(hasBackButton),
      noBackground_(noBackground) {
    // Sizes are taken before any scaling. draw divides by these heights, so repeated draws compute
    // the same scale instead of building on the last one.
    closeIconWidth_ = closeButton_.getRect().width;
    closeIconHeight_ = closeButton_.getRect().height;
    backIconWidth_ = backButton_.getRect().width;
    backIconHeight_ = backButton_.getRect().height;
}

// Must run before the first draw, which takes the bar height from here and does not look it up
// again. Of the margins, only entries 2 (right) and 3 (top) are used.
void ComponentViewerBar::layout(float w, float h, const std::array<float, 4>& margins) {
    barHeight_ = barMetric(ViewerMetric::kBarHeight, w, h);
    rightInset_ = margins[2];
    topInset_ = margins[3];
    setFrame({0.0f, 0.0f, w, barHeight_ + topInset_});
}

// Only stores the value; the frame follows at the next draw or layout. Other side numbers are
// ignored.
void ComponentViewerBar::setInset(float value, int side) {
    if (side == 1 || side == 9) rightInset_ = value;
    if (side == 2 || side == 10) topInset_ = value;
}

void ComponentViewerBar::draw(__AbstractCanvas& canvas) {
    canvas.save();
    const auto w = static_cast<float>(canvas.width());
    const auto h = static_cast<float>(canvas.height());
    const float iconSize = barMetric(ViewerMetric::kButtonSize, w, h);
    // An icon without height keeps its scale, which avoids a division by zero. An icon 24 high
    // with a button size of 36 is scaled by 1.5.
    if (backIconHeight_ > 0.0f) backButton_.setScale(iconSize / backIconHeight_);
    if (closeIconHeight_ > 0.0f) closeButton_.setScale(iconSize / closeIconHeight_);
    // Set again because setInset may have changed the top inset since layout.
    setFrame({0.0f, 0.0f, w, barHeight_ + topInset_});
    drawContent(canvas, w, h, iconSize);
    canvas.restore();
}

void ComponentViewerBar::drawContent(__AbstractCanvas& canvas, float w, float h,
                                     float iconSize) {
    if (!noBackground_) {
        fillViewerRect(canvas, getRect(), viewerBarBackgroundColor(canvas));
    }
    const float margin = barMetric(ViewerMetric::kEdgeMargin, w, h);
    // Centres the icon in the part below the inset: inset 20, bar 50 and icon 30 give 20 + 10 =
    // 30.
    const float iconTop = topInset_ + (barHeight_ - iconSize) / 2.0f;
    if (hasBackButton_) {
        backButton_.setPosition(margin, iconTop);
        backButton_.draw(canvas);
    }
    // Uses the width after scaling, so the right edge of the icon ends at the margin and inset.
    closeButton_.setPosition(w - margin - rightInset_ - closeButton_.getRect().width, iconTop);
    closeButton_.draw(canvas);
    // Comes after both icons have their final position, from which the hit areas are derived.
    placeHitAreas(w);
}

void ComponentViewerBar::placeHitAreas(float w) {
    if (!enlargedHitAreas_) {
        closeButton_.scaleAboutCentre(kHitGrowth);
        backButton_.scaleAboutCentre(kHitGrowth);
        return;
    }
    const float fullHeight = barHeight_ + topInset_;
    closeButton_.scaleAboutCentre(kEnlargedHitGrowth);
    Rectangle close = closeButton_.getHitRect();
    close.y = 0.0f;
    close.height = fullHeight;
    // Stretches the area from its grown left edge to the right end of the bar.
    close.width = w - close.x;
    closeButton_.setHitRect(close);
    backButton_.scaleAboutCentre(kEnlargedHitGrowth);
    Rectangle back = backButton_.getHitRect();
    // Adds x before x is cleared, which keeps the right edge in place: x 5 and width 45 become 0
    // and 50.
    back.width += back.x;
    back.x = 0.0f;
    back.y = 0.0f;
    back.height = fullHeight;
    backButton_.setHitRect(back);
}

// Kind 2 is answered without looking at the point; kinds 3 and 4 are tested against the hit areas
// of the last draw.
int ComponentViewerBar::hitTest(const LocationEvent& event) const {
    const int kind = event.getKind();
    if (kind == 2) return kOnBar;
    if (kind != 3 && kind != 4) return kMissed;
    const Point p{event.getPoint().x - origin_.x, event.getPoint().y - origin_.y};
    // A point above the bar counts as close. Close is tested first, so it wins where the two areas
    // overlap.
    if (viewerHitTest(closeButton_.getHitRect(), p) || p.y < 0.0f) return kClose;
    if (hasBackButton_ && viewerHitTest(backButton_.getHitRect(), p)) return kBack;
    return kMissed;
}

MapComponentViewerBar::MapComponentViewerBar(std::shared_ptr<VisibilityManager> visibility)
    : ComponentViewerBar(false, false), visibility_(std::move(visibility)) {}

void MapComponentViewerBar::drawContent(__AbstractCanvas& canvas, float w, float h,
                                        float iconSize) {
    if (visibility_) visibility_->beginDraw(canvas, getRect());
    ComponentViewerBar::drawContent(canvas, w, h, iconSize);
    // The separator takes the last unit of the bar: height 50 and inset 20 put it at 69.
    const float bottom = getBarHeight() + getTopInset() - 1.0f;
    strokeStraightLine(canvas, 0.0f, bottom, true, w, 1.0f, viewerBarSeparatorColor(canvas), 1.0f);
    if (visibility_) visibility_->endDraw(canvas, getRect());
}

NoteComponentViewerBar::NoteComponentViewerBar() : ComponentViewerBar(false, true) {}

// This bar has no back button, so its close icon, or a point above the bar, is reported as back.
int NoteComponentViewerBar::hitTest(const LocationEvent& event) const {
    const int answer = ComponentViewerBar::hitTest(event);
    return answer == kClose ? kBack : answer;
}

void NoteComponentViewerBar::drawContent(__AbstractCanvas& canvas, float w, float h,
                                         float iconSize) {
    const float inset = getTopInset();
    // Cleared so that icons and hit areas are placed from the bar's own top, then restored because
    // the comparison below needs the real value.
    setTopInset(0.0f);
    ComponentViewerBar::drawContent(canvas, w, h, iconSize);
    setTopInset(inset);
    // A bar whose origin equals the inset gets its line along the bottom edge; at any other
    // position the line runs along its top.
    const bool alongTop = std::fabs(getOrigin().y - inset) >= 1e-4f;
    const float lineY = alongTop ? 0.0f : getBarHeight() - 1.0f;
    strokeStraightLine(canvas, 0.0f, lineY, true, w, 1.0f, viewerBarSeparatorColor(canvas), 1.0f);
}

}  // namespace qz
