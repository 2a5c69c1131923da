// The observers of one open book and the events raised to them.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace qzsdk {

class __PropertyList;

// Event kind raised when a further container is attached to the book.
inline constexpr int kContainerAttachedEvent = 0;
// In an observer's event list: every event kind.
inline constexpr int kAllBookEvents = 1;

class IBookObserver {
  public:
    virtual ~IBookObserver() = default;
    // Belongs to the observer's library; the notifier does not call it.
    virtual int getObserverKind() { return 0; }
    virtual void onBookEvent(int status, int event, std::shared_ptr<__PropertyList> data) = 0;
};

class IBookNotifier {
  public:
    virtual ~IBookNotifier() = default;
    // 1 for an empty observer, 3 when that observer object is registered already; 0.
    virtual int addObserver(std::shared_ptr<IBookObserver> const& observer,
                            std::vector<int> const& events) = 0;
    // 13 when the observer object is not registered; 0.
    virtual int removeObserver(std::shared_ptr<IBookObserver> const& observer) = 0;
    // Calls every observer registered for the event, without holding the notifier's lock.
    virtual int notify(int status, int event, std::shared_ptr<__PropertyList> const& data) = 0;
};

class BookNotifier : public IBookNotifier {
  public:
    int addObserver(std::shared_ptr<IBookObserver> const& observer,
                    std::vector<int> const& events) override;
    int removeObserver(std::shared_ptr<IBookObserver> const& observer) override;
    int notify(int status, int event, std::shared_ptr<__PropertyList> const& data) override;

  private:
    using Registration = std::pair<std::shared_ptr<IBookObserver>, std::vector<int>>;
    struct ByAddress {
        bool operator()(Registration const& a, Registration const& b) const {
            if (a.first.get() != b.first.get()) return std::less<>()(a.first.get(), b.first.get());
            return a.second < b.second;
        }
    };

    std::mutex mutex_;
    std::set<Registration, ByAddress> registrations_;
};

}  // namespace qzsdk
