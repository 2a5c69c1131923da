// The page states handed to the host with a page's metadata: small value objects describing
// each zoom panel of a page (its rectangle, backdrop colour, positions and position ids),
// chained in panel order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qzsdk {
class __PositionSet;
}

namespace qz {

struct PanelRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const PanelRect&) const = default;
};

class IPageState {
  public:
    virtual ~IPageState() = default;
    virtual uint8_t getVariant() const = 0;
    virtual std::weak_ptr<IPageState> getNextState() const = 0;
    virtual std::weak_ptr<IPageState> getPreviousState() const = 0;
    virtual int getStateType() const = 0;
    virtual PanelRect getRect() const = 0;
    // Three enumerated attributes of the state, in this order.
    virtual int getFirstAttribute() const = 0;
    virtual int getSecondAttribute() const = 0;
    virtual int getThirdAttribute() const = 0;
    virtual uint32_t getBackdropColor() const = 0;
    virtual std::shared_ptr<qzsdk::__PositionSet> getPositions() const = 0;
    virtual uint32_t getStartPid() const = 0;
    virtual void setNextState(std::weak_ptr<IPageState> next) = 0;
    virtual void setPreviousState(std::weak_ptr<IPageState> previous) = 0;
    virtual void setPositions(std::shared_ptr<qzsdk::__PositionSet> positions) = 0;
};

// The part common to every page state: its variant, positions and neighbours.
class AbstractPageState : public IPageState {
  public:
    explicit AbstractPageState(uint8_t variant) : variant_(variant) {}
    AbstractPageState(uint8_t variant, std::shared_ptr<qzsdk::__PositionSet> positions)
        : variant_(variant), positions_(std::move(positions)) {}

    uint8_t getVariant() const override { return variant_; }
    std::weak_ptr<IPageState> getNextState() const override { return next_; }
    std::weak_ptr<IPageState> getPreviousState() const override { return previous_; }
    int getFirstAttribute() const override { return 2; }
    int getSecondAttribute() const override { return 2; }
    std::shared_ptr<qzsdk::__PositionSet> getPositions() const override { return positions_; }
    void setNextState(std::weak_ptr<IPageState> next) override { next_ = std::move(next); }
    void setPreviousState(std::weak_ptr<IPageState> previous) override {
        previous_ = std::move(previous);
    }
    void setPositions(std::shared_ptr<qzsdk::__PositionSet> positions) override {
        positions_ = std::move(positions);
    }

  private:
    uint8_t variant_;
    std::shared_ptr<qzsdk::__PositionSet> positions_;
    std::weak_ptr<IPageState> next_;
    std::weak_ptr<IPageState> previous_;
};

// One zoom panel of a page as the panel-by-panel view shows it.
class StepviewPanelState : public AbstractPageState {
  public:
    StepviewPanelState(const PanelRect& rect, uint32_t backdropColor,
                       std::shared_ptr<qzsdk::__PositionSet> positions, uint32_t startPid,
                       uint32_t ownerPid)
        : AbstractPageState(0, std::move(positions)),
          rect_(rect),
          backdropColor_(backdropColor),
          startPid_(startPid),
          ownerPid_(ownerPid) {}

    int getStateType() const override { return 1; }
    PanelRect getRect() const override { return rect_; }
    int getThirdAttribute() const override { return 2; }
    uint32_t getBackdropColor() const override { return backdropColor_; }
    uint32_t getStartPid() const override { return startPid_; }
    uint32_t getOwnerPid() const { return ownerPid_; }

  private:
    PanelRect rect_;
    uint32_t backdropColor_;
    uint32_t startPid_;
    uint32_t ownerPid_;
};

class PageStateSet;

// One Stepview panel state per panel of an ordinal-panel page, in panel order and chained;
// empty for other kinds of set.
std::vector<std::shared_ptr<IPageState>> buildStepviewPanelStates(
    const std::shared_ptr<PageStateSet>& set);

}  // namespace qz
