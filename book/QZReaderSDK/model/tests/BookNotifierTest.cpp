// Observers of a book: registration by identity, event filters and changes from inside a
// notification.
#include <gtest/gtest.h>

#include "model/BookNotifier.h"

namespace {

using namespace qzsdk;

// Checks how a notifier passes events to its observers, using a recorder that stores each event
// number it gets and whether the latest call carried data. A test can give the recorder an action,
// which runs inside the callback once the event is stored, so registrations can change while a
// notification is under way. In the filters, 1 lets both sent events through, while an empty list
// lets none through.
struct Recorder : IBookObserver {
    std::vector<int> events;
    std::function<void()> action;
    bool gotData = true;
    void onBookEvent(int, int event, std::shared_ptr<__PropertyList> data) override {
        events.push_back(event);
        gotData = data != nullptr;
        if (action) action();
    }
};

TEST(BookNotifierTest, EventFilters) {
    struct Case {
        std::vector<int> filter;
        std::vector<int> received;
    } const cases[] = {{{0}, {0}}, {{1}, {0, 2}}, {{}, {}}, {{2, 5}, {2}}};
    for (auto const& c : cases) {
        BookNotifier notifier;
        auto observer = std::make_shared<Recorder>();
        ASSERT_EQ(notifier.addObserver(observer, c.filter), 0);
        notifier.notify(0, 0, nullptr);
        notifier.notify(0, 2, nullptr);
        EXPECT_EQ(observer->events, c.received);
        // gotData starts out true and an empty filter never calls the recorder, so the flag counts
        // only once an event has arrived.
        EXPECT_FALSE(observer->gotData && !observer->events.empty());
    }
}

TEST(BookNotifierTest, RegistrationIsByIdentity) {
    BookNotifier notifier;
    auto observer = std::make_shared<Recorder>();
    EXPECT_EQ(notifier.addObserver(nullptr, {0}), 1);
    EXPECT_EQ(notifier.addObserver(observer, {0}), 0);
    EXPECT_EQ(notifier.addObserver(observer, {2}), 3);
    EXPECT_EQ(notifier.removeObserver(observer), 0);
    EXPECT_EQ(notifier.removeObserver(observer), 13);
    EXPECT_EQ(notifier.removeObserver(std::make_shared<Recorder>()), 13);
}

TEST(BookNotifierTest, ObserverRemovingItselfStaysCalledOnceOthersStillHear) {
    BookNotifier notifier;
    auto leaving = std::make_shared<Recorder>();
    auto staying = std::make_shared<Recorder>();
    // Capturing by reference keeps the recorder from owning itself through its action. Event 7
    // still reaches both observers; event 8 reaches only the one that stayed.
    leaving->action = [&] { notifier.removeObserver(leaving); };
    notifier.addObserver(leaving, {1});
    notifier.addObserver(staying, {1});
    notifier.notify(0, 7, nullptr);
    notifier.notify(0, 8, nullptr);
    EXPECT_EQ(leaving->events, std::vector<int>{7});
    EXPECT_EQ(staying->events, (std::vector<int>{7, 8}));
}

}  // namespace
