// The ids a search found, walked with a cursor.
#include "search/SearchResult.h"

namespace qzsdk {

void SearchResult::next(std::shared_ptr<ICoreObjectID>& out) {
    if (cursor_ >= ids_.size()) {
        out.reset();
        return;
    }
    out = ids_[cursor_++];
}

int SearchResult::clear() {
    ids_.clear();
    cursor_ = 0;
    return 0;
}

int SearchResult::add(std::shared_ptr<ICoreObjectID> const& id) {
    ids_.push_back(id);
    cursor_ = 0;
    return 0;
}

}  // namespace qzsdk
