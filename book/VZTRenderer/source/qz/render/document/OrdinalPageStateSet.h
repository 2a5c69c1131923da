// The page state set of a page that defines ordered zoom panels: the panels it discovered, the
// active panel, and its record's ordinal-panel mark.
#pragma once

#include <unordered_map>
#include <vector>

#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/Container.h"

namespace qz {

class Container;

class OrdinalPageStateSet : public PageStateSet {
  public:
    using Panel = OrdinalPanel;

    // A group of panels: a scale-to-fit container of the page and its ordinal table.
    struct PanelGroup {
        uint32_t containerId = 0;
        std::vector<OrdinalEntry> table;
    };

    OrdinalPageStateSet() = default;

    void unload() override;
    bool adoptViewState(PageStateSet& other) override;
    void getReadingPosition(qzsdk::Position& out) override;
    std::optional<bool> hasNextPanel(bool build) override;
    std::optional<bool> hasPreviousPanel(bool build) override;
    SubPageKey getNextPanelKey(bool verify) override;
    SubPageKey getPreviousPanelKey(bool verify) override;
    void enterPage(int context, bool forward) override;
    bool selectSubPage(uint32_t k0, uint32_t k1) override;
    qzsdk::Position getFirstPosition() override;
    qzsdk::Position getLastPosition() override;
    void setRestorePoint(std::unique_ptr<PageLayoutSnapshot> point) override;
    bool isContainerShown(uint32_t containerId) override;

    // Discovers the panel groups and descriptions from the main page when none are known.
    void ensurePanels();
    void activatePanel(uint32_t ordinal);
    SubPageKey findPanelKey(bool forward, bool verify);
    // The container of the main page with that id (the set restored first); null for none.
    Container* findContainerById(uint32_t id);
    const std::vector<PanelGroup>& getPanelGroups() const { return groups_; }
    // The descriptions in panel order.
    std::vector<Panel> getPanels();
    Panel getPanel(uint32_t targetId) override;
    void storePanel(const Panel& panel);
    void setHasPanelPages(bool on) override { hasPanelPages_ = on; }
    bool hasPanelPages() const { return hasPanelPages_; }
    void clearPanels();
    uint32_t getActivePanelContainer() const { return activePanel_; }

  private:
    // The adjacent non-empty entry in the known groups; its group id and ordinal, or (0, 0).
    SubPageKey findAdjacentEntry(bool forward) const;
    SubPageKey findAdjacentEntryInPage(bool forward);
    void scanEntry(const OrdinalEntry& entry, Container* pageImage);
    // The non-empty table entry a panel key names; null for none.
    const OrdinalEntry* findEntry(const SubPageKey& key) const;
    // Performs the entry's activate action on the main page, which makes the panel's page.
    bool makePanelPage(const SubPageKey& key);

    std::vector<PanelGroup> groups_;
    std::unordered_map<uint32_t, Container*> containerCache_;
    std::unordered_map<uint32_t, Panel> panels_;
    std::vector<uint32_t> panelOrder_;
    SubPageKey cachedNext_;
    SubPageKey cachedPrevious_;
    bool hasPanelPages_ = false;
    uint32_t activePanel_ = 0;
};

}  // namespace qz
