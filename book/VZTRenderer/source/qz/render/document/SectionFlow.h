// A flow that stands at one structure of a section's book.
#pragma once

#include <memory>

#include "qzsdk/SymbolIDs.h"

namespace qz {

class ContentFlowIterator;
class ILayoutState;
class RenderDocSection;

// A flow over the structure of that id of the section's book, for the layout state that will
// walk it (its conditions filter the flow); null when the book has no such structure.
std::shared_ptr<ContentFlowIterator> sectionFlowAt(const RenderDocSection& section,
                                                   qzsdk::SymbolID structureId,
                                                   std::weak_ptr<ILayoutState> owner = {});

}  // namespace qz
