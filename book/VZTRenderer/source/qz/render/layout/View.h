// A view of a book: its viewport, and whether a component viewer is open over its page (the
// viewport operations then act on the viewer's page).
#pragma once

#include "qz/render/layout/IViewport.h"

namespace qz {

class View : public IViewport {
  public:
    ~View() override = default;
    // Whether a component viewer is open over the page.
    virtual bool isViewerActive() const { return false; }
};

}  // namespace qz
