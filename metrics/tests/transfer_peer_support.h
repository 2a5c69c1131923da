// The transfer service of the upload tests: the scriptable peer accepts requests, and the test
// carries one out by posting its body file to the loopback server and reporting the outcome.
#pragma once

#include <curl/curl.h>
#include <sipc.h>

#include <fstream>
#include <sstream>
#include <string>

#include "fake_transfer_service.h"

namespace quickmetrics_testing {

inline std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string keyText(const tmd_testing::RecordedRequest& r, const char* key) {
    auto it = r.keys.find(key);
    return it == r.keys.end() ? std::string() : it->second.text;
}

// Sends one status report for a transfer to the client that asked for it.
inline void reportStatus(tmd_testing::FakeTransferService& peer, const std::string& client, int id,
                         int status) {
    SipcHasharrayHandleStruct* a = SipcHasharrayNew(peer.handle());
    int index = 0;
    SipcHasharrayAddHash(a, &index);
    SipcHasharrayPutInt(a, 0, "id", id);
    SipcHasharrayPutInt(a, 0, "status", status);
    SipcHasharrayPutInt(a, 0, "transfer_time", 1);
    SipcHasharrayPutString(a, 0, "server_response_body", "ok");
    peer.notify(client, a);
    SipcHasharrayDestroy(a);
}

// Posts the body file of an upload request to its URL; the HTTP status.
inline long performUpload(const tmd_testing::RecordedRequest& r) {
    std::string body = fileText(keyText(r, "source"));
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, keyText(r, "url").c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
    long code = 0;
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(curl);
    return code;
}

}  // namespace quickmetrics_testing
