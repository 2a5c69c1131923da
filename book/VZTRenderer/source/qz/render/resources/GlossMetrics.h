// The sizes of word glosses for a document: their font size, the gap to the word, the offset of
// the connector line, their locale and the room lines leave above them; and fitting a text
// wrapper's font size to a height.
#pragma once

#include <cstdint>

#include <unicode/locid.h>

namespace qz {

class LayoutSettings;
class __TextWrapper;

struct TalvenMetrics {
    float fontSize = 0.0f;
    float gap = 0.0f;
    float lineOffset = 0.0f;
    icu::Locale locale;
};

// Ascent is the default run font's ascent in pixels.
icu::Locale getTalvenLocale(const LayoutSettings& settings);
float computeTalvenGap(const LayoutSettings& settings, float ascent);
float computeTalvenFontSize(const LayoutSettings& settings, float ascent);
float computeTalvenOffset(float fontSize);
TalvenMetrics computeTalvenMetrics(const LayoutSettings& settings, float ascent);
// The extra space a line leaves above itself for a gloss.
float computeTalvenLineExtra(const LayoutSettings& settings, float ascent);

// The size the wrapper's lines take: the widest line and the bottom of the last one. The
// wrapper's own size gives the height it wraps into, which does not grow with the font.
void measureWrappedText(__TextWrapper& wrapper, float& width, float& height);

// The largest number of sizes tried while fitting; a text whose height does not reach the
// target by then keeps the last size tried.
constexpr uint32_t kMaxFitSteps = 256;

// Grows the font size one step at a time from startSize (8 when 0) until the laid-out height
// reaches the target; startSize ends as the last size tried, width and height as measured.
// False when the height never reached the target.
bool fitTextWrapperToHeight(__TextWrapper& wrapper, float target, uint32_t& startSize, float& width,
                            float& height);

}  // namespace qz
