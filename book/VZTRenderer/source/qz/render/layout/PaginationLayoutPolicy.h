// Layout policies: how strictly the rules that keep content whole and inside the page apply
// while a page is laid out. A paginating policy has three relaxation levels (0 strict, 1 some
// rules relaxed, 2 content may overflow); the adaptive policy first lets the adaptive state
// try the page again; the overflow policy never paginates and is relaxed from the start.
#pragma once

#include <cstdint>
#include <memory>

namespace qz {

class AdaptiveLayoutState;
class LayoutSettings;

class LayoutPolicy {
  public:
    virtual ~LayoutPolicy() = default;
    virtual bool isFullyRelaxed() const = 0;
    virtual bool isRelaxed() const = 0;
    virtual bool paginates() const = 0;
    // Makes the rules one step less strict; true asks the caller to lay the page out again,
    // false means nothing is left to relax.
    virtual bool relax() { return false; }
    virtual void resetRelaxation() {}
    virtual void saveRelaxation() {}
    virtual void restoreRelaxation() {}
};

class PaginationLayoutPolicy : public LayoutPolicy {
  public:
    static constexpr int32_t kMaxLevel = 2;

    bool isFullyRelaxed() const override { return level_ == kMaxLevel; }
    bool isRelaxed() const override { return level_ != 0; }
    bool paginates() const override { return true; }
    // One level up, logged; false at the last level.
    bool relax() override;
    void resetRelaxation() override { level_ = 0; }
    void saveRelaxation() override { savedLevel_ = level_; }
    void restoreRelaxation() override { level_ = savedLevel_; }
    int32_t getLevel() const { return level_; }

    // The questions the container layouts ask, answered from the level.
    // Whether content under the policy may be split across pages.
    virtual bool splitsContent() const { return paginates(); }
    // Whether content may overflow the page when it fits nowhere.
    virtual bool allowsVerticalOverflow() const { return isFullyRelaxed(); }
    // Whether the page ends after content that overflowed it.
    virtual bool endsPageAfterOverflow() const { return paginates(); }
    // Whether content may be laid out wider than its place when it fits nowhere.
    virtual bool allowsHorizontalOverflow() const { return isRelaxed(); }

  protected:
    int32_t level_ = 0;
    int32_t savedLevel_ = 0;
};

// Before it raises the level, lets the adaptive state start another attempt of the page.
class AdaptiveLayoutPolicy : public PaginationLayoutPolicy {
  public:
    // The adaptive switch is taken from the settings (off without settings).
    AdaptiveLayoutPolicy(const std::shared_ptr<LayoutSettings>& settings,
                         std::shared_ptr<AdaptiveLayoutState> state);
    bool relax() override;
    bool isAdaptiveEnabled() const { return adaptiveEnabled_; }

  private:
    bool adaptiveEnabled_ = false;
    std::shared_ptr<AdaptiveLayoutState> state_;
};

// Never paginates: every overflow is accepted. (It keeps the paginating policy's type so that
// the containers' questions reach it the same way.)
class OverflowLayoutPolicy : public PaginationLayoutPolicy {
  public:
    bool isFullyRelaxed() const override { return true; }
    bool isRelaxed() const override { return true; }
    bool paginates() const override { return false; }
    bool relax() override { return false; }
    void resetRelaxation() override {}
    void saveRelaxation() override {}
    void restoreRelaxation() override {}
    bool splitsContent() const override { return false; }
    bool allowsVerticalOverflow() const override { return true; }
    bool endsPageAfterOverflow() const override { return false; }
};

}  // namespace qz
