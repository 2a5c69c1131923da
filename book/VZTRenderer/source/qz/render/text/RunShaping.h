// Helpers of run shaping and formatting shared with their checks.
#pragma once

#include "qz/render/text/TextRun.h"

namespace qz {

class TextLayout;

// Ends a run after the first line feed, or carriage return not followed by a line feed, that
// comes before its last character; the rest is scanned as the next run.
void splitAtHardLineBreaks(TextLayout& layout);

// Adds liga and clig to the run's features when its style (ligatures, default true) and the
// reader's ligature switch allow them, unless a proportional font has letter spacing above
// 0.05 em.
void applyLigatureRule(TextRun& run);

}  // namespace qz
