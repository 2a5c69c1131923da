// The tree of a paragraph's inline elements (spans, links, boxes) as character ranges with
// their styles: the sums of inline-box insets a run inherits, the accumulated shift of nested
// superscripts and subscripts, and the pieces of an element on each line.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "qz/graphics/Color.h"
#include "qz/graphics/Geometry.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

class RenderPropertyList;
class TextLine;
class TextRun;
struct InlineBoxDecoration;
struct TextDecorationKind;
struct TextDecorationLine;

// No colour given.
inline constexpr uint32_t UnsetColor = 0xFE000000u;

// Equal when the normalised edges are exactly equal (the rectangle's own == compares the stored
// fields, so a rectangle and its flipped copy differ there).
bool equalEdges(const Rectangle& a, const Rectangle& b);

class InlineStyleNode {
  public:
    // The element's runs on one line, grouped into visually contiguous pieces.
    struct LineSegments {
        std::vector<std::vector<int>> groups;  // indices into the line's runs
        std::vector<Rectangle> rects;          // bounding box of each group's run rectangles
        uint8_t startsLine = 0;                // holds the line's first visual run
        uint8_t endsLine = 0;                  // holds the line's last visual run
    };

    InlineStyleNode(uint32_t start, uint32_t end, std::shared_ptr<RenderPropertyList> style,
                    int rotation, bool boundary, bool isRoot, bool isFirstLineStyle, int linkId);
    virtual ~InlineStyleNode() = default;
    InlineStyleNode(const InlineStyleNode&) = delete;
    InlineStyleNode& operator=(const InlineStyleNode&) = delete;

    // Tree building.
    void insert(uint32_t start, uint32_t end, std::shared_ptr<RenderPropertyList> style,
                bool boundary, bool isFirstLineStyle);
    void addChild(std::shared_ptr<InlineStyleNode> node);
    void setParent(InlineStyleNode* parent);
    void reinsertSplit(const InlineStyleNode& node, uint32_t position);
    void insertAdopting(std::shared_ptr<InlineStyleNode> node);
    void restrictFirstLineStyle(uint32_t end);
    void addDropCapNode(uint32_t end, float scale, qzsdk::SymbolID marginProperty,
                        float marginValue, const std::shared_ptr<RenderPropertyList>& style);

    // Queries.
    InlineStyleNode* findNodeForRun(const TextRun& run, bool onlyMarked);
    bool containsRun(const TextRun& run) const;
    bool edgeOnLine(bool leftSide, const TextRun& run, const TextLine* line) const;
    float sumInlineProperty(qzsdk::SymbolID property, const TextRun& run,
                            const TextLine* line) const;
    float getBaselineShift();
    LineSegments getLineSegments(const TextLine& line);
    void insetByAncestors(Rectangle& rect, const TextLine& line, const std::vector<int>& group,
                          bool isFirst, bool isLast) const;

    // Decorations of the element and its descendants on one line (records by value, children's
    // after their parent's): the underline, overline or strikethrough segments of the kind
    // (none on linked elements when skipLinked), and the boxes of elements with borders,
    // paddings, outlines, shadows, fills or background images.
    std::vector<TextDecorationLine> buildTextDecorations(const TextLine& line,
                                                         const TextDecorationKind& kind,
                                                         bool skipLinked);
    std::vector<InlineBoxDecoration> buildLineDecorations(const TextLine& line, bool leftToRight);
    // The decoration thickness: the font's for auto (or none given), else the weight in pixels
    // with the reference length as the base of percentages.
    float resolveDecorationWeight(qzsdk::PropertyName weightProperty, float fontThickness,
                                  float referenceLength) const;

    uint32_t start = 0;
    uint32_t end = 0;
    int linkId = 0;
    std::shared_ptr<RenderPropertyList> style;
    InlineStyleNode* parent = nullptr;
    std::vector<std::shared_ptr<InlineStyleNode>> children;
    uint8_t isRoot = 0;
    uint8_t isFirstLineStyle = 0;
    uint8_t boundary = 0;
    int rotation = 0;

  private:
    std::shared_ptr<RenderPropertyList> styleWithParent() const;
    float ownLength(qzsdk::SymbolID property) const;

    float baselineShift_ = 0;
    bool baselineShiftValid_ = false;
    std::map<std::pair<uint32_t, uint32_t>, LineSegments> segmentCache_;
    // Guards the segment cache and the cached baseline shift: lines of one paragraph may be
    // laid out and drawn on several threads.
    mutable std::mutex cacheMutex_;
};

}  // namespace qz
