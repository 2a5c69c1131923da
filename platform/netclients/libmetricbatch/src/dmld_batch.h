// The batch message builders shared by the encoder and the outbox.
#pragma once

#include <cstdint>

#include "dmld.h"
#include "metrics.pb.h"

// Writes the batch gzip-compressed to a new outbox file; its path (g_free it), or null.
char* serialize_batch_to_file(metrics::MetricBatchMessage* batch, int index,
                              upload_metrics_type type);
