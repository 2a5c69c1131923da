// The note renderer's forwarding to its note viewer.
#include "qz/render/document/NoteRenderer.h"

#include <cstdio>

#include "qz/graphics/Canvas.h"
#include "qz/render/document/ComponentViewerNote.h"
#include "qz/render/document/PageStateSet.h"
#include "qz/render/layout/DocumentPage.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/RenderSupport.h"
#include "qz/base/RenderLog.h"
#include "qz/base/SessionResult.h"

namespace qz {

namespace {

// Passes the host's calls on to a note viewer that the parent document renderer makes in the
// constructor and the destructor deletes. Steps that need note-specific methods cast the viewer to
// NoteComponentRender, questions about pages go to the state set of the viewer's current page, and
// the rest go to the viewer directly. Without a viewer, calls do nothing or answer false, null or
// a default position. doLayout() hands over canvas and size and lays the note out, which prepares
// it for renderCurrentPage().
NoteComponentRender* noteViewerOf(DocumentRender* renderer) {
    return dynamic_cast<NoteComponentRender*>(renderer);
}

std::shared_ptr<PageStateSet> currentNoteSet(DocumentRender* renderer) {
    if (renderer == nullptr) return nullptr;
    return renderer->getCurrentPage().getPageStateSet();
}

}  // namespace

NoteRenderer::NoteRenderer(DocumentRender* parent, const qzsdk::Position& position) {
    // With no parent the pointer keeps its null initialiser, the case that the null checks in the
    // other methods cover.
    if (parent != nullptr) fNoteRenderer = parent->createNoteRender(position, false, false);
}

NoteRenderer::~NoteRenderer() {
    delete fNoteRenderer;
}

bool NoteRenderer::doLayout(std::shared_ptr<__AbstractCanvas> canvas) {
    NoteComponentRender* note = noteViewerOf(fNoteRenderer);
    if (note == nullptr) {
        if (isLogLevelEnabled(2)) {
            std::puts("QZ-ERROR:   Trying to setCanvas, but fNoteRenderer is null!");
        }
        return false;
    }
    if (!canvas || !note->setCanvas(canvas)) return false;
    // The size goes in before layoutComponent() so that the layout is made for this canvas. A null
    // or refused canvas has returned by now, without reaching either call.
    note->setRootSize(canvas->width(), canvas->height());
    note->layoutComponent();
    return true;
}

bool NoteRenderer::renderCurrentPage() {
    auto* note = noteViewerOf(fNoteRenderer);
    if (note == nullptr) return false;
    return note->renderRegion(true, Rectangle{}, Rectangle{}) == SessionResult::Success;
}

void NoteRenderer::goToNextPage() {
    if (fNoteRenderer != nullptr) fNoteRenderer->goToNextPage(true, true);
}

void NoteRenderer::goToPreviousPage() {
    if (fNoteRenderer != nullptr) fNoteRenderer->goToPreviousPage(true, true);
}

bool NoteRenderer::hasNextPage() {
    const auto set = currentNoteSet(fNoteRenderer);
    // No state set counts as no next page. The test ends at the section's last page, even if the
    // book goes on.
    return set != nullptr && !set->isLastPageOfSection();
}

bool NoteRenderer::hasPreviousPage() {
    const auto set = currentNoteSet(fNoteRenderer);
    return set != nullptr && !set->isFirstPageOfSection();
}

std::shared_ptr<__AbstractCanvas> NoteRenderer::getCanvas() const {
    return fNoteRenderer != nullptr ? fNoteRenderer->getCanvas() : nullptr;
}

std::shared_ptr<ContainerIterator> NoteRenderer::getContainerIterator() const {
    if (fNoteRenderer == nullptr) return nullptr;
    return fNoteRenderer->getCurrentPage().getContainerIterator();
}

qzsdk::Position NoteRenderer::firstPosition() const {
    const auto set = currentNoteSet(fNoteRenderer);
    return set ? set->getFirstPosition() : qzsdk::Position();
}

qzsdk::Position NoteRenderer::lastPosition() const {
    const auto set = currentNoteSet(fNoteRenderer);
    return set ? set->getLastPosition() : qzsdk::Position();
}

bool NoteRenderer::setLayoutSettings(const LayoutSettings& settings) {
    return fNoteRenderer != nullptr &&
           fNoteRenderer->setLayoutSettings(settings) == SessionResult::Success;
}

std::shared_ptr<LayoutSettings> NoteRenderer::getLayoutSettings() const {
    auto* note = noteViewerOf(fNoteRenderer);
    if (note == nullptr || !note->getLayoutSettings()) return nullptr;
    // The caller gets its own copy, so changing it leaves the viewer's settings alone until it is
    // passed to setLayoutSettings().
    return std::make_shared<LayoutSettings>(*note->getLayoutSettings());
}

}  // namespace qz
