// The keep rules of a float whose text is split over two pages: what a float's part on this
// page holds, and what is left of its content for the next page.
#pragma once

namespace qz {

class Container;
class ILayoutState;

class KeepRules {
  public:
    // The float starts on this page, goes on on the next, and its part here is one leaf
    // container and no text line.
    static bool hasWidowedNestedStructure(const Container& floatBox);
    // The float starts on this page, goes on on the next, and its part here is one text line:
    // a leaf box (no line, nor inside one) below that line's top, or a paragraph of its own
    // that the float's flow has moved past, leaves the line alone.
    static bool hasWidowedSingleLineParagraph(const Container& floatBox, const ILayoutState& state);
    // The float's flow stopped before a structure that is no text and the last of its parent.
    static bool endsInNestedStructure(const Container& floatBox, const ILayoutState& state);
    // What the float's flow has left, laid out apart over a page, is one line that opens its
    // paragraph. The parent gives the float its inherited style; availableWidth is the room
    // the float was laid out in (its margin box's width when not positive).
    static bool isSingleOpeningLineLeft(const Container& floatBox, ILayoutState& state,
                                        Container* parent, float availableWidth);
    // The top of a container below the float, from the top of the float's margin box.
    static float topInFloat(const Container& floatBox, const Container& c);
};

}  // namespace qz
