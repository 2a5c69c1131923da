// Virtual panels of a fixed-layout page for panel-by-panel reading: four quadrants of an
// upright page, or three bands per page of a landscape view, ordered by writing mode and page
// progression, each with the zoom scale and view offsets that bring it into view.
#pragma once

#include <cstdint>
#include <vector>

#include "qz/graphics/Geometry.h"

namespace qz {

class Container;

struct VirtualPanel {
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    double scale = 1.0;
    float originX = 0.0f;
    float originY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// What the sequence reads of a page container.
struct VirtualPanelPage {
    // Its "virtual_panel" property is not "disabled".
    bool virtualPanels = false;
    // Its "layout" is "page_spread", "facing_page" or "qz.connected_page_spread".
    bool spread = false;
    // Its own margin rectangle, and its children's, in page coordinates.
    Rectangle marginRect;
    std::vector<Rectangle> childMarginRects;
};

class VirtualPanelSequence {
  public:
    // Panel codes: quadrants 4 top-left, 1 top-right, 6 bottom-left, 3 bottom-right; bands
    // 4, 5, 6 top to bottom of the first page, 1, 2, 3 of the second.
    static constexpr int kTopLeft = 4, kTopRight = 1, kBottomLeft = 6, kBottomRight = 3;

    // The view's page box (origin 0, 0), the page progression and the document's writing-mode
    // symbol id.
    VirtualPanelSequence(const Rectangle& pageBox, bool leftToRight, uint32_t writingMode);

    // Appends the page's panels; false when the page asks for none or has no content.
    bool build(const VirtualPanelPage& page, std::vector<VirtualPanel>& out);
    // The same for a page container: its "virtual_panel" and "layout" properties, and the
    // margin rectangles of the page and its children in page coordinates.
    bool build(const Container& page, std::vector<VirtualPanel>& out);
    // What build reads of a page container.
    static VirtualPanelPage describe(const Container& page);
    float scale() const { return m_scale; }

  private:
    void buildQuadrants(const Rectangle& r1, std::vector<VirtualPanel>& out);
    void buildBands(Rectangle r1, Rectangle r2, std::vector<VirtualPanel>& out);
    static void add(std::vector<VirtualPanel>& out, const VirtualPanel& panel);

    Rectangle m_page;
    float m_scale = 1.0f;
    bool m_leftToRight;
    uint32_t m_writingMode;
};

}  // namespace qz
