// The transport flags that new and modify requests share.
#pragma once

#include <sipc_object.h>

namespace tmd_detail {

// Writes "transport_any" for an absent or empty text, else "transport_wan" and
// "transport_wifi" (0 when the text names that transport); component names the log lines.
void writeTransportFlags(sipc::Sipc* bus, SipcHasharrayHandleStruct* array, int index,
                         const char* excluded, const char* component);

}  // namespace tmd_detail
