// The document renderer's component viewers: making the note viewer for a position.
#include <memory>

#include "qz/render/document/ComponentViewerNote.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/SectionPageCache.h"

namespace qz {

DocRenderImpl* DocRenderImpl::createNoteRender(const qzsdk::Position& position,
                                               bool showViewerControls, bool ownLayoutSettings) {
    qzsdk::SymbolID sectionId = 0;
    if (findSectionContaining(position, sectionId) != 0 || sectionId == 0) return nullptr;
    auto section = makeRenderSection(this, sectionId);
    if (!section) return nullptr;
    return new NoteComponentRender(*this, std::move(section), position, showViewerControls,
                                   ownLayoutSettings);
}

}  // namespace qz
