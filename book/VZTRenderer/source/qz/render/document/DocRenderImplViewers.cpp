// The document renderer's component viewers: making the note viewer for a position, opening
// it over the page, and releasing viewers that closed.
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

bool DocRenderImpl::openNoteViewer(const qzsdk::Position& position) {
    if (!getCurrentPage().getRenderDocPage()) return false;
    std::shared_ptr<DocRenderImpl> viewer(createNoteRender(position, true, false));
    if (!viewer) return false;
    if (auto* component = dynamic_cast<ComponentRender*>(viewer.get())) {
        component->layoutComponent();
    }
    activeViewer_ = std::move(viewer);
    return true;
}

void DocRenderImpl::closeViewerChain() {
    if (!activeViewer_) return;
    activeViewer_->closeViewerChain();
    activeViewer_.reset();
}

bool DocRenderImpl::releaseClosedViewer() {
    auto* component = dynamic_cast<ComponentRender*>(activeViewer_.get());
    if (component == nullptr) return false;
    const ViewerExitRecord exit = component->getExitRecord();
    if (exit.exitState != ViewerExitRecord::kClosed) return false;
    closeViewerChain();
    if (exit.navigateOnClose) goToPosition(exit.target);
    return true;
}

}  // namespace qz
