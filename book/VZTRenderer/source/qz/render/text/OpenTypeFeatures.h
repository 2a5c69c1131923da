// The OpenType features of a run: the set a run's style, orientation and the layout settings
// select, and the feature list handed to the shaper with its explicit switches and the
// width features of East Asian text.
#pragma once

#include <hb.h>

#include <cstdint>
#include <vector>

#include "qz/fonts/ShapingData.h"

namespace qz {

class RenderPropertyList;
class TextRun;
struct UnicodeEntry;

using fontaccess::OpenTypeFeatures;

// The features every run with a resolved style starts with: calt, ccmp, curs, locl, mark,
// mkmk, rclt, rlig.
OpenTypeFeatures baseRunFeatures();

// The set a style selects: the base set, the known tags of ot_features, kern when kerning
// (default true) and the reader's kerning switch are on, and vert for an upright orientation
// (0, 2 or 3). Ligatures and small capitals are added by formatting.
OpenTypeFeatures styleRunFeatures(const RenderPropertyList& style, bool kerningSwitch,
                                  uint8_t orientation);

// A run's resolved set with what its style adds beyond the base set, kerning and vertical
// forms: the known tags of ot_features, and kern taken out while the reader's kerning switch
// is off.
OpenTypeFeatures withStyleFeatures(const RenderPropertyList& style, OpenTypeFeatures resolved);

// The reader's kerning switch of the style's layout settings; on without a render context.
bool kerningSwitchOf(const RenderPropertyList& style);

// The feature records of one run for the shaper, in this order: every feature of the run's
// set on; calt, clig, kern and liga off when the set lacks them; then the width feature of
// character_width, or, with an East Asian justifier, halt (vhal in vertical text) over each
// stretch of characters with a punctuation alignment. Positions count from the shaper's
// position 0: when a joiner is put in front of the run's text they are shifted by one.
void buildShaperFeatures(const TextRun& run, const UnicodeEntry* characters,
                         bool eastAsianJustifier, std::vector<hb_feature_t>& out);

}  // namespace qz
