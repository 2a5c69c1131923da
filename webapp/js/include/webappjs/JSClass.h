// Native classes exposed to the script engine: the class interface, the generic wrapper that
// turns the engine's class callbacks into virtual operations and keeps a registry of the
// objects it made, the private data tag of those objects and the error handler functor.
#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace quorin::qwa::jscore {

// An error record passed by value to a class's error handler; its words are agreed between
// the runtime and its modules.
struct JSError {
    int32_t code;
    int32_t detail;
};

}  // namespace quorin::qwa::jscore

extern "C" {
// How a module hands the runtime's error handler to its classes: callback, user data.
struct JSCL_ErrorHandlerTag {
    void (*callback)(void* userData, quorin::qwa::jscore::JSError error);
    void* userData;
};
}

namespace quorin::qwa::jscore {

class JSClass {
  public:
    virtual ~JSClass() = default;
    virtual JSObjectRef newInstance(JSContextRef context) = 0;
    virtual std::shared_ptr<OpaqueJSClass> createClass() = 0;
    virtual const char* getId() const = 0;
};

class JSErrorHandlerFunctor {
  public:
    explicit JSErrorHandlerFunctor(const JSCL_ErrorHandlerTag* tag);
    virtual ~JSErrorHandlerFunctor() = default;
    // Passes the error to the callback when both the callback and the user data are set.
    virtual void operator()(JSError error) const;

  private:
    void* userData_ = nullptr;
    void (*callback_)(void*, JSError) = nullptr;
};

// A JSClassDefinition that starts empty, optionally with a class name.
class JSClassDefInitializer {
  public:
    explicit JSClassDefInitializer(const char* className = nullptr);
    operator const JSClassDefinition&() const { return definition_; }
    JSClassDefinition& get() { return definition_; }

  private:
    JSClassDefinition definition_;
};

class JSClassGeneric : public virtual JSClass {
  public:
    enum Hooks : unsigned {
        kInitialize = 0x1,
        kFinalizeNotify = 0x2,
        kGetProperty = 0x4,
        kHasProperty = 0x8,
        kSetProperty = 0x10,
        kDeleteProperty = 0x20,
        kCallAsFunction = 0x40,
        kGetPropertyNames = 0x80,
        kConvertToType = 0x100,
        kCallAsConstructor = 0x200,
        kHasInstance = 0x400,
    };

    struct PrivateDataTag {
        static constexpr int kTag = 175;
        int tag = kTag;
        JSClassGeneric* owner = nullptr;
    };

    JSClassGeneric(const JSClassDefinition& definition,
                   std::shared_ptr<JSErrorHandlerFunctor> errorHandler, unsigned hooks);
    JSClassGeneric(const char* className, std::shared_ptr<JSErrorHandlerFunctor> errorHandler,
                   unsigned hooks);
    JSClassGeneric(const JSClassDefinition& definition, unsigned hooks);
    JSClassGeneric(const char* className, unsigned hooks);
    JSClassGeneric(const JSClassGeneric& other);
    JSClassGeneric& operator=(const JSClassGeneric&) = delete;
    ~JSClassGeneric() override;

    JSObjectRef newInstance(JSContextRef context) override;
    std::shared_ptr<OpaqueJSClass> createClass() override;
    const char* getId() const override { return id_.c_str(); }
    virtual void raiseError(JSError error);

    void registerHooks(unsigned hooks);
    // Holds the definition's lock while the caller holds the pointer.
    std::shared_ptr<JSClassDefinition> getClassDefinition();
    static JSClassGeneric* getInstance(JSObjectRef object);
    bool clearPrivateData(JSObjectRef object);

  protected:
    virtual void onNewInstance(JSContextRef, JSObjectRef) {}
    virtual void onInitialize(JSContextRef, JSObjectRef) {}
    virtual void onFinalize(JSObjectRef) {}
    virtual JSValueRef onGetProperty(JSContextRef, JSObjectRef, JSStringRef, JSValueRef*) {
        return nullptr;
    }
    virtual bool onSetProperty(JSContextRef, JSObjectRef, JSStringRef, JSValueRef, JSValueRef*) {
        return false;
    }
    virtual bool onDeleteProperty(JSContextRef, JSObjectRef, JSStringRef, JSValueRef*) {
        return false;
    }
    virtual bool onHasProperty(JSContextRef, JSObjectRef, JSStringRef) { return false; }
    virtual JSValueRef onCallAsFunction(JSContextRef context, JSObjectRef, JSObjectRef, size_t,
                                        const JSValueRef[], JSValueRef*) {
        return JSValueMakeUndefined(context);
    }
    virtual void onGetPropertyNames(JSContextRef, JSObjectRef, JSPropertyNameAccumulatorRef) {}
    virtual JSValueRef onConvertToType(JSContextRef, JSObjectRef, JSType, JSValueRef*) {
        return nullptr;
    }
    virtual JSObjectRef onCallAsConstructor(JSContextRef, JSObjectRef, size_t, const JSValueRef[],
                                            JSValueRef*) {
        return nullptr;
    }
    virtual bool onHasInstance(JSContextRef context, JSObjectRef constructor, JSValueRef candidate,
                               JSValueRef* exception);

  private:
    struct Callbacks;
    void applyHooks(unsigned hooks);

    std::string id_;
    JSClassDefinition definition_;
    std::recursive_mutex definitionMutex_;
    std::shared_ptr<OpaqueJSClass> class_;
    bool finalizeNotification_ = false;
    std::set<JSObjectRef> objects_;
    std::recursive_mutex objectsMutex_;
    std::shared_ptr<JSErrorHandlerFunctor> errorHandler_;
};

// Calls handleError of the JSErrorHandler behind the pointer, when there is one.
void raiseJSError(void* handler, JSError error);

}  // namespace quorin::qwa::jscore
