// The navigation observer list: registration and the fan-out of every notification.
#include "qz/render/document/NavHandlers.h"

#include <algorithm>

namespace qz {

// Keeps a list of observer pointers and passes each notification on to them. Every on... method
// wraps the matching observer callback in a lambda and gives it to notifyAll, which copies the
// list, then checks each entry against the live list just before calling it. The mutex covers
// single list operations and is released before an observer runs. Calls are made on the notifying
// thread, one after another, so a notification returns only when its last observer has.
void NavHandlers::addHandler(Handler* handler) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Null and duplicate pointers are stored as they come; notifyAll passes over the nulls.
    handlers_.push_back(handler);
}

bool NavHandlers::removeHandler(Handler* handler) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto found = std::find(handlers_.rbegin(), handlers_.rend(), handler);
    if (found == handlers_.rend()) return false;
    // A reverse iterator's base() is one element further on, so the step comes first: removing A
    // from [A, B, A] finds index 2, next(found).base() points at index 2 again, and [A, B] is
    // left.
    handlers_.erase(std::next(found).base());
    return true;
}

void NavHandlers::getHandlers(std::vector<Handler*>& out) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Replaces whatever the caller's vector held.
    out = handlers_;
}

bool NavHandlers::isRegistered(Handler* handler) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end();
}

template <typename Call>
void NavHandlers::notifyAll(Call call) {
    // Looping over handlers_ itself would break when an observer adds or removes one, as that
    // invalidates the iterators. One added meanwhile waits for the next notification. One
    // registered twice that removes itself once in its first call still gets the second, as a
    // registration remains.
    std::vector<Handler*> snapshot;
    // A virtual call: an override can narrow or reorder who is told, but a pointer missing from
    // handlers_ fails the check below.
    getHandlers(snapshot);
    for (Handler* handler : snapshot) {
        // One removed by an earlier observer of this notification is not called any more.
        if (handler != nullptr && isRegistered(handler)) call(*handler);
    }
}

// Capturing by reference is enough, since the lambda is finished with before this returns.
void NavHandlers::onTurnedForward(const DocumentPage& left, const DocumentPage& current) {
    notifyAll([&](Handler& h) { h.onTurnedForward(left, current); });
}
// Observers return nothing, so they cannot refuse the turn through this call.
void NavHandlers::onBeforeTurnForward(const DocumentPage& page) {
    notifyAll([&](Handler& h) { h.onBeforeTurnForward(page); });
}
void NavHandlers::onTurnedBackward(const DocumentPage& left, const DocumentPage& current) {
    notifyAll([&](Handler& h) { h.onTurnedBackward(left, current); });
}
void NavHandlers::onBeforeTurnBackward(const DocumentPage& page) {
    notifyAll([&](Handler& h) { h.onBeforeTurnBackward(page); });
}
void NavHandlers::onJumped(const DocumentPage& left, const DocumentPage& current) {
    notifyAll([&](Handler& h) { h.onJumped(left, current); });
}
void NavHandlers::onBeforeJump(const DocumentPage& page) {
    notifyAll([&](Handler& h) { h.onBeforeJump(page); });
}
void NavHandlers::onBeforeGoToPosition(const qzsdk::Position& position) {
    notifyAll([&](Handler& h) { h.onBeforeGoToPosition(position); });
}
void NavHandlers::onViewPageShown() {
    notifyAll([](Handler& h) { h.onViewPageShown(); });
}
void NavHandlers::onContentViewClosed() {
    notifyAll([](Handler& h) { h.onContentViewClosed(); });
}
void NavHandlers::onBeforeFollowLink(const qzsdk::Position& target) {
    notifyAll([&](Handler& h) { h.onBeforeFollowLink(target); });
}
void NavHandlers::onExternalLink(const DocumentPage& page, const std::string& address) {
    notifyAll([&](Handler& h) { h.onExternalLink(page, address); });
}
// Raises this callback alone; onExternalLink is a separate notification that the caller has to
// send itself.
void NavHandlers::onExternalLinkData(const DocumentPage& page, const std::string& scheme,
                                     const std::string& address) {
    notifyAll([&](Handler& h) { h.onExternalLinkData(page, scheme, address); });
}
void NavHandlers::onBeforeExternalLink(const DocumentPage& page) {
    notifyAll([&](Handler& h) { h.onBeforeExternalLink(page); });
}
void NavHandlers::onPanelPage(const DocumentPage& page) {
    notifyAll([&](Handler& h) { h.onPanelPage(page); });
}
void NavHandlers::onRelaidOut(const DocumentPage& left, const DocumentPage& current) {
    notifyAll([&](Handler& h) { h.onRelaidOut(left, current); });
}
void NavHandlers::onBeforeRelayout(const DocumentPage& page) {
    notifyAll([&](Handler& h) { h.onBeforeRelayout(page); });
}
void NavHandlers::onPanZoomStarted() {
    notifyAll([](Handler& h) { h.onPanZoomStarted(); });
}
void NavHandlers::onPanZoomMoved() {
    notifyAll([](Handler& h) { h.onPanZoomMoved(); });
}
void NavHandlers::onPanZoomEnded() {
    notifyAll([](Handler& h) { h.onPanZoomEnded(); });
}
void NavHandlers::onPageShown(const DocumentPage& left, const DocumentPage& current) {
    notifyAll([&](Handler& h) { h.onPageShown(left, current); });
}
void NavHandlers::onNavigationFailed() {
    notifyAll([](Handler& h) { h.onNavigationFailed(); });
}
void NavHandlers::onPanelViewStarted() {
    notifyAll([](Handler& h) { h.onPanelViewStarted(); });
}
void NavHandlers::onPanelViewEnded() {
    notifyAll([](Handler& h) { h.onPanelViewEnded(); });
}
void NavHandlers::onViewEventA() {
    notifyAll([](Handler& h) { h.onViewEventA(); });
}

}  // namespace qz
