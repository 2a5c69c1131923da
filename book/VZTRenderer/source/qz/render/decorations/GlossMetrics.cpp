// Gloss sizes from the layout settings and the default font, and fitting text to a height.
#include "qz/render/resources/GlossMetrics.h"

#include <algorithm>

#include "qz/render/content/BoxEdges.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TextContent.h"
#include "qz/render/text/TextWrapperImpl.h"

namespace qz {

namespace {

// Derives a gloss's font size, gap and offset from an ascent, with lower limits in points
// converted by the dpi, and finds a font size at which wrapped text reaches a wanted height. The
// metrics and the extra line room come from the same helpers, so they stay in step. Fitting is
// separate and repeats layout and measurement.
float glossPointsToPixels(const LayoutSettings& settings, double points) {
    return static_cast<float>(points * settings.dpi / 72.0);
}

}  // namespace

icu::Locale getTalvenLocale(const LayoutSettings& settings) {
    return icu::Locale(settings.locale.language.c_str());
}

float computeTalvenGap(const LayoutSettings& settings, float ascent) {
    // At 144 dpi the lower limit is 1 pixel: an ascent of 10 gives 1, an ascent of 40 gives 2.8.
    return std::max(0.07f * ascent, glossPointsToPixels(settings, 0.5));
}

float computeTalvenFontSize(const LayoutSettings& settings, float ascent) {
    const float size = std::max(0.55f * ascent, glossPointsToPixels(settings, 5.5));
    // Whole locales are compared, so a language string carrying a region would not match. At 144
    // dpi an ascent of 40 gives 22, or 33 for Chinese.
    return getTalvenLocale(settings) == icu::Locale::getChinese() ? size * 1.5f : size;
}

float computeTalvenOffset(float fontSize) {
    return 0.35f * fontSize;
}

TalvenMetrics computeTalvenMetrics(const LayoutSettings& settings, float ascent) {
    TalvenMetrics m;
    m.fontSize = computeTalvenFontSize(settings, ascent);
    m.gap = computeTalvenGap(settings, ascent);
    m.lineOffset = computeTalvenOffset(m.fontSize);
    m.locale = getTalvenLocale(settings);
    return m;
}

float computeTalvenLineExtra(const LayoutSettings& settings, float ascent) {
    const float size = computeTalvenFontSize(settings, ascent);
    // With size 22 and gap 2.8 this is 22 + 7.7 + 16.8 = 46.5.
    return size + computeTalvenOffset(size) + 6.0f * computeTalvenGap(settings, ascent);
}

void measureWrappedText(__TextWrapper& wrapper, float& width, float& height) {
    wrapper.getSize(&width, &height);
    const auto* impl = dynamic_cast<TextWrapperImpl*>(&wrapper);
    if (impl == nullptr || impl->getContent() == nullptr) return;
    height = 0.0f;
    for (const Container* line : impl->getContent()->getChildren()) {
        const float top = line->getPositionOffsets().getNumber(BoxEdges::kTop);
        height = std::max(height, top + line->getMarginRect().height);
    }
}

bool fitTextWrapperToHeight(__TextWrapper& wrapper, float target, uint32_t& startSize, float& width,
                            float& height) {
    uint32_t size = startSize != 0 ? startSize : 8;
    for (uint32_t step = 0; step < kMaxFitSteps; ++step) {
        // Written back before each try, so the caller ends up with the size last laid out, whether
        // or not it fitted.
        startSize = size;
        wrapper.setFontSize(size);
        ++size;
        wrapper.layout();
        measureWrappedText(wrapper, width, height);
        if (height >= target) return true;
    }
    return false;
}

}  // namespace qz
