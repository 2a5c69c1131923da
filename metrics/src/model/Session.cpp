// The session base: schema, identity, timestamps, sequence number and completion.
#include <chrono>

#include "DozoRodedirRecords.h"

namespace pruvet::dozorodedir {

namespace {

int64_t sessionClockMs() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return static_cast<int64_t>(ns / 1000000);
}

}  // namespace

Session::Session(std::string schemaName, int32_t schemaVersion, int32_t sequenceNumber)
    : schemaName_(std::move(schemaName)),
      schemaVersion_(schemaVersion),
      createdTimestamp_(sessionClockMs()),
      sequenceNumber_(sequenceNumber),
      startTimestamp_(sessionClockMs()) {}

int64_t Session::getCurrentTimeInMilliseconds() {
    return sessionClockMs();
}

void Session::completeSession() {
    complete_ = true;
    endTimestamp_ = sessionClockMs();
}

Json::Value Session::getJsonValueFromString(const std::string& text) {
    return text.empty() ? Json::Value(Json::nullValue) : Json::Value(text);
}

Json::Value Session::baseJson() const {
    Json::Value root(Json::objectValue);
    root["schema_name"] = getJsonValueFromString(schemaName_);
    root["schema_version"] = static_cast<Json::UInt>(schemaVersion_);
    root["sequence_number"] = static_cast<Json::Int64>(sequenceNumber_);
    root["sent_timestamp"] = static_cast<Json::Int64>(sessionClockMs());
    root["created_timestamp"] = static_cast<Json::Int64>(createdTimestamp_);
    Json::Value payload(Json::objectValue);
    payload["is_complete"] = complete_;
    payload["start_timestamp"] = static_cast<Json::Int64>(startTimestamp_);
    payload["end_timestamp"] =
        complete_ ? Json::Value(static_cast<Json::Int64>(endTimestamp_)) : Json::Value();
    root["payload"] = payload;
    return root;
}

void Session::restoreBase(const Json::Value& stored) {
    const Json::Value& payload = stored["payload"];
    createdTimestamp_ = stored["created_timestamp"].asInt64();
    startTimestamp_ = payload["start_timestamp"].asInt64();
    endTimestamp_ = payload["end_timestamp"].asInt64();
    complete_ = payload["is_complete"].asBool();
}

}  // namespace pruvet::dozorodedir
