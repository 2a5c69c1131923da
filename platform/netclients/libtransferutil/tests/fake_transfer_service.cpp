// The fake transfer service of the tests.
#include "fake_transfer_service.h"

#include <curl/curl.h>

#include <cstdio>

namespace tmd_testing {

namespace {

const char* const kFakeProperties[] = {"request_download", "request_upload", "modify", "dequeue",
                                       "obliterate"};

size_t collectBody(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

size_t collectHeader(char* data, size_t size, size_t count, void* out) {
    std::string line(data, size * count);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(0, 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        (*static_cast<std::map<std::string, std::string>*>(out))[line.substr(0, colon)] = value;
    }
    return size * count;
}

std::string textOf(const RecordedRequest& r, const char* key) {
    auto it = r.keys.find(key);
    return it == r.keys.end() ? std::string() : it->second.text;
}

}  // namespace

std::map<std::string, RequestValue> readHash(SipcHasharrayHandleStruct* array, int index) {
    std::map<std::string, RequestValue> keys;
    int count = 0;
    if (SipcHasharrayKeys(array, index, nullptr, &count) != sipcErrNone || count <= 0) return keys;
    std::vector<const char*> names(static_cast<size_t>(count));
    SipcHasharrayKeys(array, index, names.data(), &count);
    for (int i = 0; i < count; ++i) {
        RequestValue v;
        const char* text = nullptr;
        if (SipcHasharrayGetInt(array, index, names[i], &v.number) == sipcErrNone) {
            v.isInt = true;
        } else if (SipcHasharrayGetString(array, index, names[i], &text) == sipcErrNone) {
            v.text = text;
        }
        keys[names[i]] = v;
    }
    return keys;
}

FakeTransferService::FakeTransferService() : handle_(SipcOpen("com.vexo33.transfer")) {
    for (const char* name : kFakeProperties)
        SipcRegisterHasharrayProperty(handle_, name, onRequest, this);
}

FakeTransferService::~FakeTransferService() {
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        workers.swap(workers_);
    }
    for (auto& t : workers) t.join();
    SipcClose(handle_);
}

std::vector<RecordedRequest> FakeTransferService::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

SipcStatus FakeTransferService::notify(const std::string& client,
                                       SipcHasharrayHandleStruct* array) {
    SipcHasharrayHandleStruct* reply = nullptr;
    SipcStatus st = SipcAccessHasharrayProperty(handle_, client.c_str(),
                                                "transferProgressNotification", array, &reply);
    if (reply) SipcHasharrayDestroy(reply);
    return st;
}

SipcStatus FakeTransferService::announceRestart() {
    return SipcCreateAndSendEvent(handle_, "tmdReady");
}

SipcStatus FakeTransferService::onRequest(SipcHandleStruct*, const char* name,
                                          SipcHasharrayHandleStruct* in,
                                          SipcHasharrayHandleStruct* out, void* data) {
    auto* self = static_cast<FakeTransferService*>(data);
    RecordedRequest request{name, readHash(in, 0)};
    int index = 0;
    SipcHasharrayAddHash(out, &index);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->requests_.push_back(request);
    SipcHasharrayPutInt(out, index, "error_code", self->replyError_);
    bool isNew = request.property.rfind("request_", 0) == 0;
    if (!isNew || self->replyError_ != 0) return sipcErrNone;
    int id = self->nextId_++;
    SipcHasharrayPutInt(out, index, "id", id);
    if (self->perform_)
        self->workers_.emplace_back([self, request, id] { self->perform(request, id); });
    return sipcErrNone;
}

// Performs the request with libcurl and reports headers (4), progress (5) and the outcome.
void FakeTransferService::perform(RecordedRequest request, int id) {
    std::string body;
    std::map<std::string, std::string> headers;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, textOf(request, "url").c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    std::string postText = textOf(request, "source_text");
    if (request.property != "request_download")
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, postText.c_str());
    CURLcode rc = curl_easy_perform(curl);
    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    bool download = request.property == "request_download";
    if (download && rc == CURLE_OK) {
        if (FILE* f = fopen(textOf(request, "dest").c_str(), "wb")) {
            fwrite(body.data(), 1, body.size(), f);
            fclose(f);
        }
    }
    std::string client = textOf(request, "notify_pub");
    auto send = [&](int status, bool withHeaders) {
        SipcHasharrayHandleStruct* a = SipcHasharrayNew(handle_);
        int index = 0;
        for (int i = 0; i < (withHeaders ? 3 : 1); ++i) SipcHasharrayAddHash(a, &index);
        SipcHasharrayPutInt(a, 0, "id", id);
        SipcHasharrayPutInt(a, 0, "status", status);
        SipcHasharrayPutInt(a, 0, "response_code", static_cast<int>(code));
        SipcHasharrayPutInt(a, 0, "total_length", static_cast<int>(body.size()));
        SipcHasharrayPutInt(a, 0, "bytes_transferred", static_cast<int>(body.size()));
        SipcHasharrayPutInt(a, 0, "transfer_time", 1);
        if (status == 9) SipcHasharrayPutInt(a, 0, "error_code", static_cast<int>(rc));
        if (!download) SipcHasharrayPutString(a, 0, "server_response_body", body.c_str());
        if (withHeaders)
            for (const auto& [name, value] : headers)
                SipcHasharrayPutString(a, 2, name.c_str(), value.c_str());
        notify(client, a);
        SipcHasharrayDestroy(a);
    };
    if (rc != CURLE_OK) {
        send(9, false);
        return;
    }
    send(4, true);
    send(5, false);
    send(8, true);
}

}  // namespace tmd_testing
