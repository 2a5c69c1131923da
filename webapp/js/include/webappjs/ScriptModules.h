// Script-class modules: loading a module's shared object by directory and name, its entry
// points and records, error records, and holders that destroy a module with its last user.
#pragma once

#include <gmodule.h>

#include <memory>

extern "C" {

struct JSCL_Module;
typedef void (*JSCL_DestroyFunction)(JSCL_Module* module);
typedef const char* (*JSCL_GetPathFunction)(JSCL_Module* module);

// Modules are built separately and fill in or read this record directly, so the order and types of
// its fields are a binary contract.
struct JSCL_Module {
    void* getClassTypes;  // the module's JSCL_GetClassTypes
    JSCL_DestroyFunction destroy;
    JSCL_GetPathFunction getModulePath;
    void* privateData;  // the loader's JSCL_ModulePrivate
    void* reserved1;
    void* reserved2;
};

struct JSCL_ModulePrivate {
    unsigned magic;  // 0xFF00
    JSCL_DestroyFunction destroyModule;
    // The function pointers a module supplies point into its loaded code, so they may be called
    // only while this handle is open.
    GModule* handle;
    char* path;
};

struct JSCL_Error {
    int code;
    char* message;
    int detail;
    int reserved;
};

// Records the runtime passes to modules; the library only clears them.
struct JSCL_ClassCreationArgs {
    unsigned char bytes[32];
};
struct JSCL_ModuleCreationArgs {
    unsigned char bytes[12];
};

// Takes the last three parameters of JSCL_LoadModule, in the same order.
typedef int (*JSCL_InitFunction)(JSCL_Module* module, void* creationArgument, JSCL_Error** error);

int JSCL_LoadModule(const char* directory, const char* moduleName, JSCL_Module* module,
                    void* creationArgument, JSCL_Error** error);
void JSCL_Private_DestroyModule(JSCL_Module* module);
const char* JSCL_Private_GetModulePath(JSCL_Module* module);
int JSCL_Private_LoadSymbol(const char* moduleName, GModule* handle, const char* symbolName,
                            void** symbol, JSCL_Error** error);
JSCL_Error* JSCL_ErrorNew(int code, int detail);
// The attribute has the compiler check the arguments from the fourth on against the format, the
// third. Text from elsewhere belongs behind "%s", since a percent sign in it would otherwise be
// read as a conversion.
JSCL_Error* JSCL_ErrorNewWithMessage(int code, int detail, const char* format, ...)
    G_GNUC_PRINTF(3, 4);
void JSCL_ErrorFree(JSCL_Error* error);
// The void pointer hides the record type from the compiler: class arguments take 32 bytes, module
// arguments 12, so each record must go to its own function.
void initClassCreationArgs(void* args);
void initModuleCreationArgs(void* args);
}

// Holds the record by value and cannot be copied, because two copies would each destroy the same
// module.
class JSCL_AutoModule {
  public:
    JSCL_AutoModule();
    virtual ~JSCL_AutoModule();
    JSCL_AutoModule(const JSCL_AutoModule&) = delete;
    JSCL_AutoModule& operator=(const JSCL_AutoModule&) = delete;
    JSCL_Module* get() { return &module_; }
    const JSCL_Module* get() const { return &module_; }

  private:
    JSCL_Module module_;
};

class JSCL_SharedModule {
  public:
    JSCL_SharedModule() : module_(std::make_shared<JSCL_AutoModule>()) {}
    virtual ~JSCL_SharedModule() = default;
    // Declaring the copy operations suppresses the implicit moves, so std::move on a holder copies
    // it and the source keeps its share.
    JSCL_SharedModule(const JSCL_SharedModule&) = default;
    JSCL_SharedModule& operator=(const JSCL_SharedModule&) = default;

    // Not null from construction until reset(), which empties this holder only; copies still share
    // the module. The operators * and -> do not check, so they must not be used after reset().
    JSCL_Module* get() { return module_ ? module_->get() : nullptr; }
    const JSCL_Module* get() const { return module_ ? module_->get() : nullptr; }
    JSCL_Module* operator->() { return get(); }
    const JSCL_Module* operator->() const { return get(); }
    JSCL_Module& operator*() { return *get(); }
    const JSCL_Module& operator*() const { return *get(); }
    void reset() { module_.reset(); }

  private:
    std::shared_ptr<JSCL_AutoModule> module_;
};
