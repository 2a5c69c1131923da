// What the document layer asks of the renderer's process-wide session, which lives above it:
// the supported features, documents opened over books, and the condition context of a
// renderer. Declared here for the document layer, defined by render/session.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qzsdk {
class IDigitalBook;
}

namespace qz {

class DocumentRender;
class IDocument;
class RenderConditionContext;

// The supported features by name, with their versions; null without a session.
using SessionFeatureTable = std::map<std::string, int32_t>;
const SessionFeatureTable* sessionFeatureTable();
// A document over an opened book, with the session's result codes (see Session::openDocument).
int openSessionDocument(std::shared_ptr<qzsdk::IDigitalBook> book, IDocument** out);
// The session's condition context for the renderer's render properties.
std::shared_ptr<RenderConditionContext> sessionConditionContext(DocumentRender* renderer);

}  // namespace qz
