// The renderer's process-wide session: initialised once by the host with the session settings,
// which brings up the book factory and the renderer's process-wide tables; it opens documents
// over books, hands out the condition context of a document renderer, and tears everything
// down again at termination.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace qzsdk {
class IDigitalBook;
}

namespace qz {

class DocumentRender;
class IDocument;
class RenderConditionContext;
class RenderPropertyList;

struct SessionSettings {
    // The book that holds the renderer's icon resources.
    char resourceBundlePath[2048] = {};
    // The two size limits of the process-wide cache manager.
    uint32_t primaryCacheLimit = 0;
    uint32_t secondaryCacheLimit = 0;
};

// The renderer version written into the pagination cache files.
const char* getRendererVersion();

class Session {
  public:
    using FeatureTable = std::map<std::string, int32_t>;

    // 1001; 1011 when a session exists. A start-up step that fails undoes the steps before it
    // and leaves no session; its code is answered.
    static int initialize(const SessionSettings& settings);
    // 1001; 1005 without a session.
    static int terminate();
    // Creates a document over an opened book: 1001; 1002 without an out-pointer; 1005 without a
    // book; 1009 (the document is still handed out) when the book has no content; or the code
    // of a failed construction (the out-pointer is then null).
    static int openDocument(std::shared_ptr<qzsdk::IDigitalBook> book, IDocument** out);
    // The session's condition context for the renderer's render properties (an empty list
    // without a renderer). One context is kept: the same one while the renderer's list is the
    // same. Empty without a session.
    static std::shared_ptr<RenderConditionContext> getConditionContext(DocumentRender* renderer);

    // Adds or removes a book of icon resources: 1001; 1012 (with an error line) for a path that
    // does not open as a book or, for removal, names no added book.
    static int addResourceBundle(const char* path);
    static int removeResourceBundle(const char* path);

    static bool exists();
    // The supported features ("crop_bleed" and "qz_v1", version 1); null without a session.
    static const FeatureTable* getFeatureTable();
    // The further shared object of the session (read by selection code); empty without one.
    static std::shared_ptr<void> getSharedObject();
    static void setSharedObject(std::shared_ptr<void> object);

  private:
    Session() = default;
    static int openDocumentInternal(std::shared_ptr<qzsdk::IDigitalBook> book, IDocument** out);
    std::shared_ptr<RenderConditionContext> getConditionContextInternal(
        const std::shared_ptr<RenderPropertyList>& properties);

    FeatureTable features_;
    // The property list the cached context was built for; compared by identity, never reused
    // once it is gone.
    std::weak_ptr<RenderPropertyList> conditionContextKey_;
    bool hasConditionContextKey_ = false;
    std::shared_ptr<RenderConditionContext> conditionContext_;
    std::shared_ptr<void> sharedObject_;
};

}  // namespace qz
