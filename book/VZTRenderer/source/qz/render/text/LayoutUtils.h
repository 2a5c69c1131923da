// Fixed placement of a flow's children: one child laid out in its parent, or all remaining
// children at their own positions with the parent sized around them.
#pragma once

#include <memory>

#include "qz/render/layout/LayoutResult.h"

namespace qz {

class Container;
class ContentFlowIterator;
class LayoutContext;

namespace LayoutUtils {

// Lays the flow's next child out inside the parent and moves the flow on; the laid-out child,
// owned by the caller (who adds it to the parent), or null when there was none or it was
// ignored (then deleted).
std::unique_ptr<Container> layoutChild(LayoutResult& result,
                                       const std::shared_ptr<LayoutContext>& context,
                                       Container* parent,
                                       const std::shared_ptr<ContentFlowIterator>& flow,
                                       float availableWidth, float availableHeight,
                                       bool markFitWidth);
// Lays every remaining child out at its fixed position inside the parent, adds it, and sizes
// the parent: to the available size, or (shrinkToContent) to its children's right and bottom.
LayoutResult& layoutChildAt(LayoutResult& result, const std::shared_ptr<LayoutContext>& context,
                            Container* parent, const std::shared_ptr<ContentFlowIterator>& flow,
                            float availableWidth, float availableHeight, bool shrinkToContent,
                            bool markFitWidth);
// layoutChildAt with markFitWidth.
LayoutResult& layoutChildrenShrunk(LayoutResult& result,
                                   const std::shared_ptr<LayoutContext>& context, Container* parent,
                                   const std::shared_ptr<ContentFlowIterator>& flow,
                                   float availableWidth, float availableHeight,
                                   bool shrinkToContent);

}  // namespace LayoutUtils

}  // namespace qz
