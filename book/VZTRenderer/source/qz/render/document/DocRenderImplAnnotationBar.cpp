// The annotation test bar of the document renderer: made while the experience settings switch
// it on, told of the selection, drawn after the page while a selection exists, and tapped (also
// by the reader's taps that act).
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/document/AnnotationBar.h"
#include "qz/render/document/SelectionServices.h"
#include "qz/render/layout/PageSelection.h"
#include "qz/render/resources/ContentDecorationProvider.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/layout/LocationEvent.h"
#include "qz/render/layout/IDocument.h"

namespace qz {

void DocRenderImpl::applyAnnotationBar(const ExperienceSettings& settings, bool force) {
    if (!settings.annotationOverlay) {
        releaseAnnotationBar();
        return;
    }
    if (annotationBar_ && !force) return;
    if (shared_->document == nullptr) return;
    releaseAnnotationBar();
    std::shared_ptr<IAnnotationBar> bar = makeAnnotationBar(shared_->document);
    if (const std::shared_ptr<IPageSelection> handler = getSelectionHandler()) {
        handler->setSelectionListener(bar.get());
    }
    // A decoration event listener already in place keeps the renderer's taps.
    if (getInteractionHandler() == nullptr) bar->attach(shared_->document, this);
    annotationBar_ = std::move(bar);
}

void DocRenderImpl::releaseAnnotationBar() {
    if (!annotationBar_) return;
    if (const std::shared_ptr<IPageSelection> handler = getSelectionHandler()) {
        handler->removeSelectionListener();
    }
    // The document and its renderers hold the bar's decoration source by pointer.
    if (shared_->document != nullptr) {
        shared_->document->withdrawDecorationProvider(&annotationBar_->getProvider());
    }
    // So does the renderer its click listener.
    if (getInteractionHandler() == &annotationBar_->getClickListener()) {
        setInteractionHandler(nullptr);
    }
    annotationBar_.reset();
}

bool DocRenderImpl::annotationBarShown() {
    if (!annotationBar_ || !shared_->experienceSettings ||
        !shared_->experienceSettings->annotationOverlay) {
        return false;
    }
    const std::shared_ptr<IPageSelection> handler = getSelectionHandler();
    return handler && handler->hasSelection();
}

void DocRenderImpl::drawAnnotationBar(__AbstractCanvas& canvas) {
    if (!annotationBarShown()) return;
    annotationBar_->draw(canvas, static_cast<float>(shared_->layoutSettings->dpi));
}

void DocRenderImpl::tellAnnotationBarOfLocation(const ReaderEvent& event) {
    if (event.getKind() != Event::kZoneTap) return;
    const auto* located = dynamic_cast<const LocationEvent*>(&event);
    if (located == nullptr) return;
    tapAnnotationBar(located->getPoint().x, located->getPoint().y);
}

int DocRenderImpl::tapAnnotationBar(float x, float y) {
    if (!annotationBarShown()) return -1;
    const float dpi = static_cast<float>(shared_->layoutSettings->dpi);
    const float radius = dpi * (shared_->experienceSettings->largeHitTolerance ? 0.25f : 0.01f);
    return annotationBar_->tap(x, y, radius);
}

}  // namespace qz
