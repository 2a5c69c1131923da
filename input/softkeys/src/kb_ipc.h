// The keyboard's messaging handle and the callbacks its service registers.
#pragma once

#include "sipc.h"

namespace kb {

// The handle of "com.vexo33.keyboard"; null before ipc_init.
SipcHandleStruct* ipcHandle();

// The service's string setter ("open", "close", "language", ...) as the bus calls it.
SipcStatus setStringProperty(SipcHandleStruct* handle, const char* name, const char* value,
                             void* data);

SipcStatus prv_keyboard_uiQuery_hash(SipcHandleStruct* handle, const char* name,
                                     SipcHasharrayHandleStruct* input,
                                     SipcHasharrayHandleStruct* output, void* data);

}  // namespace kb
