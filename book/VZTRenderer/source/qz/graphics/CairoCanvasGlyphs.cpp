// Glyph runs on the Cairo canvas: through the Cairo font instance's scaled font when it can,
// else as filled (and stroked) glyph outlines.
#include <cmath>
#include <memory>

#include "qz/fonts/CairoFont.h"
#include "qz/graphics/CairoCanvas.h"
#include "qz/fonts/CairoContext.h"

namespace qz {

namespace {

// The colour as the font instance is handed it: each channel through a 0..1 value and back.
uint32_t repackArgb(uint32_t color) {
    uint32_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const float unit = static_cast<float>(((color >> shift) & 0xFF) / 255.0);
        const auto byte = static_cast<uint32_t>(std::ceil(unit * 255.0 - 0.5));
        out |= (byte & 0xFF) << shift;
    }
    return out;
}

}  // namespace

bool __CairoCanvas::drawGlyphs(fontaccess::FontInstance* font, uint32_t color,
                               const fontaccess::GlyphRecord* glyphs, int count,
                               const TextPaint* paint) {
    auto* cairoFont = dynamic_cast<fontaccess::CairoFontInstance*>(font);
    if (cairoFont == nullptr || m_cr == nullptr) return false;
    // Stroked text needs the outlines.
    if (paint != nullptr && paint->mode > kPaintFillNonZero) return false;
    setColorWithOpacity(color, 1.0f);
    auto context = std::make_shared<fontaccess::CairoContext>(m_cr);
    // The instance's answer is passed on: a run it refuses was not drawn.
    return cairoFont->drawGlyphs(std::move(context), repackArgb(color), glyphs, count,
                                 paint != nullptr ? paint->rotation : 0);
}

void drawGlyphRunOutlines(__AbstractCanvas* canvas, fontaccess::FontInstance* font, uint32_t color,
                          const fontaccess::GlyphRecord* glyphs, int count,
                          const TextPaint* paint) {
    if (canvas == nullptr || font == nullptr || glyphs == nullptr || count < 1) return;
    if (canvas->drawGlyphs(font, color, glyphs, count, paint)) return;
    std::unique_ptr<AbstractPath> path = createPath(canvas->graphicsContext().type());
    if (!path) return;

    int mode = kPaintFillNonZero;
    int rotation = 0;
    if (paint != nullptr) {
        canvas->setColorWithOpacity(paint->fillColor, 1.0f);
        canvas->setStrokeColor(paint->strokeColor);
        canvas->setLineWidth(paint->strokeWidth);
        mode = paint->mode;
        rotation = paint->rotation;
    } else {
        canvas->setColorWithOpacity(color, 1.0f);
    }

    fontaccess::GlyphOutline outline;
    if (!fontaccess::initOutline(outline)) return;
    for (int i = 0; i < count; ++i) {
        fontaccess::resetOutline(outline);
        if (!font->getGlyphOutline(glyphs[i].glyph, outline)) continue;
        Point at{glyphs[i].x, glyphs[i].y};
        if (rotation != 0) at = canvas->rotatePoint(at, rotation);
        buildPathFromOutline(path.get(), outline, at.x, at.y, 1.0);
    }
    fontaccess::freeOutline(outline);

    // The outlines were laid out in a space turned by the rotation; turning the user space
    // back before the path is added brings each glyph to its pen position with its shape
    // turned, as the font instance draws rotated runs.
    canvas->newPath();
    if (rotation != 0) canvas->rotate(-rotation);
    canvas->addPath(path.get(), 0, 0);
    canvas->closePath();
    canvas->paintPath(mode);
    if (rotation != 0) canvas->rotate(rotation);
}

}  // namespace qz
