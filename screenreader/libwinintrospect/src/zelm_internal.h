// Client state shared by the window-list, request and answer units of the introspection client.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "zelm.h"

namespace zelm_internal {

// The nice-name table of chrome windows (nice name -> chrome case id), or null before zelmInit.
const char* fluvanCaseId(const char* niceName);
// The reply callback and the own service name, read under the initialisation mutex.
ZelmReplyCallback replyCallback();
std::string ownServiceName();

// Outstanding widget requests: the answer must name a request we sent, to the service it came
// from. "service" empty means the answer arrived on the requesting thread itself.
void rememberRequest(uint32_t requestId, uint32_t windowId, const std::string& service);
bool takeRequest(uint32_t requestId, uint32_t windowId, const std::string& service);
// The service that sent the request or event being handled, empty when unknown.
std::string callerService(SipcHandleStruct* handle);

// Decodes a hash-array answer; trusted answers come from the access itself.
SipcStatus decodeHashAnswer(SipcHasharrayHandleStruct* reply, bool trusted,
                            const std::string& sender);

// Seconds and microseconds of the wall clock, for the performance lines.
void perfTime(int* seconds, int* micros);

}  // namespace zelm_internal
