// The minimum width an image may take in a text flow.
#pragma once

namespace qzsdk {
class IStructure;
}  // namespace qzsdk

namespace qz {

class MeasureContext;
class RenderPropertyList;

// For an image element with a width (inherited values count): sets min_width in the style so
// that the image with the extras its sizing_bounds adds fits the available width (the
// measure's reference length), else to the width itself.
void capImageMinWidth(qzsdk::IStructure& element, const MeasureContext& measure,
                      RenderPropertyList& style);

}  // namespace qz
