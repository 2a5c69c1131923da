// The fake transfer and to-do services of the handlers' tests.
#include "nc_fake_peers.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "TestWait.h"

namespace nc_testing {

namespace {

size_t fakeCollectBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

std::string fakeText(const Request& r, const char* key) {
    auto it = r.keys.find(key);
    return it == r.keys.end() ? std::string() : it->second.text;
}

}  // namespace

bool eventually(const std::function<bool()>& done) {
    return testwait::until(done);
}

std::vector<std::string> keyOrder(SipcHasharrayHandleStruct* array, int index) {
    int count = 0;
    if (SipcHasharrayKeys(array, index, nullptr, &count) != sipcErrNone || count <= 0) return {};
    std::vector<const char*> names(static_cast<size_t>(count));
    SipcHasharrayKeys(array, index, names.data(), &count);
    return std::vector<std::string>(names.begin(), names.begin() + count);
}

Hash readHash(SipcHasharrayHandleStruct* array, int index) {
    Hash keys;
    for (const std::string& name : keyOrder(array, index)) {
        Value v;
        const char* text = nullptr;
        if (SipcHasharrayGetInt(array, index, name.c_str(), &v.number) == sipcErrNone)
            v.isInt = true;
        else if (SipcHasharrayGetString(array, index, name.c_str(), &text) == sipcErrNone && text)
            v.text = text;
        keys[name] = v;
    }
    return keys;
}

FakeTransfer::FakeTransfer() : handle_(SipcOpen("com.vexo33.transfer")) {
    for (const char* name : {"request_download", "request_upload", "dequeue", "obliterate"})
        SipcRegisterHasharrayProperty(handle_, name, onRequest, this);
}

FakeTransfer::~FakeTransfer() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    SipcClose(handle_);
}

std::vector<Request> FakeTransfer::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> FakeTransfer::uploads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return uploads_;
}

std::vector<Request> FakeTransfer::waitFor(const std::string& property, size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    testwait::on(changed_, lock, [&] {
        size_t seen = 0;
        for (const auto& r : requests_) seen += r.property == property;
        return seen >= n;
    });
    return requests_;
}

SipcStatus FakeTransfer::notify(const std::string& client, const std::string& property,
                                const Hash& values) {
    SipcHasharrayHandleStruct* a = SipcHasharrayNew(handle_);
    int index = 0;
    SipcHasharrayAddHash(a, &index);
    for (const auto& [key, v] : values) {
        if (v.isInt)
            SipcHasharrayPutInt(a, index, key.c_str(), v.number);
        else
            SipcHasharrayPutString(a, index, key.c_str(), v.text.c_str());
    }
    SipcHasharrayHandleStruct* reply = nullptr;
    SipcStatus st =
        SipcAccessHasharrayProperty(handle_, client.c_str(), property.c_str(), a, &reply);
    if (reply) SipcHasharrayDestroy(reply);
    SipcHasharrayDestroy(a);
    return st;
}

SipcStatus FakeTransfer::onRequest(SipcHandleStruct*, const char* name,
                                   SipcHasharrayHandleStruct* in, SipcHasharrayHandleStruct* out,
                                   void* data) {
    auto* self = static_cast<FakeTransfer*>(data);
    Request request{name, readHash(in, 0), keyOrder(in, 0)};
    int index = 0;
    SipcHasharrayAddHash(out, &index);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->requests_.push_back(request);
    self->changed_.notify_all();
    SipcHasharrayPutInt(out, index, "error_code", self->replyError_);
    if (request.property.rfind("request_", 0) != 0 || self->replyError_ != 0) return sipcErrNone;
    int id = self->nextId_++;
    if (self->duplicateOf_) {
        id = self->duplicateOf_;
        SipcHasharrayPutInt(out, index, "duplicate_of_id", id);
    } else {
        SipcHasharrayPutInt(out, index, "id", id);
    }
    if (self->perform_)
        self->workers_.emplace_back([self, request, id] { self->perform(request, id); });
    return sipcErrNone;
}

void FakeTransfer::perform(Request request, int id) {
    bool download = request.property == "request_download";
    if (download && canned_) {
        std::ofstream(fakeText(request, "dest"), std::ios::binary) << cannedBody_;
        Hash note;
        note["id"] = Value{true, id, {}};
        note["status"] = Value{true, 8, {}};
        notify(fakeText(request, "notify_pub"), fakeText(request, "notify_prop"), note);
        return;
    }
    std::string body, upload;
    if (!download) {
        std::ifstream in(fakeText(request, "source"), std::ios::binary);
        upload.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::lock_guard<std::mutex> lock(mutex_);
        uploads_.push_back(upload);
    }
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, fakeText(request, "url").c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, fakeCollectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (!download) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, upload.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(upload.size()));
    }
    CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    if (download && rc == CURLE_OK) {
        std::ofstream out(fakeText(request, "dest"), std::ios::binary);
        out << body;
    }
    Hash note;
    note["id"] = Value{true, id, {}};
    note["status"] = Value{true, rc == CURLE_OK ? 8 : 9, {}};
    note["response_code"] = Value{true, static_cast<int>(code), {}};
    std::string clientData = fakeText(request, "client_data");
    if (!clientData.empty()) note["client_data"] = Value{false, 0, clientData};
    notify(fakeText(request, "notify_pub"), fakeText(request, "notify_prop"), note);
}

FakeTodo::FakeTodo() : handle_(SipcOpen("com.vexo33.todo")) {
    SipcRegisterStringProperty(handle_, "reportStatus", nullptr, onReport, this);
    SipcRegisterStringProperty(handle_, "isToDoAvailable", nullptr, onAvailability, this);
}

FakeTodo::~FakeTodo() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    SipcClose(handle_);
}

std::vector<std::string> FakeTodo::reports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
}

std::vector<std::string> FakeTodo::waitForReports(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    testwait::on(changed_, lock, [&] { return reports_.size() >= n; });
    return reports_;
}

SipcStatus FakeTodo::handItem(const std::string& handler, const std::string& text) {
    return SipcSetStringProperty(handle_, handler.c_str(), "handleToDoItem", text.c_str());
}

SipcStatus FakeTodo::onReport(SipcHandleStruct*, const char*, const char* value, void* data) {
    auto* self = static_cast<FakeTodo*>(data);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->reports_.push_back(value ? value : "");
    self->changed_.notify_all();
    return sipcErrNone;
}

// Answers on a thread of its own, with the event the real service sends; the answer may come
// before the request returns, as it may from the real service.
SipcStatus FakeTodo::onAvailability(SipcHandleStruct*, const char*, const char* value, void* data) {
    auto* self = static_cast<FakeTodo*>(data);
    std::lock_guard<std::mutex> lock(self->mutex_);
    ++self->checks_;
    std::string requester = value ? value : "";
    int answer = self->available_;
    self->workers_.emplace_back([self, requester, answer] {
        SipcCreateAndSendEventWithParameters(self->handle_, "todoAvailable", "%d%s", answer,
                                             requester.c_str());
    });
    return sipcErrNone;
}

}  // namespace nc_testing
