// The selection handler: the two ends of a text (or image area) selection on the page shown,
// snapped to words, the gesture that makes it, its handles and corners, and the snapshots that
// hand its look to the drawing side. Built with role 2 it is a transient highlighter that shows
// a set of position ranges.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qz/render/document/NavHandlers.h"
#include "qz/render/layout/SelectionContext.h"
#include "qz/render/layout/PageSelection.h"

namespace qz {

// Holds one selection as an anchor pair and a focus pair of positions, with forward_ telling which
// of them comes first in the book. The gesture methods move these positions and state_, and the
// snapshot methods turn them into a record that the drawing side reads through published_. Queries
// about the look go to the published snapshot, while range and text come from the positions
// themselves. resetForDocChange must run when the book changes, since position lookups and word
// snapping depend on objects made from it.
class SelectionHandler : public IPageSelection, public Callbacks::Navigation::Handler {
  public:
    // Drag targets: the corners of an area, then the start and end handles.
    static constexpr int32_t kTopLeft = 1;
    static constexpr int32_t kTopRight = 2;
    static constexpr int32_t kBottomRight = 3;
    static constexpr int32_t kBottomLeft = 4;
    static constexpr int32_t kStartHandle = 5;
    static constexpr int32_t kEndHandle = 6;
    // Handle icon indexes; kNoIcon means no icon and no correction.
    static constexpr uint32_t kAnchorIcon = 19;
    static constexpr uint32_t kNoIcon = 29;
    // Valid bits are 0 to 11; the size of options_ and the mask in setOptions both follow from
    // this.
    static constexpr size_t kOptionCount = 12;

    SelectionHandler(std::shared_ptr<SelectionContext> context, uint32_t fill,
                     float toleranceFactor, int32_t role);
    ~SelectionHandler() override;
    // Copying is ruled out because the context holds this object's address and the snapshot
    // pointers lead into its own records_.
    SelectionHandler(const SelectionHandler&) = delete;
    SelectionHandler& operator=(const SelectionHandler&) = delete;

    // ISelectionState.
    const char* getSelectedText() override;
    int getSelectionRects(const Rectangle** out) override;
    int getSelectionRange(qzsdk::Position& start, qzsdk::Position& end) override;
    // Already true once a gesture has begun, not only when one has finished.
    bool hasSelection() override { return isActive(); }
    bool isViewableSelection() override;
    bool isActive() override;
    // Holds from startSelection until the first update that publishes a change.
    bool isStarting() override { return state_ == 1; }
    bool isAreaSelection() override;
    bool isSelecting() override { return state_ != 0; }
    bool needsRedraw() override;
    uint8_t getSelectionMode() override { return selectionMode_; }
    bool isForward() override { return forward_; }

    // ISelectionHandler.
    int startSelection(float x, float y, int mode) override;
    int updateSelection(float x, float y, int mode) override;
    int clearSelection() override;
    int markDrawn() override;
    // The state is this same object, so the pointer is good only as long as the handler lives.
    ISelectionState* getSelectionState() override { return this; }
    int endSelection() override;
    int setSelection(const qzsdk::Position& start, const qzsdk::Position& end, int mode) override;
    int grabHandle(float x, float y, int mode) override;
    int adjustSelection(int whichEnd, int direction) override;
    int setSelectionListener(ISelectionListener* listener) override;
    int removeSelectionListener() override;
    int setSelectionLevel(uint8_t level) override;
    void setSelectionStyle(bool withHandles, int kind, uint32_t fill, float underlineWeight,
                           uint32_t underlineColor) override;
    void setUnderlineStyle(bool withHandles, int kind, uint32_t fill,
                           float underlineWeight) override;
    void setSnapOptions(bool on) override;
    // A bit above 11 throws std::out_of_range.
    void setOption(unsigned bit, bool on) override;
    void setOptions(uint32_t bits) override;
    uint32_t getOptions() override;
    void setSingleWordMode(int on) override;

    // ITransientHighlighter.
    void setHighlightStyle(const qzsdk::__PropertyList& style) override;
    void setHighlightUnderlineStyle(const qzsdk::__PropertyList& style) override;
    int highlightPositions(const qzsdk::__PositionSet& positions) override;
    int clearHighlight() override;

    // Navigation notifications.
    void onTurnedForward(const DocumentPage& left, const DocumentPage& current) override;
    void onTurnedBackward(const DocumentPage& left, const DocumentPage& current) override;
    void onJumped(const DocumentPage& left, const DocumentPage& current) override;
    void onViewPageShown() override;
    void onContentViewClosed() override;
    void onPanelPage(const DocumentPage& page) override;

    // IPageSelection.
    void resetForDocChange() override;
    void refresh(bool force) override;
    void onColorThemeChanged() override;

    // For the gesture handler.
    // Double and triple taps: a finished selection of the word (paragraph) under the point.
    int selectWordAt(float x, float y);
    int selectParagraphAt(float x, float y);
    // The drag target under the point, or 0.
    int32_t hitTestHandles(float x, float y);
    int isMultipageSelectionDisabled();
    void onCanvasChanged() {}
    // Content of the page started (finished) loading.
    void onContentLoadStarted();
    void onContentLoadFinished();

    uint8_t getSelectionLevel() const { return level_; }
    float getToleranceFactor() const { return toleranceFactor_; }
    float getDpi() const { return dpi_; }
    // A borrowed pointer: resetForDocChange may replace the iterator behind it, so it should not
    // be kept across a book change.
    qzsdk::IWordIterator* getWordIterator() const { return wordIterator_.get(); }
    SelectionContext& context() const { return *context_; }

    // Handles and areas.
    HandleKind handleKindAt(const qzsdk::Position& position, bool isStart);
    uint32_t iconForDragTarget(int32_t target);
    Point handleAnchorPoint(float x, float y, uint32_t iconIndex, bool towardsFinger);
    bool nearHandle(int32_t shownKind, HandleKind kind, float x, float y, uint32_t iconIndex,
                    const Rectangle& rect);

  private:
    // Gesture steps.
    bool gestureInProgress() const { return state_ != 0; }
    bool publishedHasRects();
    int anchorHitTest(float x, float y);
    void encloseWordAt(qzsdk::Position& start, qzsdk::Position& end);
    void encloseWord2(qzsdk::Position& p, qzsdk::Position& q);
    bool snapsWithoutHighlights(unsigned bit);
    int updateTextFocus(float x, float y);
    int adjustChecked(int whichEnd, int direction);
    int selectAt(float x, float y, bool paragraph);
    void swapEnds();
    // Reading order comes from forward_. Dragging backwards from a word at IDs 50 to 55 to one at
    // 20 to 24 makes the start focusStart_, 20, and the end anchorEnd_, 55, so both words are
    // covered whole.
    const qzsdk::Position& selectionStart() const { return forward_ ? anchorStart_ : focusStart_; }
    const qzsdk::Position& selectionEnd() const { return forward_ ? focusEnd_ : anchorEnd_; }
    bool pidOf(const qzsdk::Position& position, unsigned& pid) const;
    void clearChecked();
    void replayLastPoint();

    // Areas.
    void moveAreaCorner(float x, float y);
    bool normaliseArea();
    bool enforceAreaMinimumSize(float width, float height, bool moved);

    // Snapshots.
    const SelectionSnapshot& currentSnapshot();
    void beginWorking();
    bool refreshAndPublish();
    bool publishWorking();
    // False when the record keeps the rectangles it had.
    bool computeRects(SelectionSnapshot& snapshot);
    void computeHandleKinds(SelectionSnapshot& snapshot);
    void setStyle(bool withHandles, int kind, uint32_t fill, float weight, uint32_t underlineColor);
    bool isVerticalAtFocus();

    void notifyStarted();
    void notifyUpdated();
    void notifyFinalized();

    std::shared_ptr<SelectionContext> context_;
    std::shared_ptr<qzsdk::IBookPositionInfo> positionInfo_;
    std::shared_ptr<qzsdk::IWordIterator> wordIterator_;
    // Not owned: either wordIterator_.get() or null, chosen anew by each operation from the snap
    // options.
    qzsdk::IWordIterator* snapping_ = nullptr;
    // 0 is idle, 1 started, 2 changed by an update, 3 a handle or corner grabbed.
    int32_t state_ = 0;
    int32_t dragTarget_ = kBottomRight;
    qzsdk::Position anchorStart_;
    qzsdk::Position anchorEnd_;
    qzsdk::Position focusStart_;
    qzsdk::Position focusEnd_;
    // Must change together with a swap of anchor and focus, or start and end trade places.
    bool forward_ = true;
    // Set when both ends have Point offsets. Word snapping is then skipped and the selected text
    // is empty.
    bool area_ = false;
    bool dragFromHandle_ = false;
    bool lightHandleIcons_ = false;
    std::shared_ptr<qzsdk::__PositionSet> positionSet_;
    // For text drags this is the point after the handle correction, not the raw touch.
    Point lastPoint_;
    // Cached at construction and again at each startSelection; the hit tolerance and the minimum
    // area sizes are multiples of it.
    float dpi_ = 0.0f;
    float toleranceFactor_ = 0.0f;
    int32_t multipageDisabled_ = 0;
    // Bits 0, 1 and 2 control snapping in setSelection, grabHandle and the startSelection gesture;
    // bit 7 is passed to the hit test and bit 11 turns off whole-container selection.
    std::bitset<kOptionCount> options_;
    int32_t role_ = kNormal;
    uint8_t selectionMode_ = 0;
    // 0 refuses new selections by touch, 2 restricts the hit test to highlights, and areas need 2
    // or 3.
    uint8_t level_ = 3;
    // Held while getSelectedText refills textBuffer_.
    std::mutex textLock_;
    std::vector<char> textBuffer_;
    std::mutex rectLock_;
    std::vector<Rectangle> rectBuffer_;
    // Not owned; whoever sets it must remove it before the listener is destroyed.
    ISelectionListener* listener_ = nullptr;

    // Three records, one for each of the pointers below at the start, so a new look can be
    // prepared without touching the published one.
    SelectionSnapshot records_[3];
    std::atomic<SelectionSnapshot*> published_;
    SelectionSnapshot* drawn_;
    SelectionSnapshot* working_;
    // Raised when an update brings different coordinates, and reset when the gesture ends or the
    // selection is cleared.
    std::atomic<uint8_t> pointMoved_{0};
};

}  // namespace qz
