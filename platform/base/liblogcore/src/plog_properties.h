// The property callbacks of the logging library, visible to its tests.
#pragma once

#include <sipc.h>

namespace plog_detail {

SipcStatus getLogLevel(SipcHandleStruct* handle, const char* name, char* buffer, size_t* size,
                       void* data);
SipcStatus setLogLevel(SipcHandleStruct* handle, const char* name, const char* value, void* data);
SipcStatus getLogMask(SipcHandleStruct* handle, const char* name, char* buffer, size_t* size,
                      void* data);
SipcStatus setLogMask(SipcHandleStruct* handle, const char* name, const char* value, void* data);

}  // namespace plog_detail
