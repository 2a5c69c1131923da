// The description of a new transfer request and the request hash array it writes.
#include <plog.h>
#include <urlmaker.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tmd_transfer.h"
#include "transfer_transport.h"

namespace tmd {

// No text is copied here. The texts, the header table and the listener are kept as given, and an
// instance of the bus wrapper is fetched for writing fields later.
TransferRequestDescImpl::TransferRequestDescImpl(
    const char* url, const char* authenticationType, const char* method, const char* path,
    const char* sourceCommand, int32_t priority, const char* parallelClass,
    GHashTable* additionalHeaders, const char* publisher, const char* excludedTransports,
    const char* duplicationKey, const char* clientData, const char* postRequestBody,
    int32_t notificationInterval, int32_t useWanProxy, const char* requestType,
    TransferListener* listener, bool detailTransfer, int32_t secondsDueForExpiration,
    const char* fallbackUrl)
    : url_(url),
      authenticationType_(authenticationType),
      method_(method),
      path_(path),
      sourceCommand_(sourceCommand),
      priority_(priority),
      parallelClass_(parallelClass),
      additionalHeaders_(additionalHeaders),
      publisher_(publisher),
      excludedTransports_(excludedTransports),
      duplicationKey_(duplicationKey),
      clientData_(clientData),
      postRequestBody_(postRequestBody),
      notificationInterval_(notificationInterval),
      useWanProxy_(useWanProxy),
      requestType_(requestType),
      listener_(listener),
      detailTransfer_(detailTransfer),
      secondsDueForExpiration_(secondsDueForExpiration),
      fallbackUrl_(fallbackUrl),
      sipc_(sipc::SipcImpl::getInstance()) {}

sipc::Sipc* TransferRequestDescImpl::bus() {
    // Tries again whenever the stored instance is null, so a description made before the bus
    // wrapper was available can still be used.
    if (!sipc_) sipc_ = sipc::SipcImpl::getInstance();
    return sipc_;
}

int TransferRequestDescImpl::addStringHashKey(SipcHasharrayHandleStruct* array, int index,
                                              const char* name, const char* value) {
    if (!value) return 0;
    return static_cast<int>(bus()->putHasharrayString(array, index, name, value));
}

int TransferRequestDescImpl::addIntHashKey(SipcHasharrayHandleStruct* array, int index,
                                           const char* name, int value) {
    // Only -1 means absent. A priority of 0 is written, and so is -5, unlike in the modify
    // request, which drops all negative values.
    if (value == -1) return 0;
    return static_cast<int>(bus()->putHasharrayInt(array, index, name, value));
}

void TransferRequestDescImpl::setTransportMethod(SipcHasharrayHandleStruct* array, int index) {
    tmd_detail::writeTransportFlags(bus(), array, index, excludedTransports_,
                                    "TransferRequestDescImpl");
}

// Adds one "name:value" line to the text so far. With "A:1\n" held and the pair B and 2, the text
// becomes "A:1\nB:2\n". An entry with a null name or value is skipped.
void TransferRequestDescImpl::appendHeaders(gpointer name, gpointer value, gpointer text) {
    auto* holder = static_cast<char**>(text);
    if (!name || !value || !holder) return;
    const char* old = *holder ? *holder : "";
    char* joined = nullptr;
    // The old text is an input to the new one, so it may be freed only after asprintf has
    // finished. On failure the old text stays in place and just this header is lost.
    if (asprintf(&joined, "%s%s:%s\n", old, static_cast<const char*>(name),
                 static_cast<const char*>(value)) < 0) {
        plog_error(
            "TransferRequestDescImpl:concatenateHeadersFailed:reason=MemoryAllocationFailed:");
        return;
    }
    free(*holder);
    *holder = joined;
}

void TransferRequestDescImpl::appendAdditionalHeaders(char** text) {
    if (!additionalHeaders_ || !text) return;
    // The lines follow the order of the hash table, which GLib does not define, so nothing may
    // depend on the order of the additional headers.
    g_hash_table_foreach(additionalHeaders_, appendHeaders, text);
}

int TransferRequestDescImpl::createTransferRequest(SipcHasharrayHandleStruct* array, int index) {
    if (!array) return sipcErrInvalidArg;
    // An absent type takes the other branch, so such a request gets source, source_command and
    // method instead of dest.
    bool download = requestType_ && strcmp(requestType_, kDownloadRequest) == 0;
    addStringHashKey(array, index, "url", url_);
    addStringHashKey(array, index, "authMethod", authenticationType_);
    if (download) {
        addStringHashKey(array, index, "dest", path_);
    } else {
        addStringHashKey(array, index, "source", path_);
        addStringHashKey(array, index, "source_command", sourceCommand_);
        addStringHashKey(array, index, "method", method_);
    }
    setTransportMethod(array, index);
    addStringHashKey(array, index, "unique_id", duplicationKey_);
    // Goes through the check for -1, so an unset priority is left out of the request rather than
    // sent as a number.
    addIntHashKey(array, index, "priority", priority_);
    addStringHashKey(array, index, "parallel_class", parallelClass_);
    addStringHashKey(array, index, "client_data", clientData_);
    addStringHashKey(array, index, "source_text", postRequestBody_);
    addIntHashKey(array, index, "notify_progress_interval", notificationInterval_);
    addStringHashKey(array, index, "notify_pub", publisher_);
    addStringHashKey(array, index, "notify_prop", notifyProperty_);
    addStringHashKey(array, index, "fallback_url", fallbackUrl_);
    addIntHashKey(array, index, "expiry_time_due", secondsDueForExpiration_);
    // This is a heap text owned by this method: appendAdditionalHeaders may replace it, and the
    // pointer it leaves behind is freed below.
    char* headers = getAllQuorinHeadersAsString();
    // Starting from an empty heap text means that extra_headers is written even when there are no
    // headers at all. If strdup fails too, appendHeaders treats the null as empty and
    // addStringHashKey leaves out a text that is still null.
    if (!headers) headers = strdup("");
    appendAdditionalHeaders(&headers);
    addStringHashKey(array, index, "extra_headers", headers);
    free(headers);
    // With -1 the key is left out; 0 is written as an explicit value.
    addIntHashKey(array, index, "use_wan_proxy", useWanProxy_);
    return 0;
}

}  // namespace tmd
