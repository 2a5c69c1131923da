// The page state set of a page whose content shows virtual panels one at a time: it remembers
// the keys of the page's first and last virtual-panel containers and marks its record.
#pragma once

#include "qz/render/document/PageStateSet.h"

namespace qz {

class VirtualPanelPageStateSet : public PageStateSet {
  public:
    // The id of the page's first virtual-panel container; 0 computes it from the page.
    explicit VirtualPanelPageStateSet(uint32_t firstPanelContainer);

    std::optional<bool> hasNextPanel(bool build) override;
    std::optional<bool> hasPreviousPanel(bool build) override;
    void enterPage(int context, bool forward) override;
    void setRestorePoint(std::unique_ptr<PageLayoutSnapshot> point) override;

    SubPageKey getFirstPanelKey();
    SubPageKey getLastPanelKey();

  private:
    // Whether the shown page lets the panel view step that way; unknown without a page.
    std::optional<bool> panelStep(bool build);

    SubPageKey firstPanelKey_;
    SubPageKey lastPanelKey_;
};

}  // namespace qz
