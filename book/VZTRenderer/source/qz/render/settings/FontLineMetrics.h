// The line metrics of a document's base font that the line-spacing setting is mapped through,
// where they come from, and the mapping of a spacing percentage to a line-height factor.
#pragma once

#include <functional>
#include <optional>

namespace qzsdk {
class __PropertyList;
}

namespace qz {

struct FontLineMetrics {
    double lineSpacingFactor = 1.2;  // the font's natural line height per em
    double minimumFactor = 1.0;      // the tightest spacing, as a part of the natural one
    double extraFactor = 1.0;        // the loosest spacing, as a multiple of the natural one

    using Source = std::function<std::optional<FontLineMetrics>(const qzsdk::__PropertyList&)>;
    // The fonts install the source that finds the metrics of a style's base font.
    static void setSource(Source source);
    // The metrics of the style's base font; none while no source knows the font.
    static std::optional<FontLineMetrics> ofBaseFont(const qzsdk::__PropertyList& style);

    // The line-height factor for a spacing percentage: from the tightest spacing at 25 (and
    // below) through the natural one at 50 to the loosest at 100 (and above).
    double lineHeightFactor(double percent) const;
};

}  // namespace qz
