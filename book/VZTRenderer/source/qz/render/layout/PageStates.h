// The page-state set that holds a laid-out page, as the page and its containers see it: its
// keyed sub-pages (panel pages and content views), the section it was laid out in, the
// viewport its pages show their containers in, and the panels of a page with ordered zoom
// panels. The document's page-state sets implement it.
#pragma once

#include <cstdint>
#include <memory>

namespace qz {

class Container;
class RenderDocPage;
class RenderDocSection;
struct ViewportContext;

// One zoom panel of a page with ordered panels: the panel's image and frame sizes and where the
// image sits, the page image it belongs to, its source, target and owner ids and its backdrop.
struct OrdinalPanel {
    float imageWidth = 0;
    float imageHeight = 0;
    float frameWidth = 0;
    float frameHeight = 0;
    float imageX = 0;
    float imageY = 0;
    float imageRectWidth = 0;
    float imageRectHeight = 0;
    Container* pageImage = nullptr;
    uint32_t sourceId = 0;
    uint32_t targetId = 0;
    uint32_t ownerId = 0;
    uint32_t backdropColor = 0xFF000000u;
    bool hasBackdrop = false;
};

class PageStates {
  public:
    virtual ~PageStates() = default;

    // Sub-pages, keyed by two words; (0, 0) names the main page.
    virtual std::shared_ptr<RenderDocPage> getSubPage(uint32_t k0, uint32_t k1) = 0;
    virtual bool hasSubPage(uint32_t k0, uint32_t k1) const = 0;
    virtual bool storeSubPage(uint32_t k0, uint32_t k1, std::shared_ptr<RenderDocPage> page) = 0;

    // The section the page was laid out in; null for none.
    virtual std::shared_ptr<RenderDocSection> getSectionContext() const = 0;
    // The viewport the set's pages show their containers in (never null).
    virtual const std::shared_ptr<ViewportContext>& getViewportContext() const = 0;

    // Ordered zoom panels: a set without them ignores the mark and knows no panel.
    virtual void setHasPanelPages(bool on) { (void)on; }
    virtual OrdinalPanel getPanel(uint32_t targetId) {
        (void)targetId;
        return OrdinalPanel();
    }
};

}  // namespace qz
