// A line whose extent is decided, as line fitting (one line at a time or the whole paragraph at
// once) hands it to line building: its width account, its characters and where it stands in
// the paragraph.
#pragma once

#include <cstdint>

#include "qz/render/text/LineBuilder.h"

namespace qz {

struct FittedLine {
    // The line's clusters, justified to the line width; firstIndex and lastIndex are glyphs.
    LineBuilder builder;
    // The first character of the first cluster and the last character of the last cluster;
    // -1 when the builder holds no line.
    int32_t firstChar = -1;
    int32_t lastChar = -1;
    bool firstLine = false;  // the paragraph's first line
    bool lastLine = false;   // the line ends the paragraph

    bool hasLine() const { return builder.hasLine() && firstChar >= 0 && lastChar >= firstChar; }
};

}  // namespace qz
