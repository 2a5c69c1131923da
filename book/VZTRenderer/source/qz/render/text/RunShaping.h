// Helpers of run shaping and formatting shared with their checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "qz/render/text/TextRun.h"

namespace qz {

// Splits the run at index so that its characters [first, last] form a run of their own and
// answers that run's index. The pieces keep their glyph ranges; the isolated run gets a
// private copy of a shared style and is marked unresolved. Joiner flags stay on the outer
// ends only.
size_t isolateCharacters(std::vector<TextRun>& runs, size_t index, int32_t first, int32_t last);

}  // namespace qz

namespace qz {

// Ends a run after the first line feed, or carriage return not followed by a line feed, that
// comes before its last character; the rest is scanned as the next run.
void splitAtHardLineBreaks(std::vector<TextRun>& runs);

// Adds liga and clig to the run's features when its style (ligatures, default true) and the
// reader's ligature switch allow them, unless a proportional font has letter spacing above
// 0.05 em.
void applyLigatureRule(TextRun& run);

}  // namespace qz
