// Conversions of 0xAARRGGBB colours between RGB, HSV and HSL, grey levels, luminance and
// contrast ratios, blending, and fitting a foreground colour to a background for readability.
#pragma once

#include <cstdint>

namespace qz {

// Hue as a fraction of a turn (0 up to 1), saturation and lightness in 0..1.
struct HSLColor {
    float h = 0.0f;
    float s = 0.0f;
    float l = 0.0f;
};

uint32_t makeColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

// Hue in degrees (0 up to 360; -1 for black), saturation and value in 0..1.
void rgbToHsv(uint32_t color, float& hue, float& saturation, float& value);
uint32_t hsvToRgb(float hue, float saturation, float value, uint32_t& out);

void rgbToHsl(uint32_t color, HSLColor& out);
uint32_t hslToRgb(const HSLColor& hsl, uint32_t& out);
float hueToRgb(float p, float q, float t);

// 0.587·G + 0.299·R + 0.114·B over the channel bytes.
double grayLevel(uint32_t color);
bool isDarkColor(uint32_t color);
bool isVeryLightColor(uint32_t color);
// Red, green and blue equal; alpha ignored.
bool isGrayColor(uint32_t color);

// Channels mixed a·(1 − x) + b·x; the alpha is b's.
uint32_t blendColors(uint32_t a, uint32_t b, float x);
// A grey at least x·255 grey levels away from the reference, or colour itself when it already is.
uint32_t ensureGrayContrast(uint32_t reference, uint32_t color, float x);

float relativeLuminance(uint32_t color);
// Rounded to two decimals; 1 for equal colours, 21 for black on white.
float contrastRatio(uint32_t a, uint32_t b);
float minimumLightnessStep(float targetRatio);
// Steps the lightness of start in 0.03 increments until the contrast with background reaches
// the target or the lightness leaves 0..1, recording the best ratio and its lightness.
void adjustLightnessForContrast(uint32_t start, uint32_t background, float targetRatio,
                                float& bestRatio, float& bestLightness, bool upwards);
// The colour with its lightness moved until it reaches the target contrast with background
// (or the best that can be had); the colour itself when it already does.
uint32_t ensureContrastRatio(uint32_t color, uint32_t background, float targetRatio);

}  // namespace qz
