// A selection handler as the document renderer drives it: a selection (or, in the transient
// role, a highlighter of position sets) that the renderer resets for a new book, refreshes after
// a relayout and tells of a new colour theme. The handlers themselves live in
// render/decorations.
#pragma once

#include <cstdint>

#include "qz/render/layout/SelectionTypes.h"

namespace qz {

class IPageSelection : public ISelectionHandler, public ITransientHighlighter {
  public:
    // Roles.
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kSingleWord = 1;
    static constexpr int32_t kTransient = 2;

    // Takes the book's position information and a new word iterator.
    virtual void resetForDocChange() = 0;
    // After a relayout: a running gesture is cleared, a finished selection recomputed.
    virtual void refresh(bool force) = 0;
    virtual void onColorThemeChanged() = 0;
};

}  // namespace qz
