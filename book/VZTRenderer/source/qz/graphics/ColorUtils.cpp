// Conversions of 0xAARRGGBB colours between RGB, HSV and HSL, grey levels, luminance and
// contrast ratios, blending, and fitting a foreground colour to a background for readability.
#include "qz/graphics/ColorUtils.h"

#include <cmath>

#include "qz/graphics/Color.h"

namespace qz {

namespace {

// Packed colours are split into channel fractions, worked on as RGB, HSV or HSL, and packed again
// through toByte, which truncates, and makeColor. The readability path starts in
// ensureContrastRatio: it measures contrastRatio, picks a direction from the background's
// lightness and lets adjustLightnessForContrast walk the HSL lightness. The best ratio and its
// lightness travel through reference parameters, so a second walk only replaces what the first one
// found when it does better. Nothing is kept between calls.
constexpr double kByteFraction = 0.00392156862745098;  // 1/255
constexpr float kTol = 1e-4f;

uint8_t red(uint32_t c) {
    return uint8_t(c >> 16);
}
uint8_t green(uint32_t c) {
    return uint8_t(c >> 8);
}
uint8_t blue(uint32_t c) {
    return uint8_t(c);
}
uint8_t alpha(uint32_t c) {
    return uint8_t(c >> 24);
}

float fraction(uint8_t byte) {
    return float(byte * kByteFraction);
}

// A channel fraction as a byte, truncated toward zero. Values outside 0..1 (the lightness
// search may probe slightly beyond the range) are held to the nearest end.
uint8_t toByte(float x) {
    if (!(x > 0.0f)) return 0;
    if (x >= 1.0f) return 255;
    return uint8_t(x * 255.0f);
}

// Packing goes through Color, so an alpha of 0 comes back as 255; makeColor behaves the same way.
uint32_t withAlpha(uint32_t rgb, uint8_t a) {
    return Color((rgb & 0x00FFFFFFu) | (uint32_t(a) << 24));
}

}  // namespace

uint32_t makeColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return Color((uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
}

void rgbToHsv(uint32_t color, float& hue, float& saturation, float& value) {
    const float r = fraction(red(color));
    const float g = fraction(green(color));
    const float b = fraction(blue(color));
    const float v = std::fmax(r, std::fmax(g, b));
    value = v;
    // Black has no saturation, and leaving here avoids dividing by a zero v.
    if (v == 0.0f) {
        saturation = 0.0f;
        hue = -1.0f;
        return;
    }
    const float d = v - std::fmin(r, std::fmin(g, b));
    saturation = d / v;
    if (d == 0.0f) {
        hue = 0.0f;
        return;
    }
    float h;
    // The exact comparison works because v is a copy of one of the channels. Pure blue falls to
    // the last branch with d = 1 and gets 4 · 60 = 240 degrees.
    if (r == v) {
        h = (g - b) / d;
    } else if (g == v) {
        h = 2.0f + (b - r) / d;
    } else {
        h = 4.0f + (r - g) / d;
    }
    h *= 60.0f;
    // Only the red branch goes negative, when blue exceeds green: magenta gives -1, then -60, and
    // is wrapped to 300.
    if (0.0f - h > kTol) {
        h += 360.0f;
    }
    hue = h;
}

uint32_t hsvToRgb(float hue, float s, float v, uint32_t& out) {
    float r = v;
    float g = v;
    float b = v;
    // A grey ignores the hue, so the -1 that rgbToHsv reports for black does no harm here.
    if (s != 0.0f) {
        const float hp = hue / 60.0f;
        const float fl = std::floor(hp);
        // Hues outside 0..360 fall to the last sector, as any sector number above 4 does.
        const int i = (fl >= 0.0f && fl <= 5.0f) ? int(fl) : 5;
        // f is the position inside the 60 degree sector. Hue 90 with s = v = 1 gives sector 1 and
        // f = 0.5, so q = 0.5, p = 0 and the bytes are 127, 255, 0.
        const float f = hp - fl;
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - s * f);
        const float t = v * (1.0f - s * (1.0f - f));
        switch (i) {
            case 0:
                r = v, g = t, b = p;
                break;
            case 1:
                r = q, g = v, b = p;
                break;
            case 2:
                r = p, g = v, b = t;
                break;
            case 3:
                r = p, g = q, b = v;
                break;
            case 4:
                r = t, g = p, b = v;
                break;
            default:
                r = v, g = p, b = q;
                break;
        }
    }
    out = makeColor(toByte(r), toByte(g), toByte(b), 255);
    return out;
}

void rgbToHsl(uint32_t color, HSLColor& out) {
    const float r = fraction(red(color));
    const float g = fraction(green(color));
    const float b = fraction(blue(color));
    const float mx = std::fmax(r, std::fmax(g, b));
    const float mn = std::fmin(r, std::fmin(g, b));
    out.l = (mx + mn) * 0.5f;
    if (mx == mn) {
        out.h = 0.0f;
        out.s = 0.0f;
        return;
    }
    const float d = mx - mn;
    // The divisor is the largest spread possible at this lightness, which shrinks towards both
    // black and white. For 0xFF8080FF, d and 2 - mx - mn are both about 0.498, so the saturation
    // is 1.
    out.s = (out.l - 0.5f >= kTol) ? d / (2.0f - mx - mn) : d / (mx + mn);
    float h;
    if (r == mx) {
        h = (g - b) / d;
        // The hue is still in sixths of a turn here, so a negative one wraps by 6 before the final
        // division.
        if (b - g > kTol) h += 6.0f;
    } else if (g == mx) {
        h = 2.0f + (b - r) / d;
    } else {
        h = 4.0f + (r - g) / d;
    }
    out.h = h / 6.0f;
}

// Gives one channel of an HSL colour: it rises from p to q over the first sixth of a turn, holds q
// up to one half and falls back to p at two thirds. t is wrapped once first, which covers the
// offsets of a third that hslToRgb adds and subtracts.
float hueToRgb(float p, float q, float t) {
    if (0.0f - t > kTol) {
        t += 1.0f;
    }
    if (t - 1.0f >= kTol) {
        t -= 1.0f;
    }
    if (1.0f / 6.0f - t > kTol) {
        return p + (q - p) * 6.0f * t;
    }
    if (0.5f - t > kTol) {
        return q;
    }
    if (2.0f / 3.0f - t <= kTol) {
        return p;
    }
    return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
}

uint32_t hslToRgb(const HSLColor& hsl, uint32_t& out) {
    const float l = hsl.l;
    const float s = hsl.s;
    float r = l;
    float g = l;
    float b = l;
    if (s != 0.0f) {
        // p and q lie equally far from l, and both formulas agree at l = 0.5. Pure red (h = 0, s =
        // 1, l = 0.5) gives q = 1 and p = 0.
        const float q = (0.5f - l <= kTol) ? l + s - l * s : l * (1.0f + s);
        const float p = 2.0f * l - q;
        r = hueToRgb(p, q, hsl.h + 1.0f / 3.0f);
        g = hueToRgb(p, q, hsl.h);
        b = hueToRgb(p, q, hsl.h - 1.0f / 3.0f);
    }
    // The result is opaque; a caller that needs another alpha has to put it back, as
    // ensureContrastRatio does.
    out = makeColor(toByte(r), toByte(g), toByte(b), 255);
    return out;
}

double grayLevel(uint32_t c) {
    return 0.587 * green(c) + 0.299 * red(c) + 0.114 * blue(c);
}

bool isDarkColor(uint32_t c) {
    // Among greys, 127 is dark (0.498) and 128 is not (0.502).
    return grayLevel(c) / 255.0 < 0.5;
}

bool isVeryLightColor(uint32_t c) {
    HSLColor hsl;
    rgbToHsl(c, hsl);
    return hsl.l - 0.95f >= kTol;
}

bool isGrayColor(uint32_t c) {
    return red(c) == green(c) && green(c) == blue(c);
}

uint32_t blendColors(uint32_t a, uint32_t b, float x) {
    auto mix = [x](uint8_t ca, uint8_t cb) -> uint32_t {
        // The result is truncated, so black and white mixed at x = 0.5 give 127.
        const float v = ca * (1.0f - x) + cb * x;
        // Factors outside 0..1 extrapolate; keep the channel a byte.
        if (!(v > 0.0f)) return 0;
        if (v >= 255.0f) return 255;
        return uint32_t(int(v));
    };
    const uint32_t rgb =
        (mix(red(a), red(b)) << 16) | (mix(green(a), green(b)) << 8) | mix(blue(a), blue(b));
    return withAlpha(rgb, alpha(b));
}

uint32_t ensureGrayContrast(uint32_t a, uint32_t b, float x) {
    // A fully transparent argument takes no part in the comparison, and the other colour is
    // returned unchanged.
    if (alpha(a) == 0) return b;
    if (alpha(b) == 0) return a;
    const int la = int(grayLevel(a));
    const int lb = int(grayLevel(b));
    const int e = int(x * 255.0f);
    int level;
    if (la < lb) {
        const int t = la + e;
        if (t <= lb) return b;
        // The colour is pushed further to the side it is already on, unless that leaves the byte
        // range. With x = 0.25, e is 63: levels 100 and 120 give 163, while 240 and 250 would need
        // 303 and so give 177.
        level = t <= 255 ? t : la - e;
    } else {
        const int t = la - e;
        if (lb <= t) return b;
        level = t >= 0 ? t : la + e;
    }
    // Distances of half the range or more leave no room on either side.
    if (level < 0) level = 0;
    if (level > 255) level = 255;
    const uint8_t v = uint8_t(level);
    return makeColor(v, v, v, alpha(b));
}

float relativeLuminance(uint32_t color) {
    auto linear = [](uint8_t byte) {
        const double c = byte * kByteFraction;
        // Undoes the sRGB transfer curve, linear near black and a power above, so that the
        // weighted sum runs from 0 for black to 1 for white.
        return (c - 0.03928 < 1e-4) ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return float(0.7152 * linear(green(color)) + 0.2126 * linear(red(color)) +
                 0.0722 * linear(blue(color)));
}

float contrastRatio(uint32_t a, uint32_t b) {
    const float la = relativeLuminance(a);
    const float lb = relativeLuminance(b);
    // The lighter colour goes on top, so the argument order does not matter. Luminances closer
    // than kTol may be divided the other way round, but that quotient is at least 0.998 and rounds
    // to 1.
    const double ratio = (la - lb < kTol) ? (lb + 0.05) / (la + 0.05) : (la + 0.05) / (lb + 0.05);
    return std::roundf(float(ratio) * 100.0f) / 100.0f;
}

float minimumLightnessStep(float target) {
    if (2.0f - target > kTol) return 0.0f;
    // A target of 4.5 gives a first jump of 0.3; the slope reaches the cap of 0.5 exactly at 7.5.
    if (7.5f - target > kTol) return target / 15.0f;
    return 0.5f;
}

void adjustLightnessForContrast(uint32_t start, uint32_t background, float target, float& bestRatio,
                                float& bestLightness, bool upwards) {
    HSLColor hsl;
    rgbToHsl(start, hsl);
    uint32_t c = start;
    float ratio = contrastRatio(c, background);
    // The start colour counts as a candidate too, but it must beat what an earlier walk has left
    // in bestRatio.
    if (ratio - bestRatio >= kTol) {
        bestRatio = ratio;
        bestLightness = hsl.l;
    }
    // The range is checked before the step, so the last probe can land up to about 0.03 outside
    // it; this bound also ends the walk when the target cannot be reached.
    while (target - ratio > kTol && hsl.l >= -kTol && hsl.l < 1.0f + kTol) {
        hsl.l += upwards ? 0.03f : -0.03f;
        hslToRgb(hsl, c);
        ratio = contrastRatio(c, background);
        if (ratio - bestRatio >= kTol) {
            bestRatio = ratio;
            bestLightness = hsl.l;
        }
    }
    // An overshooting probe can hold the best ratio. One below zero needs no such cap, because
    // toByte turns its channels into black.
    if (bestLightness - 1.0f >= kTol) {
        bestLightness = 1.0f;
    }
}

uint32_t ensureContrastRatio(uint32_t a, uint32_t background, float target) {
    if (!(target - contrastRatio(a, background) > kTol)) {
        return a;
    }
    HSLColor bg;
    HSLColor fg;
    rgbToHsl(background, bg);
    rgbToHsl(a, fg);
    float best = 0.0f;
    const float step = minimumLightnessStep(target);
    const bool upwards = 0.5f - bg.l > kTol;
    // The walk moves away from the background's lightness and starts one jump ahead: on black with
    // target 4.5, a lightness of 0.2 starts at 0.5.
    float bestLightness = upwards ? fg.l + step : fg.l - step;
    uint32_t start;
    hslToRgb(HSLColor{fg.h, fg.s, bestLightness}, start);
    adjustLightnessForContrast(start, background, target, best, bestLightness, upwards);
    if (target - best > kTol) {
        // If the first direction falls short, the other is tried from the original colour; best
        // still holds the first result, so only a higher ratio replaces it.
        adjustLightnessForContrast(a, background, target, best, bestLightness, !upwards);
    }
    uint32_t result;
    hslToRgb(HSLColor{fg.h, fg.s, bestLightness}, result);
    const double af = alpha(a) * kByteFraction;
    const uint8_t outAlpha = af >= 1.0 ? 255 : uint8_t(unsigned(af * 255));
    return withAlpha(result, outAlpha);
}

}  // namespace qz
