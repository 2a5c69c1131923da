// Fuzzes reading batch messages: any bytes either parse or are refused, and what parses writes
// back to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "metrics.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    metrics::MetricBatchMessage batch;
    if (!batch.ParseFromArray(data, static_cast<int>(size))) return 0;
    std::string again = batch.SerializeAsString();
    metrics::MetricBatchMessage copy;
    if (!copy.ParseFromString(again) || copy.SerializeAsString() != again) __builtin_trap();
    return 0;
}
