// Internals of the proximity limiter that its tests reach.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace wanmodem {

// Handles one uevent known to come from the kernel: a proximity change sets the power limit.
void proxOnKernelUevent(const char* message, size_t length);

int proxWriteReg(const char* name, uint16_t value);
int proxReadReg(const char* name, uint16_t* value);
int proxHwReset();

}  // namespace wanmodem
