// Test programs over standalone JavaScriptCore: one context group kept for the program's life.
#pragma once

#include <JavaScriptCore/JavaScript.h>

namespace webappjs_test {

// Contexts made in this group go away without tearing the engine's VM down.
JSContextGroupRef sharedGroup();

// A new global context in the shared group; the caller releases it.
JSGlobalContextRef newContext(JSClassRef globalClass = nullptr);

}  // namespace webappjs_test
