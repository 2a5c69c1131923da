// Turning a failed POSIX call into an exception, or a line on standard error while another
// exception propagates.
#pragma once

void checkCall(int result, const char* call);
