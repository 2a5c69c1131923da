// The run-time binding of the embedded PDF engine: its library is opened on the first call of
// any of its entry points, whose declarations come from the engine's own header.
#pragma once

#include <string>

#include "fpdfemb.h"

namespace PruvetPDF {

// Where a device keeps the engine's library.
extern const char* const kSdkLibraryPath;

// What the binding holds now: whether the library is open and how many of its 32 entry points
// it exports.
struct SdkBindingState {
    bool loaded = false;
    int resolved = 0;
};
SdkBindingState sdkBindingState();

// Opens the library when it is not open yet; true when it is open.
bool sdkAvailable();

}  // namespace PruvetPDF
