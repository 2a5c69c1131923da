// Dispatching a DOM event to the window of a web view, through the window's own script objects.
#pragma once

#include <string>

#include "webappjs/WebView.h"

namespace quorin::qwa::util {

// Creates an event of the interface (document.createEvent), initialises it with the type and
// flags and dispatches it on the window; failures are logged. Runs on the GTK main loop.
void sendDOMEventToWindow(WebKitWebView* webView, std::string eventInterface, std::string eventType,
                          bool canBubble, bool cancelable);

}  // namespace quorin::qwa::util
