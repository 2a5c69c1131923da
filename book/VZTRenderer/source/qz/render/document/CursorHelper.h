// The caret service of a document renderer: places a caret at a tap, tells where it is drawn,
// moves it by character, word, line boundary, line and page over the page's caret index, and
// answers what lies under a position.
#pragma once

#include <cstdint>
#include <memory>

#include "qz/graphics/Geometry.h"
#include "qz/render/layout/CaretPositionInfo.h"
#include "qzsdk/Position.h"

namespace qz {

class CaretIndex;
class Container;
class DocRenderImpl;
class RenderDocPage;
class TextLine;
class __ContentNode;

struct CaretMoveRequest {
    // Units of a move.
    static constexpr int kCharacter = 0;
    static constexpr int kWord = 1;
    static constexpr int kLineBoundary = 2;
    static constexpr int kLine = 3;
    static constexpr int kPage = 4;

    uint8_t backward = 0;  // 1 backward or up, 0 forward or down
    int32_t unit = kCharacter;
};

class ICursorHelper {
  public:
    virtual ~ICursorHelper() = default;
    virtual bool getCaretPositionAtPoint(const Point& point,
                                         std::shared_ptr<ICaretPositionInfo>& out) = 0;
    virtual int getContentTypeAt(const qzsdk::Position& position) = 0;
    virtual std::shared_ptr<ICaretInfo> getCaretInfo(
        const std::shared_ptr<ICaretPositionInfo>& caret) = 0;
    virtual std::shared_ptr<ICaretInfo> moveCaret(const std::shared_ptr<ICaretPositionInfo>& caret,
                                                  const CaretMoveRequest& request) = 0;
    virtual std::shared_ptr<__ContentNode> getContentNodeAt(const qzsdk::Position& position) = 0;
    virtual bool getCharacterRangeNextTo(const std::shared_ptr<ICaretPositionInfo>& caret,
                                         bool backward, qzsdk::Position& first,
                                         qzsdk::Position& last) = 0;
};

class CursorHelper : public ICursorHelper {
  public:
    // The answer of getContentTypeAt when no container holds the position.
    static constexpr int kNoContainer = 22;

    // The renderer owns the helper and outlives it.
    explicit CursorHelper(DocRenderImpl* renderer);
    ~CursorHelper() override;

    bool getCaretPositionAtPoint(const Point& point,
                                 std::shared_ptr<ICaretPositionInfo>& out) override;
    int getContentTypeAt(const qzsdk::Position& position) override;
    std::shared_ptr<ICaretInfo> getCaretInfo(
        const std::shared_ptr<ICaretPositionInfo>& caret) override;
    std::shared_ptr<ICaretInfo> moveCaret(const std::shared_ptr<ICaretPositionInfo>& caret,
                                          const CaretMoveRequest& request) override;
    std::shared_ptr<__ContentNode> getContentNodeAt(const qzsdk::Position& position) override;
    bool getCharacterRangeNextTo(const std::shared_ptr<ICaretPositionInfo>& caret, bool backward,
                                 qzsdk::Position& first, qzsdk::Position& last) override;

  private:
    using CaretPtr = std::shared_ptr<ICaretPositionInfo>;
    using InfoPtr = std::shared_ptr<ICaretInfo>;

    std::shared_ptr<RenderDocPage> currentPage() const;
    const CaretIndex* caretIndex(const std::shared_ptr<RenderDocPage>& page);
    Container* containerFor(const qzsdk::Position& position) const;
    // The container of the caret, a text line taking the place of an inline image in it (the
    // caret then moved onto the line's placeholder character).
    Container* caretContainer(CaretPtr& caret) const;
    InfoPtr caretGeometry(const Container* container, const CaretPtr& caret) const;
    // The selection rectangles of [first, last] on the line, in page coordinates.
    bool rangeRects(const TextLine& line, const qzsdk::Position& first,
                    const qzsdk::Position& last, std::vector<Rectangle>& out) const;

    InfoPtr moveByCharacter(const TextLine& line, const CaretPtr& caret, bool backward);
    InfoPtr moveByWord(const TextLine& line, const CaretPtr& caret, bool backward, int depth);
    InfoPtr moveToLineBoundary(const TextLine& line, const CaretPtr& caret, bool backward);
    InfoPtr moveByLine(const TextLine& line, const CaretPtr& caret, bool backward);
    InfoPtr moveByPage(const CaretPtr& caret, bool backward, float x, bool useX);
    InfoPtr finishMove(const Container* line, const CaretPtr& caret, bool backward);
    InfoPtr dispatchMove(const TextLine& line, const CaretPtr& caret,
                         const CaretMoveRequest& request);
    // Whether a move by character leaves the line.
    static bool leavesLine(const TextLine& line, const ICaretPositionInfo& caret, bool backward);
    bool turnPage(bool backward);

    DocRenderImpl* renderer_;
    int32_t row_ = -1;
    // The index of the page last asked about.
    std::weak_ptr<RenderDocPage> indexedPage_;
    std::unique_ptr<CaretIndex> index_;
};

}  // namespace qz
