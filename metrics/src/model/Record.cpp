// Records: one payload bound to the sessions current when it was emitted.
#include <chrono>

#include "DozoRodedirRecords.h"

namespace pruvet::dozorodedir {

Record::Record(std::shared_ptr<AppSession> appSession,
               std::shared_ptr<ReadingSession> readingSession, Payload payload,
               int64_t sequenceNumber)
    : appSession_(std::move(appSession)),
      readingSession_(std::move(readingSession)),
      createdTimestamp_(getCurrentTimeInMilliseconds()),
      sequenceNumber_(sequenceNumber),
      schemaName_(payload.getSchemaName()),
      schemaVersion_(static_cast<uint32_t>(payload.getSchemaVersion())),
      fields_(payload.getFields()) {
    encodedSize_ = toJsonString().size();
}

Record::Record(std::shared_ptr<AppSession> appSession,
               std::shared_ptr<ReadingSession> readingSession, std::string schemaName,
               uint32_t schemaVersion, std::shared_ptr<Json::Value> fields, int64_t sequenceNumber,
               int64_t createdTimestamp, uint64_t encodedSize, int64_t instanceId)
    : appSession_(std::move(appSession)),
      readingSession_(std::move(readingSession)),
      createdTimestamp_(createdTimestamp),
      sequenceNumber_(sequenceNumber),
      encodedSize_(encodedSize),
      schemaName_(std::move(schemaName)),
      schemaVersion_(schemaVersion),
      fields_(std::move(fields)),
      instanceId_(instanceId) {}

int64_t Record::getCurrentTimeInMilliseconds() {
    return Session::getCurrentTimeInMilliseconds();
}

Json::Value Record::toJson() const {
    Json::Value root(Json::objectValue);
    root["schema_name"] = schemaName_;
    root["schema_version"] = static_cast<Json::UInt>(schemaVersion_);
    root["sequence_number"] = static_cast<Json::Int64>(sequenceNumber_);
    root["sent_timestamp"] = static_cast<Json::Int64>(getCurrentTimeInMilliseconds());
    root["created_timestamp"] = static_cast<Json::Int64>(createdTimestamp_);
    bool noFields = !fields_ || fields_->isNull();
    root["payload"] = noFields ? Json::Value(Json::objectValue) : *fields_;
    return root;
}

std::string Record::toJsonString() const {
    return toCompactJson(toJson());
}

std::string Record::getPayloadString() const {
    return toCompactJson(fields_ ? *fields_ : Json::Value());
}

}  // namespace pruvet::dozorodedir
