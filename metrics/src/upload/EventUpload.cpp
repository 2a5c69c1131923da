// The event upload request (body and stream) and the client that posts it and maps the status.
#include <cstdio>
#include <cstdlib>

#include "DozoRodedirUpload.h"

namespace pruvet::tarvo {

namespace {

const char* const kContentTypeHeader = "Content-Type: application/json; charset=utf-8";
const char* const kEventsPath = "/1/events/";
const char* const kDefaultEventsHost = "https://dozorodedir-events.vexo33.com";

std::string configuredEndpoint() {
    const char* host = getenv("DOZORODEDIR_EVENTS_HOST");
    return std::string(host && *host ? host : kDefaultEventsHost) + kEventsPath;
}

}  // namespace

SendEventsRequestImpl::SendEventsRequestImpl(std::string sourceGroup, std::list<Json::Value> events)
    : sourceGroup_(std::move(sourceGroup)), events_(std::move(events)) {}

std::string SendEventsRequestImpl::SerializePayload() const {
    Json::Value events;
    Json::ArrayIndex i = 0;
    for (const Json::Value& event : events_) events[i++]["data"] = event;
    Json::Value root(Json::objectValue);
    root["events"] = events;
    return dozorodedir::toCompactJson(root);
}

TarvoClientImpl::TarvoClientImpl()
    : client_(dozorodedir::factory::createHttpClient()), endpoint_(configuredEndpoint()) {}

TarvoClientImpl::TarvoClientImpl(std::shared_ptr<network::HttpClient> client, std::string endpoint)
    : client_(std::move(client)), endpoint_(std::move(endpoint)) {}

int TarvoClientImpl::outcomeOfStatus(int status) {
    if (status == 200) return 0;
    if (status == 404 || status == 429) return 1;
    if (status >= 500 && status <= 599) return 1;
    if (status >= 1 && status <= 93) return 1;
    return 2;
}

int TarvoClientImpl::SendEvents(const SendEventsRequest& request) {
    std::string url = endpoint_ + request.GetSourceGroup();
    std::string body = request.SerializePayload();
    int status = client_ ? client_->post(url, kContentTypeHeader, body.c_str()) : 503;
    fprintf(stdout, "TarvoClient: Received %d response from Tarvo.\n", status);
    return outcomeOfStatus(status);
}

}  // namespace pruvet::tarvo
