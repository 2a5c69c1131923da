// Clip paths made of text: the outlines of the glyphs a child container of a vector scene shows,
// added to a path in the scene's coordinates.
#include <memory>
#include <vector>

#include "qz/fonts/Font.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/graphics/Canvas.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/kinds/VectorShapes.h"
#include "qz/render/text/TextIterator.h"
#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/TextWord.h"
#include "qz/render/layout/Container.h"
#include "qz/render/layout/ContainerUtils.h"
#include "qzsdk/PropertyList.h"

namespace qz {

namespace {

constexpr qzsdk::PropertyName kGlyphSource = qzsdk::qzSymbol("source");
constexpr int kGlyphTextLine = 19;
// Scene trees nest a few levels; the walk stops far below any real depth.
constexpr int kGlyphWalkMaxDepth = 1000;

// One outline record, freed with its owner.
class OutlineRecord {
  public:
    OutlineRecord() { ready_ = fontaccess::initOutline(outline_); }
    ~OutlineRecord() {
        if (ready_) fontaccess::freeOutline(outline_);
    }
    OutlineRecord(const OutlineRecord&) = delete;
    OutlineRecord& operator=(const OutlineRecord&) = delete;
    fontaccess::GlyphOutline* get() { return ready_ ? &outline_ : nullptr; }

  private:
    fontaccess::GlyphOutline outline_;
    bool ready_ = false;
};

// Where page coordinates of one text container's lines fall in the scene.
struct SceneMapping {
    Rectangle page;
    Rectangle scene;
    float toScene(float v, bool y) const {
        const float from = y ? page.height : page.width;
        const float to = y ? scene.height : scene.width;
        const float k = from > 0.0f ? to / from : 1.0f;
        return (y ? scene.y : scene.x) + (v - (y ? page.y : page.x)) * k;
    }
    float scale() const { return page.height > 0.0f ? scene.height / page.height : 1.0f; }
};

// Replays the outline's contours into the path at the pen position, scaled: on-curve points
// draw lines, one control point a quadratic curve, two a cubic one.
void appendOutline(AbstractPath& path, const fontaccess::GlyphOutline& o, float x, float y,
                   float scale) {
    const auto at = [&](uint32_t i, float& px, float& py) {
        px = x + o.points[i].x * scale;
        py = y + o.points[i].y * scale;
    };
    uint32_t start = 0;
    for (uint32_t c = 0; c < o.contourCount; ++c) {
        const uint32_t end = o.contourEnds[c];
        if (end >= o.pointCount || end < start) break;
        float px = 0, py = 0;
        at(start, px, py);
        path.moveTo(px, py);
        for (uint32_t i = start + 1; i <= end;) {
            float ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
            if (o.tags[i] != 0 || i + 1 > end) {
                at(i, ax, ay);
                path.lineTo(ax, ay);
                i += 1;
            } else if (o.tags[i + 1] == 0 && i + 2 <= end) {
                at(i, ax, ay);
                at(i + 1, bx, by);
                at(i + 2, cx, cy);
                path.curveTo(ax, ay, bx, by, cx, cy);
                i += 3;
            } else {
                at(i, ax, ay);
                at(i + 1, bx, by);
                path.quadTo(ax, ay, bx, by);
                i += 2;
            }
        }
        path.closePath();
        start = end + 1;
    }
}

// The glyphs of the container's own lines, placed in the scene of the frame.
void addLineGlyphs(AbstractPath& path, const Container& content, const Container* frame) {
    TextIteratorImpl lines(content, false, 0, false, false);
    if (!lines.hasLines()) return;
    const Rectangle own{0.0f, 0.0f, content.getWidth(), content.getHeight()};
    SceneMapping mapping{ContainerUtils::convertRect(own, &content, nullptr, true, false),
                         ContainerUtils::convertRect(own, &content, frame, true, false)};
    OutlineRecord record;
    fontaccess::GlyphOutline* outline = record.get();
    if (outline == nullptr) return;
    bool restart = true;
    while (GlyphChunk* chunk = lines.nextGlyphs(restart, nullptr)) {
        restart = false;
        const auto& style = chunk->run != nullptr ? chunk->run->style : nullptr;
        const auto font = style ? style->getFontInfo().getFontInstance() : nullptr;
        if (!font) continue;
        for (const GlyphChunk::PlacedGlyph& g : chunk->placed) {
            fontaccess::resetOutline(*outline);
            if (!font->getGlyphOutline(static_cast<uint32_t>(g.glyphId), *outline)) continue;
            appendOutline(path, *outline, mapping.toScene(g.x, false), mapping.toScene(g.y, true),
                          mapping.scale());
        }
    }
}

void addTreeGlyphs(AbstractPath& path, const Container& c, const Container* frame, int depth) {
    if (depth > kGlyphWalkMaxDepth) return;
    bool hasLines = false;
    for (const Container* child : c.getChildren()) {
        if (child == nullptr) continue;
        if (child->getContentType() == kGlyphTextLine) {
            hasLines = true;
        } else {
            addTreeGlyphs(path, *child, frame, depth + 1);
        }
    }
    if (hasLines) addLineGlyphs(path, c, frame);
}

}  // namespace

bool addContainerGlyphsToPath(AbstractPath& path, const qzsdk::__PropertyList& element,
                              const std::vector<Container*>& children) {
    const qzsdk::PropertyValue source = element.getProperty(kGlyphSource);
    if (!source.isNumber()) return false;
    const auto id = static_cast<qzsdk::ElementID>(source.asInt());
    for (const Container* child : children) {
        if (child == nullptr || child->getElementId() != id) continue;
        addTreeGlyphs(path, *child, child->getParent(), 0);
        return true;
    }
    return false;
}

}  // namespace qz
