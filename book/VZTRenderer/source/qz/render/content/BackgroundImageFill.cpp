// Placement of a background image over a box.
#include "qz/render/content/BackgroundImageFill.h"

#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderPropertyList.h"

namespace qz {

// Checks the box and the image first and writes the members last, so a false return leaves the
// earlier placement as it was. Symbol 0 counts as no image. A 200 by 100 box gets a 200 by 100
// rectangle and step, with one row and one column.
bool BackgroundImageFill::resolve(std::pair<float, float> size, const RenderPropertyList* list,
                                  int quarterTurns, bool, qzsdk::SymbolID originBounds) {
    if (list == nullptr || size.first <= 0.0f || size.second <= 0.0f) return false;
    const qzsdk::PropertyValue image =
        OrientedPropertyList(list, quarterTurns).getProperty(qzsdk::qzSymbol("background_image"));
    if (!image.isSymbol() || image.asUnsignedInt() == 0) return false;
    originBounds_ = originBounds;
    rect_ = {0.0f, 0.0f, size.first, size.second};
    origin_ = {0.0f, 0.0f};
    step_ = size;
    rows_ = 1;
    columns_ = 1;
    return true;
}

}  // namespace qz
