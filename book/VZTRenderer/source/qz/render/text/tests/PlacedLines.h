// A laid-out line written out to the bit, for checks that hold two ways of laying the same text
// out side by side: its characters, size and flags, each run's extent, and every glyph's
// position, advance and cell.
#pragma once

#include <cstdio>
#include <string>

#include "qz/render/text/TextLine.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/UnicodeEntry.h"

namespace qz::testing {

inline void appendFloat(std::string& out, float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " %a", static_cast<double>(value));
    out += buffer;
}

inline std::string placedLine(const TextLine& line) {
    std::string out =
        "chars " + std::to_string(line.firstChar) + ".." + std::to_string(line.lastChar) + " size";
    appendFloat(out, line.getWidth());
    appendFloat(out, line.getHeight());
    out += " hyphens " + std::to_string(line.hyphenHistory) + "\n";
    for (const TextRun& run : line.getRuns()) {
        out += " run " + std::to_string(run.firstChar) + ".." + std::to_string(run.lastChar);
        appendFloat(out, run.left);
        appendFloat(out, run.right);
        out += "\n";
        if (!line.glyphs || run.firstGlyph < 0) continue;
        for (int32_t g = run.firstGlyph; g <= run.lastGlyph; ++g) {
            if (static_cast<uint32_t>(g) >= line.glyphs->count) break;
            const GlyphEntry& e = (*line.glyphs)[static_cast<uint32_t>(g)];
            out += "  " + std::to_string(g);
            for (const float v : {e.x, e.y, e.advance, e.cellStart, e.cellEnd}) appendFloat(out, v);
            out += "\n";
        }
    }
    return out;
}

}  // namespace qz::testing
