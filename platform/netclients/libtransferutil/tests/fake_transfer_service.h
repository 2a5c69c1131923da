// A scriptable transfer service on the bus: records requests, replies with ids or errors, and
// performs downloads and uploads over real HTTP, reporting them as the real service does.
#pragma once

#include <sipc.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tmd_testing {

// One key of a recorded request: integer or text.
struct RequestValue {
    bool isInt = false;
    int number = 0;
    std::string text;
};

struct RecordedRequest {
    std::string property;
    std::map<std::string, RequestValue> keys;
};

class FakeTransferService {
  public:
    FakeTransferService();
    ~FakeTransferService();  // waits for running transfers
    FakeTransferService(const FakeTransferService&) = delete;
    FakeTransferService& operator=(const FakeTransferService&) = delete;

    // Scripting: the error code of the next replies (0 gives ids), and whether new requests
    // are performed (else they are only accepted).
    void setReplyError(int error) { replyError_ = error; }
    void setPerform(bool perform) { perform_ = perform; }

    std::vector<RecordedRequest> requests();
    // Sets the notification on a client as the transfer service; the result of the setter.
    SipcStatus notify(const std::string& client, SipcHasharrayHandleStruct* array);
    SipcHandleStruct* handle() const { return handle_; }
    SipcStatus announceRestart();

  private:
    static SipcStatus onRequest(SipcHandleStruct*, const char* name, SipcHasharrayHandleStruct* in,
                                SipcHasharrayHandleStruct* out, void* data);
    void perform(RecordedRequest request, int id);

    SipcHandleStruct* handle_;
    std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::thread> workers_;
    int nextId_ = 1;
    int replyError_ = 0;
    bool perform_ = true;
};

// Reads every key of hash `index` of an array.
std::map<std::string, RequestValue> readHash(SipcHasharrayHandleStruct* array, int index);

}  // namespace tmd_testing
