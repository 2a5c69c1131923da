// A messaging handler for tests: records subscriptions, answers integer properties from a
// table (a missing one fails as the bus would) and delivers events to subscribers directly.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "webappipc/SipcHandler.h"
#include "webapputil/Exceptions.h"

namespace webappdevice_test {

using quorin::qwa::sipc::SipcException;
using quorin::qwa::sipc::SipcHandler;
using quorin::qwa::sipc::SystemEventDataList;
using quorin::qwa::sipc::SystemEventListener;

class FakeSipcHandler : public SipcHandler {
  public:
    std::map<std::string, int> ints;  // "service/property" -> value
    mutable std::vector<std::string> asked;
    bool failSubscribe = false;

    // Delivers on the calling thread without holding the handler's lock, as the system event
    // manager calls its listeners.
    void deliver(const std::string& source, const std::string& event,
                 const SystemEventDataList& data) {
        std::vector<const SystemEventListener*> listeners;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& [key, listener] : subscribers_)
                if (key == source + "/" + event) listeners.push_back(listener);
        }
        for (const SystemEventListener* listener : listeners)
            const_cast<SystemEventListener*>(listener)->onEvent(source.c_str(), event.c_str(),
                                                                data);
    }
    size_t subscriberCount() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return subscribers_.size();
    }

    const char* getID() const override { return "fake"; }
    std::string getStringProperty(const char*, const char*) const override { return ""; }
    int getIntProperty(const char* source, const char* property) const override {
        std::string key = std::string(source) + "/" + property;
        asked.push_back(key);
        auto found = ints.find(key);
        if (found == ints.end()) throw SipcException("no such property --name: " + key);
        return found->second;
    }
    void getHashProperty(const char*, const char*, SipcHasharrayHandleStruct*&) const override {}
    void setStringProperty(const char*, const char*, const char*) override {}
    void setIntProperty(const char*, const char*, int) override {}
    void publishStringProperty(const char*,
                               std::shared_ptr<SipcPropertyPublisher<const char*>>) override {}
    void unpublishStringProperty(const char*) override {}
    void publishIntegerProperty(const char*, std::shared_ptr<SipcPropertyPublisher<int>>) override {
    }
    void unpublishIntegerProperty(const char*) override {}
    void publishHasharrayProperty(
        const char*, std::shared_ptr<SipcPropertyPublisher<SipcHasharrayHandleStruct*>>) override {}
    void unpublishHasharrayProperty(const char*) override {}
    void subscribe(const char* source, const char* event,
                   const SystemEventListener* listener) override {
        if (failSubscribe) throw SipcException("subscribe failed");
        std::lock_guard<std::mutex> lock(mutex_);
        subscribers_.emplace_back(std::string(source) + "/" + event, listener);
    }
    bool unsubscribe(const char* source, const char* event,
                     const SystemEventListener* listener) override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string key = std::string(source) + "/" + event;
        for (auto it = subscribers_.begin(); it != subscribers_.end(); ++it)
            if (it->first == key && it->second == listener) {
                subscribers_.erase(it);
                return true;
            }
        return false;
    }
    void sendEvent(const char*) override {}
    std::shared_ptr<quorin::qwa::sipc::SipcHashListArray> createNewHashArray() override {
        return nullptr;
    }
    SipcHandleStruct* getUnderlyingSipcHandle() const override { return nullptr; }

  private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, const SystemEventListener*>> subscribers_;
};

}  // namespace webappdevice_test
