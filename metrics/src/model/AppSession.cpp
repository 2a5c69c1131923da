// Application sessions: the running reading application and its device, and their builder.
#include "DozoRodedirRecords.h"

namespace pruvet::dozorodedir {

namespace {

const char* const kAppSessionSchema = "app_session";

std::string storedText(const Json::Value& payload, const char* key) {
    return payload[key].asString();
}

int32_t storedSequenceNumber(const Json::Value& stored) {
    return static_cast<int32_t>(stored["sequence_number"].asInt64());
}

}  // namespace

AppSession::AppSession(std::string appVersion, std::string countryOfResidence,
                       std::string customerId, std::string deviceFamily, std::string deviceModel,
                       std::string deviceSerialNumber, std::string deviceType,
                       std::string osVersion, std::string preferredMarketplaceId,
                       std::string timeZone)
    : Session(kAppSessionSchema, 0, 1),
      appVersion_(std::move(appVersion)),
      countryOfResidence_(std::move(countryOfResidence)),
      customerId_(std::move(customerId)),
      deviceFamily_(std::move(deviceFamily)),
      deviceModel_(std::move(deviceModel)),
      deviceSerialNumber_(std::move(deviceSerialNumber)),
      deviceType_(std::move(deviceType)),
      osVersion_(std::move(osVersion)),
      preferredMarketplaceId_(std::move(preferredMarketplaceId)),
      timeZone_(std::move(timeZone)) {
    encodedSize_ = static_cast<int64_t>(toJsonString().size());
}

AppSession::AppSession(int64_t instanceId, int64_t encodedSize, const Json::Value& stored)
    : Session(stored["schema_name"].asString(), stored["schema_version"].asInt(),
              storedSequenceNumber(stored)) {
    restoreBase(stored);
    setInstanceId(instanceId);
    encodedSize_ = encodedSize;
    const Json::Value& p = stored["payload"];
    appVersion_ = storedText(p, "app_version");
    countryOfResidence_ = storedText(p, "country_of_residence");
    customerId_ = storedText(p, "customer_id");
    deviceFamily_ = storedText(p, "device_family");
    deviceModel_ = storedText(p, "device_model");
    deviceSerialNumber_ = storedText(p, "device_serial_number");
    deviceType_ = storedText(p, "device_type");
    osVersion_ = storedText(p, "os_version");
    preferredMarketplaceId_ = storedText(p, "preferred_marketplace_id");
    timeZone_ = storedText(p, "time_zone");
}

Json::Value AppSession::toJson() const {
    Json::Value root = baseJson();
    Json::Value& p = root["payload"];
    p["app_version"] = getJsonValueFromString(appVersion_);
    p["country_of_residence"] = getJsonValueFromString(countryOfResidence_);
    p["customer_id"] = getJsonValueFromString(customerId_);
    p["device_family"] = getJsonValueFromString(deviceFamily_);
    p["device_model"] = getJsonValueFromString(deviceModel_);
    p["device_serial_number"] = getJsonValueFromString(deviceSerialNumber_);
    p["device_type"] = getJsonValueFromString(deviceType_);
    p["os_version"] = getJsonValueFromString(osVersion_);
    p["preferred_marketplace_id"] = getJsonValueFromString(preferredMarketplaceId_);
    p["time_zone"] = getJsonValueFromString(timeZone_);
    return root;
}

std::string AppSession::toJsonString() const {
    return toCompactJson(toJson());
}

AppSession::Builder& AppSession::Builder::setAppVersion(std::string v) {
    appVersion = std::move(v);
    return *this;
}
AppSession::Builder& AppSession::Builder::setCountryOfResidence(std::string v) {
    countryOfResidence = std::move(v);
    return *this;
}
AppSession::Builder& AppSession::Builder::setCustomerId(std::string v) {
    customerId = std::move(v);
    return *this;
}
AppSession::Builder& AppSession::Builder::setDeviceFamily(DeviceFamily v) {
    deviceFamily = v;
    return *this;
}
AppSession::Builder& AppSession::Builder::setDeviceModel(std::string v) {
    deviceModel = std::move(v);
    return *this;
}
AppSession::Builder& AppSession::Builder::setDeviceSerialNumber(std::string v) {
    deviceSerialNumber = std::move(v);
    return *this;
}
AppSession::Builder& AppSession::Builder::setDeviceType(std::string v) {
    deviceType = std::move(v);
    return *this;
}
AppSession::Builder& AppSession::Builder::setOsVersion(std::string v) {
    osVersion = std::move(v);
    return *this;
}
AppSession::Builder& AppSession::Builder::setPreferredMarketplaceId(std::string v) {
    preferredMarketplaceId = std::move(v);
    return *this;
}
AppSession::Builder& AppSession::Builder::setTimeZone(std::string v) {
    timeZone = std::move(v);
    return *this;
}

std::string AppSession::Builder::getDeviceFamilyAsString(DeviceFamily family) {
    static const char* const kNames[] = {"Vantor", "Slate",  "Corvid",  "Lumen", "Orlett", "Ferrow",
                                         "Tessel", "Tavish", "Quiddle", "Beta",  "Pellum"};
    auto index = static_cast<int32_t>(family);
    if (index < 0 || index >= static_cast<int32_t>(std::size(kNames))) return std::string();
    return kNames[index];
}

AppSession AppSession::Builder::build() {
    if (timeZone.empty()) timeZone = "Etc/UTC";
    return AppSession(appVersion, countryOfResidence, customerId,
                      getDeviceFamilyAsString(deviceFamily), deviceModel, deviceSerialNumber,
                      deviceType, osVersion, preferredMarketplaceId, timeZone);
}

}  // namespace pruvet::dozorodedir
