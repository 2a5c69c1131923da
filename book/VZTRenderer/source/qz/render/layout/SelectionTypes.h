// What a selection is made of and how others reach it: the handle kinds, the snapshot record
// that carries the look of a selection from the thread that changes it to the one that draws
// it, the listener told of a selection's life, and the selection and highlighter interfaces.
#pragma once

#include <cstdint>
#include <vector>

#include "qz/graphics/Geometry.h"
#include "qzsdk/Position.h"

namespace qzsdk {
class __PropertyList;
}

namespace qz {

class ISelectionHandler;

// The handle drawn at one end of a text selection, by writing direction and end.
enum class HandleKind : int32_t {
    None = 0,
    Horizontal_TB_LTR_StartHandle = 1,
    Horizontal_TB_LTR_EndHandle = 2,
    Horizontal_TB_RTL_EndHandle = 3,
    Horizontal_TB_RTL_StartHandle = 4,
    Vertical_LTR_StartHandle = 5,
    Vertical_LTR_EndHandle = 6,
    Vertical_RTL_StartHandle = 7,
    Vertical_RTL_EndHandle = 8,
};

// The look of a selection at one moment: its rectangles in page coordinates, its style and its
// handles.
struct SelectionSnapshot {
    uint8_t fresh = 0;
    uint8_t tracking = 0;
    uint8_t vertical = 0;
    std::vector<Rectangle> rects;
    int32_t startRectIndex = 0;
    int32_t endRectIndex = 0;
    uint32_t fillColor = 0;
    uint32_t underlineColor = 0;
    uint8_t kind = 0;
    int32_t underlineMode = 0;
    float underlineWeight = 0.0f;
    uint8_t handlesOn = 1;
    int32_t startHandle = 0;
    int32_t endHandle = 0;

    // Same rectangles (as normalised ranges), flags, colours, style and handles; the fresh flag
    // and the rectangle indexes are not compared.
    bool looksLike(const SelectionSnapshot& other) const;
    // Turns every rectangle into a strip of the weight along its bottom edge.
    void toUnderlineStrips();
};

// Told of the life of a selection; the handler passes itself.
class ISelectionListener {
  public:
    virtual ~ISelectionListener() = default;
    virtual void selectionStarted(ISelectionHandler* handler) = 0;
    virtual void selectionUpdated(ISelectionHandler* handler) = 0;
    virtual void selectionFinalized(ISelectionHandler* handler) = 0;
};

// What can be read of a selection.
class ISelectionState {
  public:
    virtual ~ISelectionState() = default;
    // The selected text, NUL-terminated, valid until the next call; "" for an area or no
    // selection; null when the text cannot be read.
    virtual const char* getSelectedText() = 0;
    // The selection's rectangles in screen pixels, the one holding the start first; valid until
    // the next call.
    virtual int getSelectionRects(const Rectangle** out) = 0;
    virtual int getSelectionRange(qzsdk::Position& start, qzsdk::Position& end) = 0;
    virtual bool hasSelection() = 0;
    virtual bool isViewableSelection() = 0;
    virtual bool isActive() = 0;
    virtual bool isStarting() = 0;
    virtual bool isAreaSelection() = 0;
    virtual bool isSelecting() = 0;
    virtual bool needsRedraw() = 0;
    virtual uint8_t getSelectionMode() { return 0; }
    virtual bool isForward() = 0;
};

// What changes a selection. Results are the session's result codes.
class ISelectionHandler : public ISelectionState {
  public:
    virtual int startSelection(float x, float y, int mode) {
        (void)x, (void)y, (void)mode;
        return 1001;
    }
    virtual int updateSelection(float x, float y, int mode) {
        (void)x, (void)y, (void)mode;
        return 1001;
    }
    virtual int clearSelection() = 0;
    virtual int markDrawn() = 0;
    virtual ISelectionState* getSelectionState() = 0;
    virtual int endSelection() = 0;
    virtual int setSelection(const qzsdk::Position& start, const qzsdk::Position& end, int mode) {
        (void)start, (void)end, (void)mode;
        return 1001;
    }
    virtual int grabHandle(float x, float y, int mode) {
        (void)x, (void)y, (void)mode;
        return 1001;
    }
    virtual int adjustSelection(int whichEnd, int direction) = 0;
    virtual int setSelectionListener(ISelectionListener* listener) = 0;
    virtual int removeSelectionListener() = 0;
    virtual int setSelectionLevel(uint8_t level) = 0;
    virtual void setSelectionStyle(bool withHandles, int kind, uint32_t fill, float underlineWeight,
                                   uint32_t underlineColor) = 0;
    virtual void setUnderlineStyle(bool withHandles, int kind, uint32_t fill,
                                   float underlineWeight) = 0;
    virtual void setSnapOptions(bool on) { (void)on; }
    virtual void setOption(unsigned bit, bool on) { (void)bit, (void)on; }
    virtual void setOptions(uint32_t bits) { (void)bits; }
    virtual uint32_t getOptions() = 0;
    virtual void setSingleWordMode(int on) { (void)on; }
};

// Shows a set of position ranges in a style of its own.
class ITransientHighlighter {
  public:
    virtual ~ITransientHighlighter() = default;
    virtual void setHighlightStyle(const qzsdk::__PropertyList& style) = 0;
    virtual void setHighlightUnderlineStyle(const qzsdk::__PropertyList& style) = 0;
    virtual int highlightPositions(const qzsdk::__PositionSet& positions) = 0;
    virtual int clearHighlight() = 0;
};

}  // namespace qz
