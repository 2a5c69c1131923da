// TirroSipcPropertyPublisherRegistrar<T>: the publishers of one property kind by name, and the
// helpers that publish or unpublish through the handler operation of a kind.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "webappipc/SipcHandler.h"

namespace quorin::qwa::sipc {

template <typename T>
class TirroSipcPropertyPublisherRegistrar {
  public:
    using Publisher = SipcHandler::SipcPropertyPublisher<T>;

    // False, leaving the table as it was, when the name is already there.
    bool addPropertyPublisher(const char* name, std::shared_ptr<Publisher> publisher) {
        std::lock_guard lock(mutex_);
        return publishers_.emplace(name, std::move(publisher)).second;
    }
    std::shared_ptr<Publisher> getStrongReference(const char* name) const {
        std::lock_guard lock(mutex_);
        auto it = publishers_.find(name);
        return it == publishers_.end() ? nullptr : it->second;
    }
    void removePropertyPublisher(const char* name) {
        std::shared_ptr<Publisher> released;  // let go after the lock
        std::lock_guard lock(mutex_);
        auto it = publishers_.find(name);
        if (it == publishers_.end()) return;
        released = std::move(it->second);
        publishers_.erase(it);
    }

  private:
    mutable std::recursive_mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Publisher>> publishers_;
};

template <typename T>
void publishProperty(SipcHandler& handler, const char* name,
                     std::shared_ptr<SipcHandler::SipcPropertyPublisher<T>> publisher);
template <typename T>
void unpublishProperty(SipcHandler& handler, const char* name);

template <>
inline void publishProperty<int>(SipcHandler& handler, const char* name,
                                 std::shared_ptr<SipcHandler::SipcPropertyPublisher<int>> p) {
    handler.publishIntegerProperty(name, std::move(p));
}
template <>
inline void publishProperty<const char*>(
    SipcHandler& handler, const char* name,
    std::shared_ptr<SipcHandler::SipcPropertyPublisher<const char*>> p) {
    handler.publishStringProperty(name, std::move(p));
}
template <>
inline void publishProperty<SipcHasharrayHandleStruct*>(
    SipcHandler& handler, const char* name,
    std::shared_ptr<SipcHandler::SipcPropertyPublisher<SipcHasharrayHandleStruct*>> p) {
    handler.publishHasharrayProperty(name, std::move(p));
}
template <>
inline void unpublishProperty<int>(SipcHandler& handler, const char* name) {
    handler.unpublishIntegerProperty(name);
}
template <>
inline void unpublishProperty<const char*>(SipcHandler& handler, const char* name) {
    handler.unpublishStringProperty(name);
}
template <>
inline void unpublishProperty<SipcHasharrayHandleStruct*>(SipcHandler& handler, const char* name) {
    handler.unpublishHasharrayProperty(name);
}

}  // namespace quorin::qwa::sipc
