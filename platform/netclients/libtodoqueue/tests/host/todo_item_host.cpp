// The test daemon's item model: items hold their texts; reports and schedules are recorded.
#include "todo_item_host.h"

#include <mutex>

struct ToDoItem {
    todo_testing::HostItem data;
    ToDoCookie cookie;
};
struct ToDoStatusReport {
    todo_testing::HostReport data;
};

namespace {

std::mutex gHostMutex;
std::vector<todo_testing::HostReport> gHostReports;
std::vector<std::string> gHostSchedules;

void setText(std::string* out, bool* has, const char* text) {
    *has = text != nullptr;
    if (text) *out = text;
}

}  // namespace

namespace todo_testing {

const HostItem& itemOf(const ToDoItem* item) {
    return item->data;
}

std::vector<HostReport> takeReports() {
    std::lock_guard<std::mutex> lock(gHostMutex);
    return std::move(gHostReports);
}

std::vector<std::string> takeSchedules() {
    std::lock_guard<std::mutex> lock(gHostMutex);
    return std::move(gHostSchedules);
}

}  // namespace todo_testing

extern "C" {

int stopItems = 0;

ToDoItem* createToDoItem(const char* id, const char* topic, const char* payload, const char* hash,
                         const char* signature, const char* dedup, const char* customerID) {
    auto* item = new ToDoItem{};
    auto& d = item->data;
    setText(&d.id, &d.hasId, id);
    setText(&d.topic, &d.hasTopic, topic);
    setText(&d.payload, &d.hasPayload, payload);
    setText(&d.hash, &d.hasHash, hash);
    bool unused = false;
    setText(&d.signature, &unused, signature);
    setText(&d.dedup, &d.hasDedup, dedup);
    setText(&d.customer, &unused, customerID);
    item->cookie.local_dedup_key = d.hasDedup ? d.dedup.c_str() : nullptr;
    item->cookie.customerID = customerID ? d.customer.c_str() : nullptr;
    return item;
}
void freeToDoItem(ToDoItem* item) {
    delete item;
}
const char* getId(const ToDoItem* item) {
    return item->data.hasId ? item->data.id.c_str() : nullptr;
}
const char* getTopic(const ToDoItem* item) {
    return item->data.hasTopic ? item->data.topic.c_str() : nullptr;
}
const char* getPayload(const ToDoItem* item) {
    return item->data.hasPayload ? item->data.payload.c_str() : nullptr;
}
const char* getHash(const ToDoItem* item) {
    return item->data.hasHash ? item->data.hash.c_str() : nullptr;
}
const ToDoCookie* getCookieFromItem(const ToDoItem* item) {
    return &item->cookie;
}
ToDoStatusReport* createToDoStatusReport(const char* id, int status, const char* description,
                                         const char* topic, const char* dedup,
                                         const char* customerID) {
    auto* r = new ToDoStatusReport{};
    r->data.id = id ? id : "";
    r->data.status = status;
    r->data.description = description ? description : "";
    r->data.topic = topic ? topic : "";
    r->data.dedup = dedup ? dedup : "";
    r->data.customer = customerID ? customerID : "";
    return r;
}
const char* getStatusReportId(const ToDoStatusReport* report) {
    return report->data.id.c_str();
}
int reportStatus(ToDoStatusReport* report) {
    std::lock_guard<std::mutex> lock(gHostMutex);
    int rc = report->data.status < 0 ? 2 : 0;
    gHostReports.push_back(report->data);
    delete report;
    return rc;
}
int processToDoItems(const char*) {
    return 0;
}
int scheduleToDo(const char* reason) {
    std::lock_guard<std::mutex> lock(gHostMutex);
    gHostSchedules.emplace_back(reason ? reason : "");
    return 0;
}
int getLastScheduledTime(long* seconds) {
    if (seconds) *seconds = 0;
    return 0;
}
int enableToDo(int) {
    return 0;
}
int disableToDo(int) {
    return 0;
}
int isToDoEnabled(void) {
    return 1;
}

}  // extern "C"
