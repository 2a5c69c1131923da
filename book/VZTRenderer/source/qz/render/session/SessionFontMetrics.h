// The source of a style's base-font line metrics that the session installs: the line height of
// the face that the style's "font_family" finds, from its horizontal header.
#pragma once

#include <optional>

#include "qz/render/settings/FontLineMetrics.h"

namespace qz {

// The metrics of the face the style's family finds: its natural line height per em
// ((ascender − descender + line gap) / units per em), spacing down to 0.8 and up to 1.5 times
// it. None when the family finds no face or the face has no horizontal header.
std::optional<FontLineMetrics> baseFontLineMetrics(const qzsdk::__PropertyList& style);

}  // namespace qz
