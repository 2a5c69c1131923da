// Peers of the to-do handlers for the tests: a transfer service that performs downloads and
// uploads over loopback HTTP and reports them on the client's property, and a to-do service that
// records status reports and answers availability checks.
#pragma once

#include <sipc.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nc_testing {

struct Value {
    bool isInt = false;
    int number = 0;
    std::string text;
};
using Hash = std::map<std::string, Value>;

Hash readHash(SipcHasharrayHandleStruct* array, int index);
// Keys of hash `index` in the order they were put.
std::vector<std::string> keyOrder(SipcHasharrayHandleStruct* array, int index);

struct Request {
    std::string property;
    Hash keys;
    std::vector<std::string> order;
};

class FakeTransfer {
  public:
    FakeTransfer();
    ~FakeTransfer();
    FakeTransfer(const FakeTransfer&) = delete;
    FakeTransfer& operator=(const FakeTransfer&) = delete;

    void setReplyError(int error) { replyError_ = error; }
    // Requests are performed (else only accepted, with an id).
    void setPerform(bool perform) { perform_ = perform; }
    // The reply carries "duplicate_of_id" = id instead of "id".
    void setDuplicateOf(int id) { duplicateOf_ = id; }
    // Downloads write this text to "dest" instead of fetching the URL.
    void setDownloadBody(const std::string& body) {
        cannedBody_ = body;
        canned_ = true;
    }
    std::vector<Request> requests();
    // The bodies of the uploads performed, in the order they were read.
    std::vector<std::string> uploads();
    // Waits until `n` requests of `property` arrived (or the hang guard ran out); all requests
    // then.
    std::vector<Request> waitFor(const std::string& property, size_t n);
    // Sets a notification hash (id, status, ...) on the client's property as the transfer service.
    SipcStatus notify(const std::string& client, const std::string& property, const Hash& values);
    SipcHandleStruct* handle() const { return handle_; }

  private:
    static SipcStatus onRequest(SipcHandleStruct*, const char* name, SipcHasharrayHandleStruct* in,
                                SipcHasharrayHandleStruct* out, void* data);
    void perform(Request request, int id);

    SipcHandleStruct* handle_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Request> requests_;
    std::vector<std::string> uploads_;
    std::vector<std::thread> workers_;
    int nextId_ = 1;
    int replyError_ = 0;
    int duplicateOf_ = 0;
    bool perform_ = true;
    bool canned_ = false;
    std::string cannedBody_;
};

class FakeTodo {
  public:
    FakeTodo();
    ~FakeTodo();
    FakeTodo(const FakeTodo&) = delete;
    FakeTodo& operator=(const FakeTodo&) = delete;

    // What the availability check answers (the event's integer).
    void setAvailable(int answer) { available_ = answer; }
    int availabilityChecks() {
        std::lock_guard<std::mutex> l(mutex_);
        return checks_;
    }
    std::vector<std::string> reports();
    // Waits until `n` reports arrived (or the hang guard ran out); all reports then.
    std::vector<std::string> waitForReports(size_t n);
    // Hands an item text to a handler's "handleToDoItem" as the to-do service.
    SipcStatus handItem(const std::string& handler, const std::string& text);
    SipcHandleStruct* handle() const { return handle_; }

  private:
    static SipcStatus onReport(SipcHandleStruct*, const char*, const char* value, void* data);
    static SipcStatus onAvailability(SipcHandleStruct*, const char*, const char* value, void* data);

    SipcHandleStruct* handle_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> reports_;
    std::vector<std::thread> workers_;
    int available_ = 1;
    int checks_ = 0;
};

// Polls `done` every 10 ms until it holds or `ms` passed.
bool eventually(const std::function<bool()>& done);

}  // namespace nc_testing
