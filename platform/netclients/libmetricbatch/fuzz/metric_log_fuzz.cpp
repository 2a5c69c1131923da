// Fuzzes the metric log line parser with arbitrary lines and upload types.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dmld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    auto type = static_cast<upload_metrics_type>(data[0] % 5);
    legalLimit[type] = (data[0] & 0x80) ? 1123200 : -1;
    std::vector<char> line(data + 1, data + size);
    line.push_back('\0');
    metric_record_s* record = nullptr;
    if (parse_metric_log_record(line.data(), &record, type) == 0) metric_record_t_free_safe(record);
    return 0;
}
