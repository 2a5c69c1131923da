// Carets handed to the host: a book position with the side of the character it stands on and
// the caret where a run of line moves began, and the geometry of a caret on the page.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "qzsdk/Position.h"

namespace qz {

class ICaretPositionInfo {
  public:
    // Sides of a caret.
    static constexpr int kLeading = 0;
    static constexpr int kTrailing = 1;
    // The offset is a coordinate pair: a point in fixed content.
    static constexpr int kPoint = 2;

    virtual ~ICaretPositionInfo() = default;
    virtual qzsdk::Position getPosition() const = 0;
    virtual int getSide() const = 0;
    virtual std::shared_ptr<ICaretPositionInfo> getAnchor() const = 0;
    virtual void setPosition(const qzsdk::Position& position) = 0;
    virtual void setSide(const int& side) = 0;
    virtual void setAnchor(const std::shared_ptr<ICaretPositionInfo>& anchor) = 0;
};

class CaretPositionInfo : public ICaretPositionInfo {
  public:
    CaretPositionInfo() = default;
    CaretPositionInfo(qzsdk::Position position, int side,
                      std::shared_ptr<ICaretPositionInfo> anchor = nullptr)
        : position(std::move(position)), side(side), anchor(std::move(anchor)) {}
    // A copy of the other's position and side; the anchor is left out.
    explicit CaretPositionInfo(const ICaretPositionInfo& other)
        : position(other.getPosition()), side(other.getSide()) {}

    qzsdk::Position getPosition() const override { return position; }
    int getSide() const override { return side; }
    std::shared_ptr<ICaretPositionInfo> getAnchor() const override { return anchor; }
    void setPosition(const qzsdk::Position& p) override { position = p; }
    void setSide(const int& s) override { side = s; }
    void setAnchor(const std::shared_ptr<ICaretPositionInfo>& a) override { anchor = a; }

    qzsdk::Position position;
    int32_t side = kLeading;
    std::shared_ptr<ICaretPositionInfo> anchor;
};

class ICaretInfo {
  public:
    virtual ~ICaretInfo() = default;
    virtual std::pair<float, float> getPoint() const = 0;
    virtual float getExtentX() const = 0;
    virtual float getExtentY() const = 0;
    virtual float getReserved() const = 0;
    virtual std::shared_ptr<ICaretPositionInfo> getCaretPosition() const = 0;
};

// Where a caret is drawn: its base point on the page and its extent vector.
class CaretInfo : public ICaretInfo {
  public:
    CaretInfo(float x, float y, float extentX, float extentY,
              std::shared_ptr<ICaretPositionInfo> caret)
        : x(x), y(y), extentX(extentX), extentY(extentY), caret(std::move(caret)) {}

    std::pair<float, float> getPoint() const override { return {x, y}; }
    float getExtentX() const override { return extentX; }
    float getExtentY() const override { return extentY; }
    float getReserved() const override { return reserved; }
    std::shared_ptr<ICaretPositionInfo> getCaretPosition() const override { return caret; }

    float x = 0;
    float y = 0;
    float extentX = 0;
    float extentY = 0;
    float reserved = 0;
    std::shared_ptr<ICaretPositionInfo> caret;
};

}  // namespace qz
