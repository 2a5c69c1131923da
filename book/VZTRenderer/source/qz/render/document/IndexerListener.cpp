// The indexer's listener registry.
#include "qz/render/document/IndexerListener.h"

#include <algorithm>

namespace qz {

// Fans indexer events out by walking one vector of listener pointers under a recursive lock. The
// recursion lets a listener cause a further notification on its own thread. A removal from another
// thread waits for the running notification to end, so once it returns, that listener is no longer
// being called from elsewhere.
void DocumentIndexerCallbackHandler::addListener(IndexerListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Duplicates are kept: a listener added twice is called twice per event, until one removal
    // takes out both entries.
    listeners_.push_back(listener);
}

void DocumentIndexerCallbackHandler::removeListener(IndexerListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    std::erase(listeners_, listener);
}

void DocumentIndexerCallbackHandler::notifyIndexingFinished(uint64_t layoutKey) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (IndexerListener* listener : listeners_) listener->onIndexingFinished(layoutKey);
}

void DocumentIndexerCallbackHandler::notifySectionIndexed(uint32_t sectionIndex) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (IndexerListener* listener : listeners_) listener->onSectionIndexed(sectionIndex);
}

void DocumentIndexerCallbackHandler::notifyPageIndexed(const Layout::IPageIndex& index) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Each listener receives its own copy of the index, so none depends on the caller's object
    // after returning.
    for (IndexerListener* listener : listeners_) listener->onPageIndexed(index);
}

void DocumentIndexerCallbackHandler::notifySectionReset(uint32_t sectionIndex) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (IndexerListener* listener : listeners_) listener->onSectionReset(sectionIndex);
}

void DocumentIndexerCallbackHandler::notifyIndexReplaced(uint64_t layoutKey) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (IndexerListener* listener : listeners_) listener->onIndexReplaced(layoutKey);
}

void DocumentIndexerCallbackHandler::notifyAll() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (IndexerListener* listener : listeners_) listener->onNotify();
}

}  // namespace qz
