// Script values as channel data: JSON, with markers for undefined and for functions, which
// cross the channel as numbers that the other side calls back by.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <functional>
#include <string>
#include <vector>

#include "page_channel.h"

namespace pagechan {

// Gives a function of the page its number; returns -1 when it cannot be kept.
using FunctionToId = std::function<int(JSObjectRef)>;
// Makes the stand-in of the other side's function with that number.
using IdToFunction = std::function<JSValueRef(int)>;

// The value as JSON: functions through toId (nested ones become null), undefined as a marker;
// objects of a native class (with private data), when toLive is given, as a marker of the
// number toLive gives them: they stay on this side and the other side reaches them live.
Json valueToJson(JSContextRef context, JSValueRef value, const FunctionToId& toId,
                 const FunctionToId& toLive = nullptr);
// The value of that JSON; a function marker through toFunction, a live object's marker through
// fromLive (undefined without it).
JSValueRef valueFromJson(JSContextRef context, const cJSON* json, const IdToFunction& toFunction,
                         const IdToFunction& fromLive = nullptr);

// A JSON array of the arguments.
Json argumentsToJson(JSContextRef context, size_t count, const JSValueRef arguments[],
                     const FunctionToId& toId);
// The arguments of a JSON array (at most 64 of them).
std::vector<JSValueRef> argumentsFromJson(JSContextRef context, const cJSON* array,
                                          const IdToFunction& toFunction);

// A script Error with the message.
JSValueRef makeError(JSContextRef context, const char* message);
// The value a call's reply carries, or its exception in *exception; with no reply, an Error of
// the message.
JSValueRef replyValue(JSContextRef context, const cJSON* reply, const char* noReply,
                      JSValueRef* exception);
// A property of an object, and setting one.
JSValueRef propertyOf(JSContextRef context, JSObjectRef object, const char* name);
void setPropertyOf(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value,
                   JSPropertyAttributes attributes = kJSPropertyAttributeNone);

// Sets a global with the attributes; one that exists already is deleted first when it can be,
// so that it takes them.
void defineGlobal(JSContextRef context, const char* name, JSValueRef value,
                  JSPropertyAttributes attributes);

// A script text of a JS string.
std::string stringOf(JSContextRef context, JSValueRef value);
// Calls the function at a dotted path of the global object ("Test.handleQuery") with one text;
// the result or the exception.
JSValueRef callAtPath(JSContextRef context, const char* path, const char* text,
                      JSValueRef* exception);

}  // namespace pagechan
