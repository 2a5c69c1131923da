// Refreshing what a page state set's rendered pages show once resources arrive.
#include <vector>

#include "qz/render/document/PageStateSet.h"
#include "qz/render/tree/StandardContainerKinds.h"

namespace qz {

void PageStateSet::refreshSubPageDecorations(int mode) {
    std::vector<PagePtr> rendered;
    {
        std::lock_guard<std::recursive_mutex> lock(stateLock_);
        if (currentPage_) rendered.push_back(currentPage_);
        for (const auto& entry : subPages_) {
            if (entry.second && entry.second != currentPage_) rendered.push_back(entry.second);
        }
    }
    // The pages ask their renderer to refresh: no set lock is held meanwhile.
    for (const auto& page : rendered) page->refreshDecorations(mode);
}

}  // namespace qz
