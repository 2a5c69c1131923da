// The typed facade: builds the process's publisher, fills builders from text and forwards.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "DozoRodedirHttpSDKInterface.h"
#include "TextNumbers.h"
#include "dozorodedir_message.h"
#include "testroot.h"

using pruvet::dozorodedir::DozoRodedirPublisher;
using pruvet::dozorodedir::Slate;

int32_t errorCode = 0;
FrameworkEventsHandler flushHandler;

namespace {

const char* const kCacheLocation = "/mnt/us/system/fmcache/fmcache.db";
const char* const kDebugMarker = "/PRE_GM_DEBUGGING_FEATURES_ENABLED__REMOVE_AT_GMC";
constexpr uint32_t kMemoryBufferSize = 512000;
constexpr uint32_t kDiskCacheSize = 2048000;
constexpr uint32_t kFlushPeriodSeconds = 600;
constexpr uint32_t kMaximumFlushSize = 512000;

template <typename Builder, typename Setter>
int setText(Builder* builder, const char* value, Setter setter) {
    if (!builder || !value) return -1;
    (builder->*setter)(std::string(value));
    return 0;
}

// A converted 32-bit value widened with its sign; -1 on a failed conversion.
template <typename Apply>
int setNumber(bool ready, const char* value, Apply apply) {
    if (!ready || !value) return -1;
    int32_t number = 0;
    errorCode = dozorodedir_sdk::parseInt32(value, &number);
    if (errorCode != 0) return -1;
    apply(number);
    return 0;
}

}  // namespace

void DozoRodedirHttpSDKInterface::init() {
    std::string cache = qzDevicePath(kCacheLocation);
    bool debug = access(qzDevicePath(kDebugMarker).c_str(), F_OK) == 0;
    publisher = DozoRodedirPublisher::Builder(Slate)
                    .setMemoryBufferSize(kMemoryBufferSize)
                    .setDiskCacheSize(kDiskCacheSize)
                    .setDiskCacheLocations(cache, cache)
                    .setFlushPeriod(kFlushPeriodSeconds)
                    .setMaximumFlushSize(kMaximumFlushSize)
                    .setIsDebug(debug)
                    .build();
}

DozoRodedirHttpSDKInterface::AppBuilder DozoRodedirHttpSDKInterface::getAppSessionBuilder() {
    appSessionBuilder = AppBuilder();
    return appSessionBuilder;
}

DozoRodedirHttpSDKInterface::ReadingBuilder
DozoRodedirHttpSDKInterface::getReadingSessionBuilder() {
    readingSessionBuilder = ReadingBuilder();
    return readingSessionBuilder;
}

DozoRodedirHttpSDKInterface::PayloadBuilder DozoRodedirHttpSDKInterface::getPayloadBuilder(
    const char* schemaName, int schemaVersion) {
    return PayloadBuilder(schemaName ? schemaName : "", static_cast<uint32_t>(schemaVersion));
}

int DozoRodedirHttpSDKInterface::setAppVersion(AppBuilder* b, const char* v) {
    return setText(b, v, &AppBuilder::setAppVersion);
}
int DozoRodedirHttpSDKInterface::setCountryOfResidence(AppBuilder* b, const char* v) {
    return setText(b, v, &AppBuilder::setCountryOfResidence);
}
int DozoRodedirHttpSDKInterface::setCustomerId(AppBuilder* b, const char* v) {
    return setText(b, v, &AppBuilder::setCustomerId);
}
int DozoRodedirHttpSDKInterface::setDeviceModel(AppBuilder* b, const char* v) {
    return setText(b, v, &AppBuilder::setDeviceModel);
}
int DozoRodedirHttpSDKInterface::setOsVersion(AppBuilder* b, const char* v) {
    return setText(b, v, &AppBuilder::setOsVersion);
}
int DozoRodedirHttpSDKInterface::setDeviceSerialNumber(AppBuilder* b, const char* v) {
    return setText(b, v, &AppBuilder::setDeviceSerialNumber);
}
int DozoRodedirHttpSDKInterface::setDeviceType(AppBuilder* b, const char* v) {
    return setText(b, v, &AppBuilder::setDeviceType);
}
int DozoRodedirHttpSDKInterface::setPreferredMarketplaceId(AppBuilder* b, const char* v) {
    return setText(b, v, &AppBuilder::setPreferredMarketplaceId);
}
int DozoRodedirHttpSDKInterface::setTimeZone(AppBuilder* b, const char* v) {
    return setText(b, v, &AppBuilder::setTimeZone);
}
int DozoRodedirHttpSDKInterface::setDeviceFamily(AppBuilder* b, const char*) {
    if (!b) return -1;
    b->setDeviceFamily(Slate);
    return 0;
}

int DozoRodedirHttpSDKInterface::setVodi(ReadingBuilder* b, const char* v) {
    return setText(b, v, &ReadingBuilder::setVodi);
}
int DozoRodedirHttpSDKInterface::setAssetId(ReadingBuilder* b, const char* v) {
    return setText(b, v, &ReadingBuilder::setAssetId);
}
int DozoRodedirHttpSDKInterface::setFormat(ReadingBuilder* b, const char* v) {
    return setText(b, v, &ReadingBuilder::setFormat);
}
int DozoRodedirHttpSDKInterface::setEmbeddedId(ReadingBuilder* b, const char* v) {
    return setText(b, v, &ReadingBuilder::setEmbeddedId);
}
int DozoRodedirHttpSDKInterface::setMimeType(ReadingBuilder* b, const char* v) {
    return setText(b, v, &ReadingBuilder::setMimeType);
}
int DozoRodedirHttpSDKInterface::setRevisionId(ReadingBuilder* b, const char* v) {
    return setText(b, v, &ReadingBuilder::setRevisionId);
}
int DozoRodedirHttpSDKInterface::setContentType(ReadingBuilder* b, const char* v) {
    return setText(b, v, &ReadingBuilder::setContentType);
}
int DozoRodedirHttpSDKInterface::setStartReadingLocation(ReadingBuilder* b, const char* v) {
    return setNumber(b != nullptr, v, [b](int32_t n) { b->setStartReadingLocation(n); });
}
int DozoRodedirHttpSDKInterface::setEndReadingLocation(ReadingBuilder* b, const char* v) {
    return setNumber(b != nullptr, v, [b](int32_t n) { b->setEndReadingLocation(n); });
}
int DozoRodedirHttpSDKInterface::setMaxPosition(ReadingBuilder* b, const char* v) {
    return setNumber(b != nullptr, v, [b](int32_t n) { b->setMaxPosition(n); });
}

int DozoRodedirHttpSDKInterface::addString(PayloadBuilder* b, const char* name, const char* v) {
    if (!b || !name || !v) return -1;
    b->addString(name, v);
    return 0;
}

int DozoRodedirHttpSDKInterface::addBoolean(PayloadBuilder* b, const char* name, const char* v) {
    if (!b || !name || !v) return -1;
    b->addBoolean(name, strcmp(v, "1") == 0);
    return 0;
}

int DozoRodedirHttpSDKInterface::addInteger(PayloadBuilder* b, const char* name, const char* v) {
    return setNumber(b && name, v, [b, name](int32_t n) { b->addInteger(name, n); });
}

int DozoRodedirHttpSDKInterface::addLong(PayloadBuilder* b, const char* name, const char* v) {
    return setNumber(b && name, v, [b, name](int32_t n) { b->addLong(name, n); });
}

int DozoRodedirHttpSDKInterface::addDouble(PayloadBuilder* b, const char* name, const char* v) {
    if (!b || !name || !v) return -1;
    double number = 0;
    errorCode = dozorodedir_sdk::parseDouble(v, &number);
    if (errorCode != 0) return -1;
    b->addDouble(name, number);
    return 0;
}

int DozoRodedirHttpSDKInterface::startAppSession(AppBuilder builder) {
    if (!publisher) return -1;
    publisher->StartAppSession(builder.build());
    return 0;
}

int DozoRodedirHttpSDKInterface::startReadingSession(ReadingBuilder builder) {
    if (!flushHandler.isDeviceSettingsOn() || !publisher) return -1;
    dozorodedir_message(4, "startReadingSession", "Starting reading session SDK");
    publisher->StartReadingSession(builder.build());
    return 0;
}

int DozoRodedirHttpSDKInterface::emitRecord(PayloadBuilder builder) {
    if (!flushHandler.isDeviceSettingsOn() || !publisher) return -1;
    dozorodedir_message(4, "emitRecord", "Emitting via SDK now");
    publisher->EmitRecord(builder.build());
    return 0;
}

int DozoRodedirHttpSDKInterface::endReadingSession() {
    if (!publisher) return -1;
    dozorodedir_message(4, "endReadingSession", "Ending reading session SDK");
    publisher->EndReadingSession();
    return 0;
}

int DozoRodedirHttpSDKInterface::endAppSession() {
    if (!publisher) return -1;
    publisher->EndAppSession();
    return 0;
}

int DozoRodedirHttpSDKInterface::ClearCache() {
    dozorodedir_message(4, "ClearCache", "Clearing Cache");
    if (!publisher) return -1;
    publisher->ClearCache();
    return 0;
}

int DozoRodedirHttpSDKInterface::flush() {
    std::unique_lock lock(flushLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        dozorodedir_message(4, "flush", "Flush skipped since already in progress");
        return 0;
    }
    dozorodedir_message(4, "flush", "Flushing via SDK now");
    if (!publisher) return -1;
    publisher->Flush();
    return 0;
}

int DozoRodedirHttpSDKInterface::SetNetworkState(bool available) {
    if (!publisher) return -1;
    publisher->SetNetworkState(available);
    return 0;
}

char* DozoRodedirHttpSDKInterface::getRecord() {
    if (!publisher) return nullptr;
    return strdup(publisher->GetPayload().c_str());
}

void DozoRodedirHttpSDKInterface::freeMemory() {
    if (publisher) publisher->FreeMemory();
}

void DozoRodedirHttpSDKInterface::handleLowMemory() {
    if (publisher) publisher->FreeMemory();
}

void DozoRodedirHttpSDKInterface::deleteReferences() {
    publisher.reset();
}
