// The window of page sets a renderer keeps loaded, and the unloading of those that leave it.
#include "qz/render/document/LoadedPageWindow.h"

#include <limits>
#include <vector>

#include "qz/render/document/PageStateSet.h"

namespace qz {

void LoadedPageWindow::touch(const std::shared_ptr<PageStateSet>& set) {
    if (!set) return;
    std::vector<std::shared_ptr<PageStateSet>> leaving;
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (auto it = sets_.begin(); it != sets_.end();) {
            const std::shared_ptr<PageStateSet> held = it->lock();
            it = !held || held == set ? sets_.erase(it) : std::next(it);
        }
        sets_.push_front(set);
        while (sets_.size() > limit_) {
            if (auto old = sets_.back().lock()) leaving.push_back(std::move(old));
            sets_.pop_back();
        }
    }
    // Outside the window's lock: unloading takes the set's own lock (or gives up at once).
    for (const auto& old : leaving) {
        if (old->getLastUse() != std::numeric_limits<float>::max()) old->unload();
    }
}

size_t LoadedPageWindow::size() const {
    std::lock_guard<std::mutex> lock(lock_);
    return sets_.size();
}

}  // namespace qz
