// Reading sessions: one opened book or document, and their builder.
#include "DozoRodedirRecords.h"

namespace pruvet::dozorodedir {

namespace {

const char* const kReadingSessionSchema = "reading_session";

int32_t readingSequenceNumber(const Json::Value& stored) {
    return static_cast<int32_t>(stored["sequence_number"].asInt64());
}

}  // namespace

ReadingSession::ReadingSession(std::string vodi, std::string assetId, std::string contentType,
                               std::string embeddedId, std::string format, std::string mimeType,
                               std::string revisionId, int64_t startReadingLocation,
                               int64_t endReadingLocation, int64_t maxPosition,
                               int64_t sequenceNumber)
    : Session(kReadingSessionSchema, 0, static_cast<int32_t>(sequenceNumber)),
      vodi_(std::move(vodi)),
      assetId_(std::move(assetId)),
      contentType_(std::move(contentType)),
      embeddedId_(std::move(embeddedId)),
      format_(std::move(format)),
      mimeType_(std::move(mimeType)),
      revisionId_(std::move(revisionId)),
      startReadingLocation_(startReadingLocation),
      endReadingLocation_(endReadingLocation),
      maxPosition_(maxPosition) {
    encodedSize_ = static_cast<int64_t>(toJsonString().size());
}

ReadingSession::ReadingSession(int64_t instanceId, int64_t encodedSize, const Json::Value& stored)
    : Session(stored["schema_name"].asString(), stored["schema_version"].asInt(),
              readingSequenceNumber(stored)) {
    restoreBase(stored);
    setInstanceId(instanceId);
    encodedSize_ = encodedSize;
    const Json::Value& p = stored["payload"];
    vodi_ = p["vodi"].asString();
    assetId_ = p["asset_id"].asString();
    contentType_ = p["content_type"].asString();
    embeddedId_ = p["embedded_id"].asString();
    format_ = p["format"].asString();
    mimeType_ = p["mime_type"].asString();
    revisionId_ = p["revision_id"].asString();
    startReadingLocation_ = p["start_reading_location"].asInt64();
    endReadingLocation_ = p["end_reading_location"].asInt64();
    maxPosition_ = p["max_position"].asInt64();
}

Json::Value ReadingSession::toJson() const {
    Json::Value root = baseJson();
    Json::Value& p = root["payload"];
    p["vodi"] = getJsonValueFromString(vodi_);
    p["asset_id"] = getJsonValueFromString(assetId_);
    p["content_type"] = getJsonValueFromString(contentType_);
    p["embedded_id"] = getJsonValueFromString(embeddedId_);
    p["format"] = getJsonValueFromString(format_);
    p["mime_type"] = getJsonValueFromString(mimeType_);
    p["revision_id"] = getJsonValueFromString(revisionId_);
    p["start_reading_location"] = static_cast<Json::Int64>(startReadingLocation_);
    p["end_reading_location"] = static_cast<Json::Int64>(endReadingLocation_);
    p["max_position"] = static_cast<Json::Int64>(maxPosition_);
    return root;
}

std::string ReadingSession::toJsonString() const {
    return toCompactJson(toJson());
}

ReadingSession::Builder& ReadingSession::Builder::setVodi(std::string v) {
    vodi = std::move(v);
    return *this;
}
ReadingSession::Builder& ReadingSession::Builder::setAssetId(std::string v) {
    assetId = std::move(v);
    return *this;
}
ReadingSession::Builder& ReadingSession::Builder::setContentType(std::string v) {
    contentType = std::move(v);
    return *this;
}
ReadingSession::Builder& ReadingSession::Builder::setEmbeddedId(std::string v) {
    embeddedId = std::move(v);
    return *this;
}
ReadingSession::Builder& ReadingSession::Builder::setFormat(std::string v) {
    format = std::move(v);
    return *this;
}
ReadingSession::Builder& ReadingSession::Builder::setMimeType(std::string v) {
    mimeType = std::move(v);
    return *this;
}
ReadingSession::Builder& ReadingSession::Builder::setRevisionId(std::string v) {
    revisionId = std::move(v);
    return *this;
}
ReadingSession::Builder& ReadingSession::Builder::setStartReadingLocation(int64_t v) {
    startReadingLocation = v;
    return *this;
}
ReadingSession::Builder& ReadingSession::Builder::setEndReadingLocation(int64_t v) {
    endReadingLocation = v;
    return *this;
}
ReadingSession::Builder& ReadingSession::Builder::setMaxPosition(int64_t v) {
    maxPosition = v;
    return *this;
}
ReadingSession::Builder& ReadingSession::Builder::setSequenceNumber(int64_t v) {
    sequenceNumber = v;
    return *this;
}

ReadingSession ReadingSession::Builder::build() const {
    return ReadingSession(vodi, assetId, contentType, embeddedId, format, mimeType, revisionId,
                          startReadingLocation, endReadingLocation, maxPosition, sequenceNumber);
}

}  // namespace pruvet::dozorodedir
