// The annotation bar and the selection: it hides while a selection is made, takes the range of
// the finished one, turns a selection of several words into a highlight at once when handles
// are off, finds the line under an underline button's rectangle, and opens the notebook view of
// the selected range.
#include <cstring>

#include "model/IBookPositionInfo.h"
#include "qz/render/document/DocRenderImpl.h"
#include "qz/render/decorations/AnnotationUI.h"
#include "qz/render/decorations/SelectionHandler.h"
#include "qz/render/resources/StyleStorage.h"
#include "qz/render/settings/ExperienceSettings.h"
#include "qz/render/layout/IDocument.h"
#include "qz/base/SessionResult.h"
#include "qzsdk/IDigitalBook.h"

namespace qz {

namespace {

constexpr int kWordsSelectionMode = 1;
constexpr int kBarSelectionKind = 2;
constexpr uint32_t kBarWordsFill = 0x2F107010u;
constexpr uint32_t kBarSelectionFill = 0x2F101010u;

// A text that cannot be read counts as empty.
bool selectsSeveralWords(ISelectionHandler& handler) {
    const char* text = handler.getSelectedText();
    return text != nullptr && std::strchr(text, ' ') != nullptr;
}

}  // namespace

void AnnotationUI::attach(IDocument* document, DocRenderImpl* view) {
    attach(document);
    view_ = view;
    // The renderer's taps on decorations go to the click listener, which selects through the
    // renderer's selection handler.
    if (view_ != nullptr) view_->attachDecorationClickListener(clickListener_);
}

void NotebookViewButton::apply(ContentDecorationProvider&, const qzsdk::Position& first,
                               const qzsdk::Position& last) {
    DocRenderImpl* view = owner_ != nullptr ? owner_->getView() : nullptr;
    if (view == nullptr) return;
    const ExperienceSettings* experience = view->getExperienceSettings();
    if (experience != nullptr && experience->viewerSuppression) return;
    const std::shared_ptr<__AbstractCanvas> canvas = view->getCanvas();
    if (!canvas) return;
    view->openSnippetViewer(first, last, canvas->width() / 2, canvas->height());
}

void AnnotationUI::selectionStarted(ISelectionHandler* handler) {
    (void)handler;
    visible_ = false;
}

void AnnotationUI::selectionUpdated(ISelectionHandler* handler) {
    if (handler == nullptr) return;
    if (handler->getSelectionMode() == kWordsSelectionMode && selectsSeveralWords(*handler)) {
        handler->setSelectionStyle(false, kBarSelectionKind, kBarWordsFill, 0.0f, 0);
    } else {
        handler->setSelectionStyle(true, kBarSelectionKind, kBarSelectionFill, 0.0f, 0);
    }
}

void AnnotationUI::selectionFinalized(ISelectionHandler* handler) {
    visible_ = true;
    if (handler == nullptr) return;
    qzsdk::IDigitalBook* book = document_ != nullptr ? document_->getDigitalBook() : nullptr;
    std::shared_ptr<qzsdk::IBookPositionInfo> info;
    throwIfError(book != nullptr ? book->getBookPositionInfo(info) : SessionResult::Failure,
                 "selectionFinalized", 986);
    qzsdk::Position first;
    qzsdk::Position last;
    if (handler->getSelectionRange(first, last) == SessionResult::Success) {
        selectionFirst_ = first;
        selectionLast_ = last;
    }
    if (handler->getSelectionMode() != kWordsSelectionMode) return;
    if (!selectsSeveralWords(*handler)) {
        handler->setSelectionStyle(true, kBarSelectionKind, kBarSelectionFill, 0.0f, 0);
        return;
    }
    const qzsdk::Position a = selectionFirst_;
    const qzsdk::Position b = selectionLast_;
    handler->clearSelection();
    const uint32_t style =
        defineAnnotationHighlight(*document_, 0xAAFFFF00u, 0xFF000000u, 0xFF000000u, 0.0f);
    provider_.addDecoration(a, b, style, nullptr);
    provider_.applyPendingChanges();
}

bool HitTestButton::hitTest(const Rectangle& rect, qzsdk::Position& first, qzsdk::Position& last) {
    DocRenderImpl* view = owner_ != nullptr ? owner_->getView() : nullptr;
    if (view == nullptr) return false;
    qzsdk::Position start;
    qzsdk::Position end;
    if (view->hitTestLine(rect, start, end) != SessionResult::Success) return false;
    first = start;
    last = end;
    return true;
}

}  // namespace qz
