// JsonParser: parsing and reading JSON through cJSON and the device's JSON convenience calls.
#pragma once

#include <memory>

#include "webapputil/NotCopyable.h"

namespace quorin::qwa::util {

// A parsed JSON value.
struct Json;

// Callers reach cJSON through this interface. Json is only declared here, so they cannot look
// inside a value or destroy one themselves: they hold pointers and hand them back to these
// methods. A parse starts the work, the getters step through arrays and objects, and a raw parse
// result ends in jsonDelete.
class JsonParser : public tamarelo::util::NotCopyable {
  public:
    virtual ~JsonParser() = default;
    // The caller owns the result (jsonDelete); null when the input is not JSON.
    virtual Json* parseFromFile(const char* path) const = 0;
    // The shared_ptr frees the value with its last copy, so its pointer must not go to jsonDelete
    // as well. It keeps its own deleter, which lets callers drop it while Json is still an
    // incomplete type.
    virtual std::shared_ptr<Json> parseFromFileAutoDeleted(const char* path) const = 0;
    virtual Json* parseFromString(const char* text) const = 0;
    virtual std::shared_ptr<Json> parseFromStringAutoDeleted(const char* text) const = 0;
    virtual int getArraySize(Json* array) const = 0;
    virtual Json* getArrayItem(Json* array, int index) const = 0;
    virtual Json* getObjectItem(Json* object, const char* name, bool& found) const = 0;
    virtual const char* getStringItem(Json* object, const char* name, bool& found) const = 0;
    // A double has no null form, so found is what tells an absent item from a stored 0.
    virtual double getDoubleItem(Json* object, const char* name, bool& found) const = 0;
    virtual bool getBoolItem(Json* object, const char* name, bool& found) const = 0;
    virtual void jsonDelete(Json* json) const = 0;
};

// Has no fields and no link to a parser, so a shared_ptr that carries it can outlive the parser
// that made it.
struct CJsonAutoDeleter {
    void operator()(Json* json) const;
};

class CJsonParser : public JsonParser {
  public:
    Json* parseFromFile(const char* path) const override;
    std::shared_ptr<Json> parseFromFileAutoDeleted(const char* path) const override;
    Json* parseFromString(const char* text) const override;
    std::shared_ptr<Json> parseFromStringAutoDeleted(const char* text) const override;
    int getArraySize(Json* array) const override;
    Json* getArrayItem(Json* array, int index) const override;
    Json* getObjectItem(Json* object, const char* name, bool& found) const override;
    const char* getStringItem(Json* object, const char* name, bool& found) const override;
    double getDoubleItem(Json* object, const char* name, bool& found) const override;
    bool getBoolItem(Json* object, const char* name, bool& found) const override;
    void jsonDelete(Json* json) const override;
};

}  // namespace quorin::qwa::util
