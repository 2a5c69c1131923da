// Constants shared by the container, table, viewer, theme and link code of the renderer: style
// defaults, the shared identity transform, empty ranges, table property lists, colours, a
// locale and the link strings. Built once when the library loads; read without a lock.
#pragma once

#include <unicode/locid.h>

#include <array>
#include <cstdint>
#include <vector>

#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

// A default of the scroll container's style: set when the style has none of `unlessAny` (or,
// when that list is empty, when it lacks the property itself).
struct ScrollContainerDefault {
    qzsdk::PropertyName name;
    qzsdk::PropertyValue value;
    std::vector<qzsdk::PropertyName> unlessAny;
};
const std::vector<ScrollContainerDefault>& scrollContainerDefaults();

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;
    bool operator==(const AffineTransform&) const = default;
};
// The one instance containers refer to until their transform first changes.
const AffineTransform& identityAffineTransform();

// Third field of every text-range record of the text line renderer.
constexpr int32_t textRangeInitialValue = -1;

struct FloatInterval {
    float first = 0.0f;
    float second = 0.0f;
    bool operator==(const FloatInterval&) const = default;
};
// The overlap of two intervals that do not overlap.
inline constexpr FloatInterval emptyFloatInterval{0.0f, 0.0f};

// A range of indexes, empty when last < first.
struct IndexRange {
    uint32_t first = 1;
    uint32_t last = 0;
    bool isEmpty() const { return last < first; }
    bool operator==(const IndexRange&) const = default;
};
inline constexpr IndexRange emptyIndexRange{1, 0};
// The empty range when either operand is empty; otherwise (larger first, smaller last), which
// may itself be empty.
IndexRange intersectIndexRanges(const IndexRange& a, const IndexRange& b);

// Link strings: the scheme of the book's internal URIs and the separator of their paths.
inline constexpr const char* internalUriScheme = "vzt";
inline constexpr const char* uriPathSeparator = "/";

// ICU's Chinese locale ("zh").
const icu::Locale& chineseLocale();

inline constexpr uint32_t iconTintColor = 0xFF0055AAu;
// Twice the selection handle's base size.
inline constexpr float selectionHandleBaseSize = 11.0f;
inline constexpr float selectionHandleScale = 2.0f * selectionHandleBaseSize;

// Property lists the table code moves or copies between styles; each ends with 0.
const std::vector<qzsdk::PropertyName>& tableCellBoxProperties();
const std::vector<qzsdk::PropertyName>& tableBorderProperties();
const std::vector<qzsdk::PropertyName>& tableOuterLayoutProperties();

struct ViewerLabelStyle {
    uint32_t color;          // passed through the colour theme, stored as text_color without alpha
    const char* fontFamily;  // stored as font_family
};
inline constexpr ViewerLabelStyle viewerLabelStyle{0xFF0055AAu, "Helvetica"};

struct NoteViewerStyle {
    const char* fontFamily;
    uint32_t accentColor;        // passed through the colour theme
    uint32_t greyColor;          // passed through the colour theme
    uint32_t overlayColorMode1;  // when the viewer's display mode is 1
    uint32_t overlayColor;       // otherwise
    std::array<float, 2> offset;
    uint32_t darkColor;
};
inline constexpr NoteViewerStyle noteViewerStyle{
    "Helvetica", 0xFF0055AAu, 0xFF8E8E8Eu, 0x80000000u, 0x40000000u, {0.0f, -1.5f}, 0xFF272727u};

// Multiplied by a distance between two positions: the length of a viewer's scroll animation.
inline constexpr int64_t viewerAnimationUnit = 250;

// Plain white, against which a custom colour theme tells its first colour.
inline constexpr uint32_t defaultThemeBackground = 0xFFFFFFFFu;

}  // namespace qz
