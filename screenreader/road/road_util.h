// What the screen reader's road tests share: the window manager's record of an X window, the
// words of a spoken text and the answers to one-widget queries.
#pragma once

// GoogleTest (of the speech service) before Xlib, whose macros would break it.
#include "speech_service.h"
#include "zelm.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace srroad {

// The window-manager record of a window: its title as the owner set it on the X server, the
// layer and application id the window manager reads from the title, and its geometry.
std::string windowRecord(Display* display, Window window);

// The words of a text, as the speech engine splits them.
std::vector<std::string> wordsOf(const std::string& text);

// The reply callback of the road's reader: answers to one-widget queries are kept for the test,
// the others go to the reader.
int keepQueryAnswers(ZelmReply* reply);
// Whether the answer to the one-widget query of that request id came; the answer (the widgets
// printed), empty when none came.
bool answered(uint32_t requestId);
std::string answerTo(uint32_t requestId);

// Has the reader read the readout (phrases joined with "|") out and waits until the speech
// service spoke the request; what it spoke, or an utterance that is not well formed when nothing
// came within the bound.
Utterance readOutAndHear(SpeechService& speech, const std::string& readout);

// The widget names of a one-widget query's answer ("properties"), or the answer's text when it
// has none.
std::string queriedNames(const std::string& answerText);

}  // namespace srroad
