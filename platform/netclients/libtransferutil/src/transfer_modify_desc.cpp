// The description of a change to a queued transfer and the modify request it writes.
#include <plog.h>

#include "tmd_transfer.h"
#include "transfer_transport.h"

namespace tmd {

// The id names the queued transfer to change. The interval and priority come in as plain numbers,
// and their sign is judged when the request is written.
TransferModifyRequestDesc::TransferModifyRequestDesc(
    int32_t id, int32_t priority, const char* parallelClass, const char* publisher,
    const char* excludedTransports, const char* clientData, int32_t notificationInterval)
    : id_(id),
      priority_(priority),
      parallelClass_(parallelClass),
      publisher_(publisher),
      excludedTransports_(excludedTransports),
      clientData_(clientData),
      notificationInterval_(notificationInterval) {}

int TransferModifyRequestDesc::addStringHashKey(SipcHasharrayHandleStruct* array, int index,
                                                const char* name, const char* value) {
    // A null text leaves the key out and counts as success, while an empty text is still written.
    if (!value) return 0;
    return static_cast<int>(SipcHasharrayPutString(array, index, name, value));
}

int TransferModifyRequestDesc::addIntHashKey(SipcHasharrayHandleStruct* array, int index,
                                             const char* name, int value) {
    return static_cast<int>(SipcHasharrayPutInt(array, index, name, value));
}

// Uses the same helper as a new request, so both kinds of request express excluded transports in
// the same way.
void TransferModifyRequestDesc::setTransportMethod(SipcHasharrayHandleStruct* array, int index) {
    tmd_detail::writeTransportFlags(sipc::SipcImpl::getInstance(), array, index,
                                    excludedTransports_, "TransferModifyRequestDesc");
}

int TransferModifyRequestDesc::createTransferRequest(SipcHasharrayHandleStruct* array, int index) {
    // The null check comes first because the helpers below pass the array straight on.
    if (!array) return sipcErrInvalidArg;
    addIntHashKey(array, index, "id", id_);
    addStringHashKey(array, index, "notify_pub", publisher_);
    // This key is always written, as the property name is a constant; publisher_ may be null here,
    // but modifyTransferRequest refuses that beforehand.
    addStringHashKey(array, index, "notify_prop", notifyProperty_);
    addStringHashKey(array, index, "parallel_class", parallelClass_);
    addStringHashKey(array, index, "client_data", clientData_);
    // Zero is a real setting and is sent; -1 or -5 leaves the key out.
    if (notificationInterval_ >= 0)
        addIntHashKey(array, index, "notify_progress_interval", notificationInterval_);
    if (priority_ >= 0) addIntHashKey(array, index, "priority", priority_);
    setTransportMethod(array, index);
    return 0;
}

}  // namespace tmd
