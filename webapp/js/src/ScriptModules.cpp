// The loader of script-class modules and its error records.
#include "webappjs/ScriptModules.h"

#include <syslog.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "webapputil/QwaLog.h"

namespace {

constexpr unsigned kModuleMagic = 0xFF00u;

JSCL_ModulePrivate* loaderRecordOf(JSCL_Module* module) {
    if (module == nullptr || module->privateData == nullptr) return nullptr;
    auto* record = static_cast<JSCL_ModulePrivate*>(module->privateData);
    return record->magic == kModuleMagic ? record : nullptr;
}

// The formatted text in a malloc buffer, grown until it fits; null when memory runs out.
char* formatMessage(const char* format, va_list args) {
    size_t size = 256;
    for (;;) {
        char* buffer = static_cast<char*>(std::malloc(size));
        if (buffer == nullptr) return nullptr;
        va_list copy;
        va_copy(copy, args);
        int length = std::vsnprintf(buffer, size, format, copy);
        va_end(copy);
        if (length >= 0 && static_cast<size_t>(length) < size) return buffer;
        std::free(buffer);
        size = length >= 0 ? static_cast<size_t>(length) + 1 : size * 2;
    }
}

}  // namespace

extern "C" {

JSCL_Error* JSCL_ErrorNew(int code, int detail) {
    auto* error = static_cast<JSCL_Error*>(std::calloc(1, sizeof(JSCL_Error)));
    if (error == nullptr) return nullptr;
    error->code = code;
    error->detail = detail;
    return error;
}

JSCL_Error* JSCL_ErrorNewWithMessage(int code, int detail, const char* format, ...) {
    JSCL_Error* error = JSCL_ErrorNew(code, detail);
    if (error == nullptr || format == nullptr) return error;
    va_list args;
    va_start(args, format);
    error->message = formatMessage(format, args);
    va_end(args);
    return error;
}

void JSCL_ErrorFree(JSCL_Error* error) {
    if (error == nullptr) return;
    std::free(error->message);
    std::free(error);
}

void initClassCreationArgs(void* args) {
    if (args != nullptr) std::memset(args, 0, sizeof(JSCL_ClassCreationArgs));
}

void initModuleCreationArgs(void* args) {
    if (args != nullptr) std::memset(args, 0, sizeof(JSCL_ModuleCreationArgs));
}

int JSCL_Private_LoadSymbol(const char* moduleName, GModule* handle, const char* symbolName,
                            void** symbol, JSCL_Error** error) {
    if (g_module_symbol(handle, symbolName, symbol)) return 1;
    const char* moduleError = g_module_error();
    if (error != nullptr)
        *error = JSCL_ErrorNewWithMessage(
            0, 0,
            "failedMethod=JSCL_Private_LoadSymbol.g_module_symbol,moduleName=%s,symbolName=%s,"
            "moduleError=%s",
            moduleName, symbolName, moduleError);
    if (!g_module_close(handle)) g_warning("%s: %s", moduleName, g_module_error());
    return 0;
}

const char* JSCL_Private_GetModulePath(JSCL_Module* module) {
    JSCL_ModulePrivate* record = loaderRecordOf(module);
    return record != nullptr ? record->path : nullptr;
}

void JSCL_Private_DestroyModule(JSCL_Module* module) {
    JSCL_ModulePrivate* record = loaderRecordOf(module);
    if (record == nullptr) return;
    module->privateData = nullptr;
    if (record->destroyModule != nullptr) record->destroyModule(module);
    g_free(record->path);
    std::free(record);
}

int JSCL_LoadModule(const char* directory, const char* moduleName, JSCL_Module* module,
                    void* creationArgument, JSCL_Error** error) {
    if (module == nullptr) return 0;
    std::memset(module, 0, sizeof *module);
    char* path = g_module_build_path(directory, moduleName);
    if ((g_vexo33_log_mask & quorin::qwa::util::kLogDebug) != 0)
        syslog(LOG_DEBUG,
               "D QWA::JSClassLoader:LoadModule:modulePath=%s:About to try to load module", path);
    GModule* handle =
        g_module_open(path, static_cast<GModuleFlags>(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
    if (handle == nullptr) {
        if (error != nullptr)
            *error = JSCL_ErrorNewWithMessage(
                0, 0,
                "failedMethod=JSCL_LoadModule.g_module_open,modulePath=%s,moduleErrorMessage=%s",
                path, g_module_error());
        g_free(path);
        return 0;
    }
    g_module_make_resident(handle);
    void* init = nullptr;
    void* classTypes = nullptr;
    void* destroy = nullptr;
    if (!JSCL_Private_LoadSymbol(moduleName, handle, "JSCL_InitModule", &init, nullptr) ||
        !JSCL_Private_LoadSymbol(moduleName, handle, "JSCL_GetClassTypes", &classTypes, nullptr) ||
        !JSCL_Private_LoadSymbol(moduleName, handle, "JSCL_DestroyModule", &destroy, nullptr)) {
        g_free(path);
        return 0;
    }
    auto* record = static_cast<JSCL_ModulePrivate*>(std::malloc(sizeof(JSCL_ModulePrivate)));
    if (record == nullptr) {
        g_free(path);
        return 0;
    }
    record->magic = kModuleMagic;
    record->destroyModule = reinterpret_cast<JSCL_DestroyFunction>(destroy);
    record->handle = handle;
    record->path = path;
    module->getClassTypes = classTypes;
    module->privateData = record;
    module->destroy = &JSCL_Private_DestroyModule;
    module->getModulePath = &JSCL_Private_GetModulePath;
    return reinterpret_cast<JSCL_InitFunction>(init)(module, creationArgument, error);
}

}  // extern "C"

JSCL_AutoModule::JSCL_AutoModule() {
    std::memset(&module_, 0, sizeof module_);
}

JSCL_AutoModule::~JSCL_AutoModule() {
    if (module_.destroy != nullptr) module_.destroy(&module_);
}
