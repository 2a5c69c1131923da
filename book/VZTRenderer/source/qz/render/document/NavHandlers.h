// Navigation observers: the interface the host and the selection code implement, and the list
// in the shared render state that re-broadcasts every notification to them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace qzsdk {
class Position;
}

namespace qz {

class DocumentPage;

namespace Callbacks::Navigation {

class Handler {
  public:
    virtual ~Handler() = default;
    virtual void onTurnedForward(const DocumentPage& /*left*/, const DocumentPage& /*current*/) {}
    virtual void onBeforeTurnForward(const DocumentPage& /*page*/) {}
    virtual void onTurnedBackward(const DocumentPage& /*left*/, const DocumentPage& /*current*/) {}
    virtual void onBeforeTurnBackward(const DocumentPage& /*page*/) {}
    virtual void onBeforeGoToPosition(const qzsdk::Position& /*position*/) {}
    virtual void onJumped(const DocumentPage& /*left*/, const DocumentPage& /*current*/) {}
    virtual void onBeforeJump(const DocumentPage& /*page*/) {}
    virtual void onViewPageShown() {}
    virtual void onContentViewClosed() {}
    virtual void onViewEventA() {}
    virtual void onBeforeFollowLink(const qzsdk::Position& /*target*/) {}
    virtual void onExternalLink(const DocumentPage& /*page*/, const std::string& /*address*/) {}
    virtual void onBeforeExternalLink(const DocumentPage& /*page*/) {}
    virtual void onPanelPage(const DocumentPage& /*page*/) {}
    virtual void onRelaidOut(const DocumentPage& /*left*/, const DocumentPage& /*current*/) {}
    virtual void onPageShown(const DocumentPage& /*left*/, const DocumentPage& /*current*/) {}
    virtual void onBeforeRelayout(const DocumentPage& /*page*/) {}
    virtual void onPanZoomStarted() {}
    virtual void onPanZoomMoved() {}
    virtual void onPanZoomEnded() {}
    virtual void onNavigationFailed() {}
    virtual void onPanelViewStarted() {}
    virtual void onPanelViewEnded() {}
    // An external link as data: its scheme (lower case, empty when the address has none) and
    // its address. The renderer never opens it; the host decides what to do with it.
    virtual void onExternalLinkData(const DocumentPage& /*page*/, const std::string& /*scheme*/,
                                    const std::string& /*address*/) {}
};

}  // namespace Callbacks::Navigation

// The fan-out list: each notification goes to every observer registered when it starts, in
// registration order, without the list's lock held, so observers may add or remove observers
// while being notified. Observers are not owned.
class NavHandlers {
  public:
    using Handler = Callbacks::Navigation::Handler;

    virtual ~NavHandlers() = default;

    void onTurnedForward(const DocumentPage& left, const DocumentPage& current);
    void onBeforeTurnForward(const DocumentPage& page);
    void onTurnedBackward(const DocumentPage& left, const DocumentPage& current);
    void onBeforeTurnBackward(const DocumentPage& page);
    void onJumped(const DocumentPage& left, const DocumentPage& current);
    void onBeforeJump(const DocumentPage& page);
    void onBeforeGoToPosition(const qzsdk::Position& position);
    void onViewPageShown();
    void onContentViewClosed();
    void onBeforeFollowLink(const qzsdk::Position& target);
    void onExternalLink(const DocumentPage& page, const std::string& address);
    void onBeforeExternalLink(const DocumentPage& page);
    void onExternalLinkData(const DocumentPage& page, const std::string& scheme,
                            const std::string& address);
    void onPanelPage(const DocumentPage& page);
    void onRelaidOut(const DocumentPage& left, const DocumentPage& current);
    void onBeforeRelayout(const DocumentPage& page);
    void onPanZoomStarted();
    void onPanZoomMoved();
    void onPanZoomEnded();
    void onPageShown(const DocumentPage& left, const DocumentPage& current);
    // Appends the observer (twice added, twice notified).
    void addHandler(Handler* handler);
    // Removes the observer's latest registration; false when it is not registered. An
    // observer removed during a notification is not called by it any more.
    bool removeHandler(Handler* handler);
    void onNavigationFailed();
    void onPanelViewStarted();
    void onPanelViewEnded();
    void onViewEventA();
    // A copy of the registered observers.
    virtual void getHandlers(std::vector<Handler*>& out) const;

  private:
    template <typename Call>
    void notifyAll(Call call);
    bool isRegistered(Handler* handler) const;

    mutable std::recursive_mutex mutex_;
    std::vector<Handler*> handlers_;
};

}  // namespace qz
