// The reading position over one structure anchored in a paragraph's text.
#include "qz/render/text/AnchoredStructureFlow.h"

#include <utility>

namespace qz {

AnchoredStructureFlow::AnchoredStructureFlow(std::shared_ptr<ILayoutState> state,
                                             std::shared_ptr<qzsdk::IStructure> structure,
                                             uint32_t sectionId)
    : state_(std::move(state)), structure_(std::move(structure)), sectionId_(sectionId) {}

// Sets the index to zero along with the null result, so the caller's variable holds no stale
// position.
std::shared_ptr<RenderParagraph> AnchoredStructureFlow::currentParagraph(uint32_t& charIndex) {
    charIndex = 0;
    return nullptr;
}

std::shared_ptr<qzsdk::IStructure> AnchoredStructureFlow::currentStructure() const {
    return done_ ? nullptr : structure_;
}

// The structure counts as one item, so one character finishes it as surely as many; zero leaves it
// current.
void AnchoredStructureFlow::advance(uint32_t characters) {
    if (characters != 0) done_ = true;
}

// Reopens the structure for a nonzero count, without comparing it to the count that finished it;
// the paragraph is ignored.
void AnchoredStructureFlow::moveBack(uint32_t characters, const std::shared_ptr<RenderParagraph>&) {
    if (characters != 0) done_ = false;
}

}  // namespace qz
