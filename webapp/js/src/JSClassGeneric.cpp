// The generic script class wrapper: engine callbacks to virtual operations, the registry of
// created objects and the process-wide engine classes.
#include <cstdlib>
#include <map>

#include "webappjs/JSClass.h"
#include "webappjs/JSErrors.h"
#include "webapputil/QwaLog.h"

namespace quorin::qwa::jscore {

namespace {

std::map<std::string, std::shared_ptr<OpaqueJSClass>>& jsClasses() {
    static auto* classes = new std::map<std::string, std::shared_ptr<OpaqueJSClass>>();
    return *classes;
}

// Serialises finalisation against wrapper destruction.
std::mutex& finalizerGuard() {
    static std::mutex guard;
    return guard;
}

using Tag = JSClassGeneric::PrivateDataTag;

Tag* tagOf(JSObjectRef object) {
    if (object == nullptr) return nullptr;
    auto* tag = static_cast<Tag*>(JSObjectGetPrivate(object));
    return tag != nullptr && tag->tag == Tag::kTag ? tag : nullptr;
}

JSClassGeneric* ownerOf(JSObjectRef object) {
    Tag* tag = tagOf(object);
    return tag != nullptr ? tag->owner : nullptr;
}

}  // namespace

// The engine's static callbacks; each reaches the owner named by the object's tag.
struct JSClassGeneric::Callbacks {
    static void initialize(JSContextRef context, JSObjectRef object) {
        if (JSClassGeneric* owner = ownerOf(object)) owner->onInitialize(context, object);
    }
    static void finalize(JSObjectRef object) {
        if (tagOf(object) == nullptr) return;
        std::lock_guard<std::mutex> guard(finalizerGuard());
        std::unique_ptr<Tag> tag(tagOf(object));
        if (!tag) return;
        JSObjectSetPrivate(object, nullptr);
        JSClassGeneric* owner = tag->owner;
        if (owner == nullptr) return;
        {
            std::lock_guard<std::recursive_mutex> lock(owner->objectsMutex_);
            owner->objects_.erase(object);
        }
        if (owner->finalizeNotification_) owner->onFinalize(object);
    }
    static JSValueRef getProperty(JSContextRef context, JSObjectRef object, JSStringRef name,
                                  JSValueRef* exception) {
        JSClassGeneric* owner = ownerOf(object);
        return owner ? owner->onGetProperty(context, object, name, exception) : nullptr;
    }
    static bool setProperty(JSContextRef context, JSObjectRef object, JSStringRef name,
                            JSValueRef value, JSValueRef* exception) {
        JSClassGeneric* owner = ownerOf(object);
        return owner != nullptr && owner->onSetProperty(context, object, name, value, exception);
    }
    static bool deleteProperty(JSContextRef context, JSObjectRef object, JSStringRef name,
                               JSValueRef* exception) {
        JSClassGeneric* owner = ownerOf(object);
        return owner != nullptr && owner->onDeleteProperty(context, object, name, exception);
    }
    static bool hasProperty(JSContextRef context, JSObjectRef object, JSStringRef name) {
        JSClassGeneric* owner = ownerOf(object);
        return owner != nullptr && owner->onHasProperty(context, object, name);
    }
    static JSValueRef callAsFunction(JSContextRef context, JSObjectRef function,
                                     JSObjectRef thisObject, size_t count,
                                     const JSValueRef arguments[], JSValueRef* exception) {
        JSClassGeneric* owner = ownerOf(function);
        if (owner == nullptr) return JSValueMakeUndefined(context);
        return owner->onCallAsFunction(context, function, thisObject, count, arguments, exception);
    }
    static void getPropertyNames(JSContextRef context, JSObjectRef object,
                                 JSPropertyNameAccumulatorRef names) {
        if (JSClassGeneric* owner = ownerOf(object))
            owner->onGetPropertyNames(context, object, names);
    }
    static JSValueRef convertToType(JSContextRef context, JSObjectRef object, JSType type,
                                    JSValueRef* exception) {
        JSClassGeneric* owner = ownerOf(object);
        return owner ? owner->onConvertToType(context, object, type, exception) : nullptr;
    }
    static JSObjectRef callAsConstructor(JSContextRef context, JSObjectRef constructor,
                                         size_t count, const JSValueRef arguments[],
                                         JSValueRef* exception) {
        JSClassGeneric* owner = ownerOf(constructor);
        return owner ? owner->onCallAsConstructor(context, constructor, count, arguments, exception)
                     : nullptr;
    }
    static bool hasInstance(JSContextRef context, JSObjectRef constructor, JSValueRef candidate,
                            JSValueRef* exception) {
        if (!JSValueIsObject(context, candidate)) return false;
        JSValueRef raised = nullptr;
        JSObjectRef object = JSValueToObject(context, candidate, &raised);
        if (raised != nullptr || object == nullptr) return false;
        JSClassGeneric* owner = ownerOf(object);
        return owner != nullptr && owner->onHasInstance(context, constructor, candidate, exception);
    }
};

JSErrorHandlerFunctor::JSErrorHandlerFunctor(const JSCL_ErrorHandlerTag* tag) {
    if (tag == nullptr) return;
    callback_ = tag->callback;
    userData_ = tag->userData;
}

void JSErrorHandlerFunctor::operator()(JSError error) const {
    if (userData_ != nullptr && callback_ != nullptr) callback_(userData_, error);
}

JSClassDefInitializer::JSClassDefInitializer(const char* className)
    : definition_(kJSClassDefinitionEmpty) {
    definition_.className = className;
}

JSClassGeneric::JSClassGeneric(const JSClassDefinition& definition,
                               std::shared_ptr<JSErrorHandlerFunctor> errorHandler, unsigned hooks)
    : id_(definition.className != nullptr ? definition.className : ""),
      definition_(definition),
      errorHandler_(std::move(errorHandler)) {
    applyHooks(hooks);
}

JSClassGeneric::JSClassGeneric(const char* className,
                               std::shared_ptr<JSErrorHandlerFunctor> errorHandler, unsigned hooks)
    : JSClassGeneric(JSClassDefInitializer(className), std::move(errorHandler), hooks) {}

JSClassGeneric::JSClassGeneric(const JSClassDefinition& definition, unsigned hooks)
    : JSClassGeneric(definition, nullptr, hooks) {}

JSClassGeneric::JSClassGeneric(const char* className, unsigned hooks)
    : JSClassGeneric(className, nullptr, hooks) {}

JSClassGeneric::JSClassGeneric(const JSClassGeneric& other)
    : JSClass(other),
      id_(other.id_),
      definition_(other.definition_),
      finalizeNotification_(other.finalizeNotification_) {
    definition_.className = id_.c_str();
}

JSClassGeneric::~JSClassGeneric() {
    std::lock_guard<std::mutex> guard(finalizerGuard());
    std::lock_guard<std::recursive_mutex> lock(objectsMutex_);
    try {
        for (JSObjectRef object : std::set<JSObjectRef>(objects_)) clearPrivateData(object);
    } catch (...) {
        QWA_LOG_E("qwa_clear_jsclass_object_error",
                  "Could not remove JSObject from JSClassGeneric object registry. We must abort "
                  "to prevent undefined behavior.");
        std::abort();
    }
    objects_.clear();
}

void JSClassGeneric::applyHooks(unsigned hooks) {
    definition_.className = id_.c_str();
    definition_.initialize = (hooks & kInitialize) ? &Callbacks::initialize : nullptr;
    finalizeNotification_ = (hooks & kFinalizeNotify) != 0;
    definition_.finalize = &Callbacks::finalize;
    definition_.getProperty = (hooks & kGetProperty) ? &Callbacks::getProperty : nullptr;
    definition_.hasProperty = (hooks & kHasProperty) ? &Callbacks::hasProperty : nullptr;
    definition_.setProperty = (hooks & kSetProperty) ? &Callbacks::setProperty : nullptr;
    definition_.deleteProperty = (hooks & kDeleteProperty) ? &Callbacks::deleteProperty : nullptr;
    definition_.callAsFunction = (hooks & kCallAsFunction) ? &Callbacks::callAsFunction : nullptr;
    definition_.getPropertyNames =
        (hooks & kGetPropertyNames) ? &Callbacks::getPropertyNames : nullptr;
    definition_.convertToType = (hooks & kConvertToType) ? &Callbacks::convertToType : nullptr;
    definition_.callAsConstructor =
        (hooks & kCallAsConstructor) ? &Callbacks::callAsConstructor : nullptr;
    definition_.hasInstance = (hooks & kHasInstance) ? &Callbacks::hasInstance : nullptr;
}

void JSClassGeneric::registerHooks(unsigned hooks) {
    std::lock_guard<std::recursive_mutex> lock(definitionMutex_);
    class_.reset();
    applyHooks(hooks);
}

std::shared_ptr<JSClassDefinition> JSClassGeneric::getClassDefinition() {
    definitionMutex_.lock();
    class_.reset();
    return std::shared_ptr<JSClassDefinition>(
        &definition_, [this](JSClassDefinition*) { definitionMutex_.unlock(); });
}

std::shared_ptr<OpaqueJSClass> JSClassGeneric::createClass() {
    std::lock_guard<std::recursive_mutex> lock(definitionMutex_);
    if (class_) return class_;
    static std::mutex registryMutex;
    std::lock_guard<std::mutex> registry(registryMutex);
    auto found = jsClasses().find(id_);
    if (found != jsClasses().end()) return class_ = found->second;
    JSClassRef made = JSClassCreate(&definition_);
    JSClassRetain(made);
    class_ = std::shared_ptr<OpaqueJSClass>(made, [](JSClassRef held) { JSClassRelease(held); });
    jsClasses()[id_] = class_;
    return class_;
}

JSObjectRef JSClassGeneric::newInstance(JSContextRef context) {
    std::shared_ptr<OpaqueJSClass> engineClass = createClass();
    auto* tag = new Tag();
    tag->owner = this;
    JSObjectRef object = JSObjectMake(context, engineClass.get(), tag);
    try {
        onNewInstance(context, object);
    } catch (...) {
        JSObjectSetPrivate(object, nullptr);
        delete tag;
        throw;
    }
    std::lock_guard<std::recursive_mutex> lock(objectsMutex_);
    if (ownerOf(object) == this) {
        objects_.insert(object);
    } else {
        if (tagOf(object) == tag) JSObjectSetPrivate(object, nullptr);
        delete tag;
    }
    return object;
}

void JSClassGeneric::raiseError(JSError error) {
    if (errorHandler_) (*errorHandler_)(error);
}

JSClassGeneric* JSClassGeneric::getInstance(JSObjectRef object) {
    return ownerOf(object);
}

bool JSClassGeneric::clearPrivateData(JSObjectRef object) {
    Tag* tag = tagOf(object);
    if (tag == nullptr || tag->owner != this) return false;
    JSObjectSetPrivate(object, nullptr);
    delete tag;
    return true;
}

bool JSClassGeneric::onHasInstance(JSContextRef context, JSObjectRef, JSValueRef candidate,
                                   JSValueRef*) {
    if (!JSValueIsObject(context, candidate)) return false;
    JSValueRef raised = nullptr;
    JSObjectRef object = JSValueToObject(context, candidate, &raised);
    if (raised != nullptr) return false;
    std::lock_guard<std::recursive_mutex> lock(objectsMutex_);
    return objects_.count(object) != 0;
}

}  // namespace quorin::qwa::jscore
