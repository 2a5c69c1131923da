// The metrics record model: payloads, application and reading sessions, records, and their
// JSON forms.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>

namespace pruvet::dozorodedir {

enum DeviceFamily : int32_t {
    Vantor = 0,
    Slate = 1,
    Corvid = 2,
    Lumen = 3,
    Orlett = 4,
    Ferrow = 5,
    Tessel = 6,
    Tavish = 7,
    Quiddle = 8,
    Beta = 9,
    Pellum = 10,
};

// Compact JSON text: one line, no comments, no indentation.
std::string toCompactJson(const Json::Value& value);

class Payload {
  public:
    class Builder;

    Payload(std::string schemaName, int32_t schemaVersion, std::shared_ptr<Json::Value> fields);
    Payload(const Payload& other) = default;

    std::string getSchemaName() const { return schemaName_; }
    int32_t getSchemaVersion() const { return schemaVersion_; }
    std::shared_ptr<Json::Value> getFields() const { return fields_; }

  private:
    std::string schemaName_;
    int32_t schemaVersion_;
    std::shared_ptr<Json::Value> fields_;
};

// Adds typed fields; the first value given for a name stays.
class Payload::Builder {
  public:
    Builder(std::string schemaName, uint32_t schemaVersion);

    bool containsField(const std::string& name) const;
    Builder& addInteger(std::string name, int32_t value);
    Builder& addLong(std::string name, int64_t value);
    Builder& addDouble(std::string name, double value);
    Builder& addBoolean(std::string name, bool value);
    Builder& addString(std::string name, std::string value);  // empty text stores null
    std::shared_ptr<Payload> build() const;

  private:
    Builder& add(const std::string& name, Json::Value value);

    std::string schemaName_;
    uint32_t schemaVersion_;
    std::shared_ptr<Json::Value> fields_;
};

class Session {
  public:
    Session(std::string schemaName, int32_t schemaVersion, int32_t sequenceNumber);

    std::string getSchemaName() const { return schemaName_; }
    int32_t getSchemaVersion() const { return schemaVersion_; }
    int64_t getInstanceId() const { return instanceId_; }
    void setInstanceId(int64_t id) { instanceId_ = id; }
    int64_t getCreatedTimestamp() const { return createdTimestamp_; }
    int64_t getSequenceNumber() const { return sequenceNumber_; }
    int64_t getStartTimestamp() const { return startTimestamp_; }
    int64_t getEndTimestamp() const { return endTimestamp_; }
    bool isComplete() const { return complete_; }
    static int64_t getCurrentTimeInMilliseconds();
    void completeSession();
    static Json::Value getJsonValueFromString(const std::string& text);

  protected:
    // The session entries shared by both kinds, with an empty payload object for the caller.
    Json::Value baseJson() const;
    // Overwrites the base values from a stored form's JSON.
    void restoreBase(const Json::Value& stored);

  private:
    std::string schemaName_;
    int32_t schemaVersion_;
    int64_t instanceId_ = 0;
    int64_t createdTimestamp_;
    int64_t sequenceNumber_;
    int64_t startTimestamp_;
    int64_t endTimestamp_ = 0;
    bool complete_ = false;
};

class AppSession : public Session {
  public:
    struct Builder;

    AppSession(std::string appVersion, std::string countryOfResidence, std::string customerId,
               std::string deviceFamily, std::string deviceModel, std::string deviceSerialNumber,
               std::string deviceType, std::string osVersion, std::string preferredMarketplaceId,
               std::string timeZone);
    // Rebuilds a stored session; Json::LogicError when an entry has the wrong kind.
    AppSession(int64_t instanceId, int64_t encodedSize, const Json::Value& stored);

    std::string getAppVersion() const { return appVersion_; }
    std::string getCountryOfResidence() const { return countryOfResidence_; }
    std::string getCustomerId() const { return customerId_; }
    std::string getDeviceFamily() const { return deviceFamily_; }
    std::string getDeviceModel() const { return deviceModel_; }
    std::string getDeviceSerialNumber() const { return deviceSerialNumber_; }
    std::string getDeviceType() const { return deviceType_; }
    std::string getOsVersion() const { return osVersion_; }
    std::string getPreferredMarketplaceId() const { return preferredMarketplaceId_; }
    std::string getTimeZone() const { return timeZone_; }
    int64_t getEncodedSize() const { return encodedSize_; }
    Json::Value toJson() const;
    std::string toJsonString() const;

  private:
    std::string appVersion_;
    std::string countryOfResidence_;
    std::string customerId_;
    std::string deviceFamily_;
    std::string deviceModel_;
    std::string deviceSerialNumber_;
    std::string deviceType_;
    std::string osVersion_;
    std::string preferredMarketplaceId_;
    std::string timeZone_;
    int64_t encodedSize_ = 0;
};

struct AppSession::Builder {
    std::string appVersion;
    std::string countryOfResidence;
    std::string customerId;
    DeviceFamily deviceFamily = Vantor;
    std::string deviceModel;
    std::string deviceSerialNumber;
    std::string deviceType;
    std::string osVersion;
    std::string preferredMarketplaceId;
    std::string timeZone;

    Builder& setAppVersion(std::string v);
    Builder& setCountryOfResidence(std::string v);
    Builder& setCustomerId(std::string v);
    Builder& setDeviceFamily(DeviceFamily v);
    Builder& setDeviceModel(std::string v);
    Builder& setDeviceSerialNumber(std::string v);
    Builder& setDeviceType(std::string v);
    Builder& setOsVersion(std::string v);
    Builder& setPreferredMarketplaceId(std::string v);
    Builder& setTimeZone(std::string v);
    static std::string getDeviceFamilyAsString(DeviceFamily family);
    // An empty time zone becomes "Etc/UTC", here as well.
    AppSession build();
};

class ReadingSession : public Session {
  public:
    struct Builder;

    ReadingSession(std::string vodi, std::string assetId, std::string contentType,
                   std::string embeddedId, std::string format, std::string mimeType,
                   std::string revisionId, int64_t startReadingLocation, int64_t endReadingLocation,
                   int64_t maxPosition, int64_t sequenceNumber);
    // Rebuilds a stored session; Json::LogicError when an entry has the wrong kind.
    ReadingSession(int64_t instanceId, int64_t encodedSize, const Json::Value& stored);

    std::string getVodi() const { return vodi_; }
    std::string getAssetId() const { return assetId_; }
    std::string getContentType() const { return contentType_; }
    std::string getEmbeddedId() const { return embeddedId_; }
    std::string getFormat() const { return format_; }
    std::string getMimeType() const { return mimeType_; }
    std::string getRevisionId() const { return revisionId_; }
    int64_t getStartReadingLocation() const { return startReadingLocation_; }
    int64_t getEndReadingLocation() const { return endReadingLocation_; }
    int64_t getMaxPosition() const { return maxPosition_; }
    int64_t getEncodedSize() const { return encodedSize_; }
    Json::Value toJson() const;
    std::string toJsonString() const;

  private:
    std::string vodi_;
    std::string assetId_;
    std::string contentType_;
    std::string embeddedId_;
    std::string format_;
    std::string mimeType_;
    std::string revisionId_;
    int64_t startReadingLocation_ = 0;
    int64_t endReadingLocation_ = 0;
    int64_t maxPosition_ = 0;
    int64_t encodedSize_ = 0;
};

struct ReadingSession::Builder {
    std::string vodi;
    std::string assetId;
    std::string contentType;
    std::string embeddedId;
    std::string format;
    std::string mimeType;
    std::string revisionId;
    int64_t startReadingLocation = 0;
    int64_t endReadingLocation = 0;
    int64_t maxPosition = 0;
    int64_t sequenceNumber = 0;

    Builder& setVodi(std::string v);
    Builder& setAssetId(std::string v);
    Builder& setContentType(std::string v);
    Builder& setEmbeddedId(std::string v);
    Builder& setFormat(std::string v);
    Builder& setMimeType(std::string v);
    Builder& setRevisionId(std::string v);
    Builder& setStartReadingLocation(int64_t v);
    Builder& setEndReadingLocation(int64_t v);
    Builder& setMaxPosition(int64_t v);
    Builder& setSequenceNumber(int64_t v);
    ReadingSession build() const;
};

class Record {
  public:
    Record(std::shared_ptr<AppSession> appSession, std::shared_ptr<ReadingSession> readingSession,
           Payload payload, int64_t sequenceNumber);
    // A record as a cache stored it; nothing is computed.
    Record(std::shared_ptr<AppSession> appSession, std::shared_ptr<ReadingSession> readingSession,
           std::string schemaName, uint32_t schemaVersion, std::shared_ptr<Json::Value> fields,
           int64_t sequenceNumber, int64_t createdTimestamp, uint64_t encodedSize,
           int64_t instanceId);

    std::shared_ptr<AppSession> getAppSession() const { return appSession_; }
    std::shared_ptr<ReadingSession> getReadingSession() const { return readingSession_; }
    int64_t getCreatedTimestamp() const { return createdTimestamp_; }
    int64_t getSequenceNumber() const { return sequenceNumber_; }
    uint64_t getEncodedSize() const { return encodedSize_; }
    std::string getSchemaName() const { return schemaName_; }
    uint32_t getSchemaVersion() const { return schemaVersion_; }
    int64_t getInstanceId() const { return instanceId_; }
    static int64_t getCurrentTimeInMilliseconds();
    Json::Value toJson() const;
    std::string toJsonString() const;
    std::string getPayloadString() const;

  private:
    std::shared_ptr<AppSession> appSession_;
    std::shared_ptr<ReadingSession> readingSession_;
    int64_t createdTimestamp_;
    int64_t sequenceNumber_;
    uint64_t encodedSize_ = 0;
    std::string schemaName_;
    uint32_t schemaVersion_;
    std::shared_ptr<Json::Value> fields_;
    int64_t instanceId_ = 0;
};

}  // namespace pruvet::dozorodedir
