// The visual order of a text line's runs, kept apart from the line building because it reads
// the bidi control records through the reordering's own header.
#include <vector>

#include "qz/render/text/TextLineBuilding.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/VisualRunOrder.h"

namespace qz {

void lineVisualRunOrder(const BidiControlMap& controls, const std::vector<TextRun>& runs,
                        std::vector<int32_t>& out) {
    std::vector<RunLevel> levels;
    levels.reserve(runs.size());
    for (const TextRun& run : runs) levels.push_back({run.firstChar, run.bidiLevel});
    out.clear();
    computeVisualRunOrder(controls, levels, out);
}

}  // namespace qz
