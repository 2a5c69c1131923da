// The description of a laid-out page handed to the host with a document page: the page states
// of its zoom panels, the number of pages of its spread and two page flags.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qz/render/document/PageStates.h"

namespace qz {

class IPageMetadata {
  public:
    using PageStates = std::vector<std::shared_ptr<IPageState>>;
    virtual ~IPageMetadata() = default;
    virtual bool hasPageStates() const = 0;
    virtual const PageStates& getPageStates() const = 0;
    virtual uint8_t getSpreadPageCount() const = 0;
    virtual bool getFirstPageFlag() const = 0;
    virtual bool getSecondPageFlag() const = 0;
};

class PageMetadata : public IPageMetadata {
  public:
    PageMetadata() = default;

    bool hasPageStates() const override { return !states_.empty(); }
    const PageStates& getPageStates() const override { return states_; }
    uint8_t getSpreadPageCount() const override { return spreadPageCount_; }
    bool getFirstPageFlag() const override { return firstPageFlag_; }
    bool getSecondPageFlag() const override { return secondPageFlag_; }

    void setSpreadPageCount(uint8_t count) { spreadPageCount_ = count; }
    void setFirstPageFlag(bool on) { firstPageFlag_ = on; }
    void setSecondPageFlag(bool on) { secondPageFlag_ = on; }
    void setPageStates(const PageStates& states) { states_ = states; }

  private:
    PageStates states_;
    uint8_t spreadPageCount_ = 1;
    bool firstPageFlag_ = true;
    bool secondPageFlag_ = true;
};

class PageStateSet;

// The metadata of the set's shown page: the states of its zoom panels, the page count of its
// first spread (at most 255) and its page flags. The set is marked busy while it is read and
// restored when it was unloaded. A set without a page gives the defaults.
std::shared_ptr<PageMetadata> buildPageMetadata(const std::shared_ptr<PageStateSet>& set);

// The number of children of the tree's first spread container (page_spread, facing_page or
// qz.connected_page_spread), at most 255; 1 without one.
uint8_t spreadPageCount(const class Container& root);

}  // namespace qz
