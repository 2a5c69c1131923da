// Status reports of transfers: the plain status and the detailed status with headers.
#include <cstdlib>
#include <cstring>

#include "tmd_transfer.h"

namespace tmd {

namespace {
char* copyStatusText(const char* text) {
    return text ? strdup(text) : nullptr;
}
}  // namespace

TransferStatusImpl::TransferStatusImpl(int32_t id) : id_(id) {}

TransferStatusImpl::TransferStatusImpl(int32_t id, int32_t status, int32_t errorCode,
                                       int32_t deferralCode, const char* body, int32_t transferTime)
    : id_(id),
      status_(status),
      errorCode_(errorCode),
      deferralCode_(deferralCode),
      body_(copyStatusText(body)),
      transferTime_(transferTime) {}

TransferStatusImpl::~TransferStatusImpl() {
    free(body_);
}

TransferDetailStatusImpl::TransferDetailStatusImpl(
    int32_t id, int32_t status, int32_t responseCode, GHashTable* headers, int32_t bytesTransferred,
    int32_t totalLength, int32_t overallRate, int32_t currentRate, int32_t deferralCode,
    int32_t errorCode, int32_t numServerFailures, const char* body, const char* clientData,
    const char* errorServer, const char* deleteReason, int32_t transferTime)
    : TransferStatusImpl(id, status, errorCode, deferralCode, body, transferTime),
      responseCode_(responseCode),
      headers_(headers),
      bytesTransferred_(bytesTransferred),
      totalLength_(totalLength),
      overallRate_(overallRate),
      currentRate_(currentRate),
      numServerFailures_(numServerFailures),
      clientData_(copyStatusText(clientData)),
      errorServer_(copyStatusText(errorServer)),
      deleteReason_(copyStatusText(deleteReason)) {}

TransferDetailStatusImpl::~TransferDetailStatusImpl() {
    if (headers_) g_hash_table_destroy(headers_);
    free(clientData_);
    free(errorServer_);
    free(deleteReason_);
}

}  // namespace tmd
