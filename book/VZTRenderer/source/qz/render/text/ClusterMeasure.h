// Measuring a paragraph cluster by cluster: each glyph cluster enters the line builder with
// the justifier's glue between character classes, its advance (ordinary, hanging, fixed or
// justifiable), inline-box edges at run edges, letter and word spacing, tab stops, annotation
// segments and the glue that would close the line after it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "qz/render/text/LineBuilder.h"
#include "qz/render/text/UnicodeEntry.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz::fontaccess {
class FontInstance;
}

namespace qz {

class Justifier;
class ParagraphCursor;
class RenderPropertyList;
class TextAnnotation;
class TextLine;
class TextRun;

// The laid-out annotation of the base segment that starts or ends at a character.
using AnnotationTable = std::unordered_map<int32_t, std::shared_ptr<TextAnnotation>>;

// The ruby settings of a run's style, read once per annotated cluster.
struct RubySettings {
    qzsdk::SymbolID overhangChars = 0;  // ruby_overhang_chars, auto by default
    qzsdk::PropertyValue baseLimit;     // unset by default
    qzsdk::PropertyValue textLimit;     // unset by default
    qzsdk::SymbolID baseAlign = 0;      // ruby_base_align, space_around by default
    bool forceCenter = false;
    bool limitSpaceAround = true;
    float textGap = -1;  // ruby_text_gap in ems, -1 when absent

    // The settings of the style; the fixed ones of a fixed-width annotation.
    static RubySettings read(const RenderPropertyList* style, bool fixedWidth);
};

// What one measuring step needs besides the cluster, its run and the builder.
struct ClusterMeasureOptions {
    int32_t lineStart = 0;  // the first glyph of the line's first cluster
    bool considerHanging = false;
    bool skipAnnotations = false;
    float fixedAnnotationWidth = 0;
    float annotationGap = 0;  // used for fixed-width annotations
    fontaccess::FontInstance* font = nullptr;
    const Justifier* justifier = nullptr;
    // The justifier's edge allowance for the font, when the walk set it with the font (once
    // per run); otherwise each cluster asks the justifier.
    bool edgeAllowanceKnown = false;
    float edgeAllowance = 0;
    // False when the walk learnt that the justifier has no glue between classes (asked once):
    // each cluster then skips the question.
    bool interClassGlue = true;
    std::function<void(float)> advanceCallback;  // called with the cluster's advance
    std::shared_ptr<RenderPropertyList> paragraphStyle;
    const AnnotationTable* annotations = nullptr;
};

// Adds the cursor's current cluster (its group fields) to the builder. The cursor itself is
// not moved. Without a font nothing is added (after the message).
void addGlyphClusterToLineBuilder(const ParagraphCursor& cursor, TextRun& run, LineBuilder& builder,
                                  const ClusterMeasureOptions& options);

// A glyph cluster as the placer walks it: its characters and glyphs.
struct ClusterRange {
    int32_t firstChar = 0;
    int32_t lastChar = -1;
    int32_t firstGlyph = 0;
    int32_t lastGlyph = -1;
};

// What placing one cluster needs besides the placer, the cluster and its run; the previous
// class and font size are the placer's own fields.
struct ClusterPlaceOptions {
    float fontSize = 0;
    TextRun* previousRun = nullptr;
    bool afterObject = false;  // the character before the cluster is U+FFFC
    bool widensExtent = true;  // false for trailing white space the line suppresses
    int cls = 3;               // the cluster's justification class
    bool lineStart = false;    // the line's first cluster
    const Justifier* justifier = nullptr;
    bool interClassGlue = true;  // as in ClusterMeasureOptions
    UnicodeEntryArray* characters = nullptr;
    GlyphEntryVector* glyphs = nullptr;
    // The annotation of a base segment that ends in the cluster is placed over the segment
    // and handed to the line.
    const AnnotationTable* annotations = nullptr;
    TextLine* line = nullptr;
};

// Walks a measured cluster again once the line's ratio is known: moves the placer's pen by
// the same glue, edges, advances and spacing that measuring counted, and writes the glyphs'
// positions, advances and cells and the run's extent.
void placeGlyphClusterOnLine(LineBuilder& placer, const ClusterRange& cluster, TextRun& run,
                             const ClusterPlaceOptions& options);
// The inline-box and note edges met first (last) in the walking order; edgePlaced is set when
// an edge moved the pen.
void placeRunStartEdges(LineBuilder& placer, const TextRun& run, const Justifier& justifier,
                        bool& edgePlaced);
void placeRunEndEdges(LineBuilder& placer, const TextRun& run, const Justifier& justifier,
                      bool& edgePlaced);

// The extra advance that keeps the ink of a run's first glyph inside the line: the glyph's
// leading overhang when the cluster starts the line, or starts its run right after an object
// (U+FFFC); 0 for fixed-width and right-to-left runs.
float leftBearingCorrection(const TextRun& run, int32_t firstGlyph, bool lineStart,
                            bool afterObject);

// Inline-box and note edges at the visual start and end of a run.
void addRunStartEdges(const TextRun& run, const Justifier& justifier, LineBuilder& builder);
void addRunEndEdges(const TextRun& run, const Justifier& justifier, LineBuilder& builder);

}  // namespace qz
