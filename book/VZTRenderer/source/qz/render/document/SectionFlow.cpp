// A flow that stands at one structure of a section's book.
#include "qz/render/document/SectionFlow.h"

#include <utility>
#include <vector>

#include "model/Structure.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/layout/ContentFlowIterator.h"

namespace qz {

// Looks one structure up by its id and wraps it in a flow that begins at index 0 of a list holding
// nothing else. An unknown id gives null, which lets RenderComponent::createFlow go on to its next
// candidate.
std::shared_ptr<ContentFlowIterator> sectionFlowAt(const RenderDocSection& section,
                                                   qzsdk::SymbolID structureId,
                                                   std::weak_ptr<ILayoutState> owner) {
    std::shared_ptr<qzsdk::IStructure> structure = section.findStructure(structureId);
    if (!structure) return nullptr;
    const std::vector<std::shared_ptr<qzsdk::IStructure>> structures{std::move(structure)};
    return std::make_shared<ContentFlowIterator>(std::move(owner), nullptr, structures, 0);
}

}  // namespace qz
