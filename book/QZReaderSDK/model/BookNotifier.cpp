// The observers of one open book and the events raised to them.
#include "model/BookNotifier.h"

#include <algorithm>

namespace qzsdk {

int BookNotifier::addObserver(std::shared_ptr<IBookObserver> const& observer,
                              std::vector<int> const& events) {
    if (!observer) return 1;
    std::lock_guard lock(mutex_);
    for (auto const& registration : registrations_) {
        if (registration.first.get() == observer.get()) return 3;
    }
    registrations_.emplace(observer, events);
    return 0;
}

int BookNotifier::removeObserver(std::shared_ptr<IBookObserver> const& observer) {
    std::lock_guard lock(mutex_);
    for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
        if (it->first.get() == observer.get()) {
            registrations_.erase(it);
            return 0;
        }
    }
    return 13;
}

int BookNotifier::notify(int status, int event, std::shared_ptr<__PropertyList> const& data) {
    std::vector<std::shared_ptr<IBookObserver>> called;
    {
        std::lock_guard lock(mutex_);
        for (auto const& [observer, events] : registrations_) {
            bool wanted = std::find(events.begin(), events.end(), event) != events.end() ||
                          std::find(events.begin(), events.end(), kAllBookEvents) != events.end();
            if (wanted) called.push_back(observer);
        }
    }
    for (auto const& observer : called) observer->onBookEvent(status, event, data);
    return 0;
}

}  // namespace qzsdk
