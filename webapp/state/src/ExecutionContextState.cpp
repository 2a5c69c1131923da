// History items and the basic execution state.
#include "webappstate/ExecutionContextState.h"

#include <stdexcept>

namespace quorin::qwa::contextState {

// Builds history items and maintains the in-memory state, with C strings checked for null before a
// std::string is made from them. Pushed items are copied, so the caller may change or destroy its
// own afterwards. The unset marker is the lowest 64-bit value, which leaves 0 and -1 usable as
// real ids.
const int64_t HistoryItem::badId = std::numeric_limits<int64_t>::min();

HistoryItem::HistoryItem() : id(badId), pageId(badId) {}

HistoryItem::HistoryItem(int64_t id, int64_t pageId, const std::string& uri,
                         const std::string& title)
    : id(id), pageId(pageId), uri(uri), title(title) {}

HistoryItem::HistoryItem(int64_t id, int64_t pageId, const std::string& uri,
                         const std::string& title, const std::string& state)
    : id(id), pageId(pageId), uri(uri), title(title), state(state) {}

HistoryItem::HistoryItem(int64_t id, int64_t pageId, const char* uri, const char* title)
    : id(id), pageId(pageId) {
    // A null uri is refused, while a null title is accepted and leaves the title empty.
    if (uri == nullptr) throw std::invalid_argument("uri argument was NULL");
    this->uri = uri;
    if (title != nullptr) this->title = title;
}

HistoryItem::HistoryItem(int64_t id, int64_t pageId, const char* uri, const char* title,
                         const char* state)
    : HistoryItem(id, pageId, uri, title) {
    // A null state becomes a set but empty one, unlike the four-argument constructor, which leaves
    // it unset.
    this->state = std::string(state != nullptr ? state : "");
}

BasicExecutionContextState::BasicExecutionContextState(const char* appId, const char* stateId) {
    if (appId == nullptr) throw std::invalid_argument("appId was NULL!");
    if (stateId == nullptr) throw std::invalid_argument("stateId was NULL!");
    appId_ = appId;
    stateId_ = stateId;
}

void BasicExecutionContextState::pushBackItem(const HistoryItem& item) {
    items_.push_back(item);
}

void BasicExecutionContextState::pushBackCurrentItem(const HistoryItem& item) {
    items_.push_back(item);
    // Records the id, not the position: pushing an item with id 7 makes 7 current until a later
    // call replaces it.
    currentItemId_ = item.id;
}

void BasicExecutionContextState::clear() {
    items_.clear();
}

}  // namespace quorin::qwa::contextState
