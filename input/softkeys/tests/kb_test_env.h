// The keyboard's test world: a private X server, a test root with generated key maps and the
// plug-in stand-ins, a text client and the reading-statistics service on the in-process bus,
// and the keyboard process's set-up calls.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "softkeys.h"
#include "xvfb_server.h"

namespace kbtest {

// The geometry of the generated key maps.
constexpr int kBorder = 4;
constexpr int kCandHeight = 50;
constexpr int kKeysHeight = 250;
constexpr int kKey = 60;

// The test root (QZ_TEST_ROOT).
const std::string& root();
// Writes a file below the test root, creating its folders.
void writeFile(const std::string& devicePath, const std::string& content);
std::string readFile(const std::string& devicePath);
// Writes a gzip-compressed file below the test root.
void writeGzip(const std::string& devicePath, const std::string& content);
// The key map text of a language for the tests; options change single fields.
std::string keymapJson(const std::string& language, bool withSymbols = true, int uiDirection = 0,
                       bool canExpand = false);
// Installs a keyboard language: its key map for a screen size and the plug-ins.
void installLanguage(const std::string& language, int width = 600, int height = 800,
                     bool withSymbols = true);

// Runs the GTK main loop until pred holds (within a bound no healthy run comes near).
bool pumpUntil(const std::function<bool()>& pred);
// Runs the GTK main loop until the keyboard has handled what it was sent so far: whatever was
// ready on the main loop and whatever the bus had to deliver, and what that set off in turn.
// Timers not yet due are left alone (a test that needs them moves a TestClock).
void settle();

// What the text client received, as (property, value), in order.
std::vector<std::pair<std::string, std::string>> clientRequests();
void clearClientRequests();
// The reading-statistics texts received.
std::vector<std::string> readingTexts();
void clearReadingTexts();
// The languages of the "globeButtonPressed" events the keyboard sent.
std::vector<std::string> globeEvents();

// Writes a property of the keyboard as the text client would, then lets the queue run.
int clientSet(const char* property, const char* value);
int clientSetInt(const char* property, int value);
std::string clientGet(const char* property);
// Writes a property as another service (not the client).
int otherSet(const char* property, const char* value);
// Writes a property as the named service.
int setAs(const char* service, const char* property, const char* value);
// Sends an event of a service to the keyboard.
void sendEvent(const char* service, const char* event, const char* format, ...);

// The key with the given value among the active layouts, or null.
KbKey* findKey(const char* value);
// Taps a key through the pen calls.
void tap(const KbKey* key);
// The grey level of a pixel of the keyboard's back buffer (0 black, 255 white).
int pixel(int x, int y);

// Opens the keyboard for the client with a type and flags; closes it again.
void openKeyboard(const char* type, int flags);
void closeKeyboard();
// Waits until the keyboard is hidden; false when it stays shown.
bool hidden();
// The state the tests start from: closed, en_US alone, flags 0, no screen reader.
void resetKeyboard();

constexpr const char* kClient = "com.test.client";

}  // namespace kbtest
