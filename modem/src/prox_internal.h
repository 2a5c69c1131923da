// Internals of the proximity limiter that its tests reach.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace wanmodem {

// Handles one uevent known to come from the kernel: a proximity change sets the power limit.
void proxOnKernelUevent(const char* message, size_t length);

// Applies one line of the limiter's configuration file (0 applied, 1 disabled, 2 bad line).
int proxConfigLine(const char* line);

}  // namespace wanmodem
