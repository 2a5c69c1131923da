// What the background indexer tells its listeners, and the registry that calls them in order.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "qz/render/document/PageIndex.h"

namespace qz {

class IndexerListener {
  public:
    virtual ~IndexerListener() = default;
    virtual void onIndexingFinished(uint64_t layoutKey) = 0;
    virtual void onSectionIndexed(uint32_t sectionIndex) = 0;
    virtual void onPageIndexed(Layout::IPageIndex index) = 0;
    virtual void onSectionReset(uint32_t sectionIndex) = 0;
    virtual void onIndexReplaced(uint64_t layoutKey) = 0;
    virtual void onNotify() = 0;
};

// The listeners of one indexer (not owned), called in the order they were added. The lock is
// held while a notification runs: listeners are called on the thread that made the change.
class DocumentIndexerCallbackHandler {
  public:
    void addListener(IndexerListener* listener);
    // Removes every entry of the listener.
    void removeListener(IndexerListener* listener);

    void notifyIndexingFinished(uint64_t layoutKey);
    void notifySectionIndexed(uint32_t sectionIndex);
    void notifyPageIndexed(const Layout::IPageIndex& index);
    void notifySectionReset(uint32_t sectionIndex);
    void notifyIndexReplaced(uint64_t layoutKey);
    void notifyAll();

  private:
    std::recursive_mutex lock_;
    std::vector<IndexerListener*> listeners_;
};

}  // namespace qz
