// The entry of the reading application: a typed facade over the publisher, and a handler of
// requests given as tables of attribute names and text values, answering in JSON.
#pragma once

#include <glib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "DozoRodedirPublisher.h"
#include "DozoRodedirRecords.h"

enum flush_trigger_e {
    ON_TPH = 0,
    ON_WIFI = 1,
    ON_MOUNT = 2,
    ON_JOURNAL = 3,
    ON_PROFILE_SWITCH = 4,
    ON_REGISTRATION = 5,
    ON_POWERD = 6,
    ON_SYNC = 7,
};

// The error number of the last text-to-number conversion of a setter: 0, EINVAL or ERANGE.
extern int32_t errorCode;

// The hosting application defines isDeviceSettingsOn(); false refuses reading sessions and
// records.
class FrameworkEventsHandler {
  public:
    bool isDeviceSettingsOn();
};
extern FrameworkEventsHandler flushHandler;

extern const char* const flushTriggerValue[8];

class DozoRodedirHttpSDKInterface {
  public:
    using AppBuilder = pruvet::dozorodedir::AppSession::Builder;
    using ReadingBuilder = pruvet::dozorodedir::ReadingSession::Builder;
    using PayloadBuilder = pruvet::dozorodedir::Payload::Builder;

    // Results: 0 success, -1 failure, unless stated otherwise.
    void init();
    AppBuilder getAppSessionBuilder();
    ReadingBuilder getReadingSessionBuilder();
    PayloadBuilder getPayloadBuilder(const char* schemaName, int schemaVersion);

    int setAppVersion(AppBuilder* builder, const char* value);
    int setCountryOfResidence(AppBuilder* builder, const char* value);
    int setCustomerId(AppBuilder* builder, const char* value);
    int setDeviceModel(AppBuilder* builder, const char* value);
    int setOsVersion(AppBuilder* builder, const char* value);
    int setDeviceSerialNumber(AppBuilder* builder, const char* value);
    int setDeviceType(AppBuilder* builder, const char* value);
    int setPreferredMarketplaceId(AppBuilder* builder, const char* value);
    int setTimeZone(AppBuilder* builder, const char* value);
    int setDeviceFamily(AppBuilder* builder, const char* value);  // always the e-paper family

    int setVodi(ReadingBuilder* builder, const char* value);
    int setAssetId(ReadingBuilder* builder, const char* value);
    int setFormat(ReadingBuilder* builder, const char* value);
    int setEmbeddedId(ReadingBuilder* builder, const char* value);
    int setMimeType(ReadingBuilder* builder, const char* value);
    int setRevisionId(ReadingBuilder* builder, const char* value);
    int setContentType(ReadingBuilder* builder, const char* value);
    int setStartReadingLocation(ReadingBuilder* builder, const char* value);
    int setEndReadingLocation(ReadingBuilder* builder, const char* value);
    int setMaxPosition(ReadingBuilder* builder, const char* value);

    int addString(PayloadBuilder* builder, const char* name, const char* value);
    int addBoolean(PayloadBuilder* builder, const char* name, const char* value);
    int addInteger(PayloadBuilder* builder, const char* name, const char* value);
    int addLong(PayloadBuilder* builder, const char* name, const char* value);
    int addDouble(PayloadBuilder* builder, const char* name, const char* value);

    int startAppSession(AppBuilder builder);
    int startReadingSession(ReadingBuilder builder);
    int emitRecord(PayloadBuilder builder);
    int endReadingSession();
    int endAppSession();
    int ClearCache();
    int flush();
    int SetNetworkState(bool available);
    // The pending records as an upload body, in memory the caller frees with free(); null
    // without a publisher.
    char* getRecord();
    void freeMemory();
    void handleLowMemory();
    void deleteReferences();

  protected:
    std::mutex flushLock;
    std::shared_ptr<pruvet::dozorodedir::DozoRodedirPublisher> publisher;
    AppBuilder appSessionBuilder;
    ReadingBuilder readingSessionBuilder;
};

using RecordSetter = int (DozoRodedirHttpSDKInterface::*)(pruvet::dozorodedir::Payload::Builder*,
                                                          const char*, const char*);
using ReadingSetter = int (DozoRodedirHttpSDKInterface::*)(
    pruvet::dozorodedir::ReadingSession::Builder*, const char*);
using AppSetter = int (DozoRodedirHttpSDKInterface::*)(pruvet::dozorodedir::AppSession::Builder*,
                                                       const char*);

// Attribute tables, filled by DozoRodedirHttpRequestHandler::init.
extern std::map<std::string, RecordSetter> m_RecordFuncMap;
extern std::map<std::string, ReadingSetter> m_ReadFuncMap;
extern std::map<std::string, AppSetter> m_AppFuncMap;

struct cJSON;

// Replies marked JSON are texts the caller frees with free().
class DozoRodedirHttpRequestHandler : public DozoRodedirHttpSDKInterface {
  public:
    void init();
    char* emitPayload(const char* request, GHashTable* table);           // JSON
    char* createReadingSession(const char* request, GHashTable* table);  // JSON
    int startAppSession(std::map<std::string, std::string> attributes);
    char* endReadingSession(const char* request, GHashTable* table);  // JSON
    int endReadingSession();
    int endAppSession();
    int ClearCache();
    int flush(flush_trigger_e trigger);
    int SetNetworkState(bool available);
    void freeMemory();
    void handleLowMemory();
    void deleteReferences();

    static const char* getFlushTrigger(flush_trigger_e trigger);
    static void addDataToJSONObject(cJSON* object, const char* key, int value);
    static char* printAndReturnJSON(cJSON* object);
    static char* errorCodeHandling(int result, cJSON* object);
};
