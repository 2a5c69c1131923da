// Installing the chrome's bridge object and page id into a page.
#pragma once

#include <JavaScriptCore/JavaScript.h>

extern "C" {
// 1 when the page got "nativeBridge" and "fluvanId", 0 otherwise.
int jsutilsInitNativeBridge(JSContextRef context, const char* caseName);
}
