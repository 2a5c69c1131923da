// The session's answers to the document layer: features, documents and condition contexts.
#include "qz/render/document/SessionServices.h"

#include <utility>

#include "qz/render/session/Session.h"

namespace qz {

const SessionFeatureTable* sessionFeatureTable() {
    return Session::getFeatureTable();
}

int openSessionDocument(std::shared_ptr<qzsdk::IDigitalBook> book, IDocument** out) {
    return Session::openDocument(std::move(book), out);
}

std::shared_ptr<RenderConditionContext> sessionConditionContext(DocumentRender* renderer) {
    return Session::getConditionContext(renderer);
}

}  // namespace qz
