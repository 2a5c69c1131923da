// Pieces the units of the package daemon share.
#pragma once

#include <atomic>
#include <string>

#include "packinstall.h"

namespace cpd {

inline constexpr const char* kService = "com.vexo33.voruvidevedo";
inline constexpr const char* kFontFolder = "/mnt/us/system/fonts";

std::string devicePath(const char* path);
SipcHandleStruct* handle();
void setHandle(SipcHandleStruct* handle);
// Prepares the attributes of the suspend-time thread (detached, 262144-byte stack): 0, or the
// failing call's error after its log line.
int prepareSuspendThreadAttributes();
void setFontsMounted(int state);
// The font update marker's path (empty when not configured), as this process opens it.
std::string fontUpdateFile();
// Removes the "*.bin" files of the font folder.
void removeFontBins();
// True when a messaging caller may ask the daemon for work: root or the daemon's own user.
bool callerTrusted(SipcHandleStruct* handle);
// Runs a command given as its words, found on the search path.
int runCommand(std::initializer_list<const char*> words);
void recordMetric(const char* source, const char* name, int count);
// How long the font update screen waits for the screen host to announce the shutdown module: a
// hang guard, a minute (tests shorten it).
extern std::atomic<int> screenHostGuardMs;

}  // namespace cpd
