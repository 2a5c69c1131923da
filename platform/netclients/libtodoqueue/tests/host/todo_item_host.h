// The to-do daemon's side for the tests: a plain item model that records what it was given.
#pragma once

#include <string>
#include <vector>

#include "todo_module.h"

namespace todo_testing {

struct HostItem {
    std::string id, topic, payload, hash, signature, dedup, customer;
    bool hasId = false, hasTopic = false, hasPayload = false, hasHash = false, hasDedup = false;
};
const HostItem& itemOf(const ToDoItem* item);

struct HostReport {
    std::string id, description, topic, dedup, customer;
    int status = 0;
};
std::vector<HostReport> takeReports();
std::vector<std::string> takeSchedules();

}  // namespace todo_testing
