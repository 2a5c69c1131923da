// The engine's 32 entry points, each opening the engine's library on first use and calling
// through the address found there. An entry point the library lacks (or every one, while the
// library cannot be opened) answers an error status, or nothing, instead of calling through
// a null address. The caller holds the engine lock, which serialises the loading.
#include "SdkBinding.h"

#include <dlfcn.h>

#include <cstdlib>

#include "testroot.h"

namespace PruvetPDF {

// Generates the engine's C functions as forwarders to addresses looked up at run time. One macro
// table is expanded four times: into the fields of the binding record, the symbol lookups, the
// count of resolved entries and the forwarders themselves, so these stay in step when an entry is
// added or removed. A forwarder first calls loadSdkLibrary, which fills the global record once,
// and then jumps through its own field. A registrar object empties the record at load time and
// arranges for the library to be closed at exit.
const char* const kSdkLibraryPath = "/usr/lib/libfpdfemb.so";

}  // namespace PruvetPDF

namespace {

// Every entry point in the order in which it is looked up: name, result, failure answer,
// parameters, arguments.
#define QZ_PDF_SDK_ENTRIES(X)                                                                    \
    X(FPDFEMB_Bookmark_GetFirstChild, FS_RESULT, FPDFERR_ERROR,                                  \
      (FPDFEMB_DOCUMENT a, FPDFEMB_BOOKMARK b, FPDFEMB_BOOKMARK * c), (a, b, c))                 \
    X(FPDFEMB_Bookmark_GetNextSibling, FS_RESULT, FPDFERR_ERROR,                                 \
      (FPDFEMB_DOCUMENT a, FPDFEMB_BOOKMARK b, FPDFEMB_BOOKMARK * c), (a, b, c))                 \
    X(FPDFEMB_Bookmark_GetPage, FS_RESULT, FPDFERR_ERROR,                                        \
      (FPDFEMB_DOCUMENT a, FPDFEMB_BOOKMARK b, int* c), (a, b, c))                               \
    X(FPDFEMB_Bookmark_GetTitle, FS_RESULT, FPDFERR_ERROR,                                       \
      (FPDFEMB_BOOKMARK a, void* b, unsigned int* c), (a, b, c))                                 \
    X(FPDFEMB_CloseDocument, FS_RESULT, FPDFERR_ERROR, (FPDFEMB_DOCUMENT a), (a))                \
    X(FPDFEMB_ClosePage, FS_RESULT, FPDFERR_ERROR, (FPDFEMB_PAGE a), (a))                        \
    X(FPDFEMB_CreateDIB, FS_RESULT, FPDFERR_ERROR,                                               \
      (int a, int b, int c, void* d, int e, FPDFEMB_BITMAP* f), (a, b, c, d, e, f))              \
    X(FPDFEMB_DestroyDIB, FS_RESULT, FPDFERR_ERROR, (FPDFEMB_BITMAP a), (a))                     \
    X(FPDFEMB_Exit, void, , (), ())                                                              \
    X(FPDFEMB_FreeCaches, FS_RESULT, FPDFERR_ERROR, (), ())                                      \
    X(FPDFEMB_GetCharCount, FS_RESULT, FPDFERR_ERROR, (FPDFEMB_PAGE a, int* b), (a, b))          \
    X(FPDFEMB_GetCharInfo, FS_RESULT, FPDFERR_ERROR,                                             \
      (FPDFEMB_PAGE a, int b, FPDFEMB_CHAR_INFO* c), (a, b, c))                                  \
    X(FPDFEMB_GetContentMargin, FS_RESULT, FPDFERR_ERROR,                                        \
      (FPDFEMB_PAGE a, int* b, int* c, int* d, int* e, unsigned int f), (a, b, c, d, e, f))      \
    X(FPDFEMB_GetDocInfoString, FS_RESULT, FPDFERR_ERROR,                                        \
      (FPDFEMB_DOCUMENT a, const char* b, void* c, unsigned int* d), (a, b, c, d))               \
    X(FPDFEMB_GetExtralMemoryUsedSize, int, 0, (), ())                                           \
    X(FPDFEMB_GetPageBBox, FS_RESULT, FPDFERR_ERROR, (FPDFEMB_PAGE a, FPDFEMB_RECT * b), (a, b)) \
    X(FPDFEMB_GetPageCount, int, 0, (FPDFEMB_DOCUMENT a), (a))                                   \
    X(FPDFEMB_GetPageLabel, FS_RESULT, FPDFERR_ERROR,                                            \
      (FPDFEMB_DOCUMENT a, int b, void* c, unsigned int* d), (a, b, c, d))                       \
    X(FPDFEMB_InitEx, FS_RESULT, FPDFERR_ERROR, (FPDFEMB_MEMMGR_EX * a), (a))                    \
    X(FPDFEMB_LoadCMap_CNS, void, , (), ())                                                      \
    X(FPDFEMB_LoadCMap_GB, void, , (), ())                                                       \
    X(FPDFEMB_LoadCMap_Japan, void, , (), ())                                                    \
    X(FPDFEMB_LoadCMap_Korea, void, , (), ())                                                    \
    X(FPDFEMB_LoadJbig2Decoder, void, , (), ())                                                  \
    X(FPDFEMB_LoadJpeg2000Decoder, void, , (), ())                                               \
    X(FPDFEMB_LoadPage, FS_RESULT, FPDFERR_ERROR, (FPDFEMB_DOCUMENT a, int b, FPDFEMB_PAGE* c),  \
      (a, b, c))                                                                                 \
    X(FPDFEMB_PageLabelToPageNum, FS_RESULT, FPDFERR_ERROR,                                      \
      (FPDFEMB_DOCUMENT a, const void* b, int* c), (a, b, c))                                    \
    X(FPDFEMB_PageToDevicePoint, void, ,                                                         \
      (FPDFEMB_PAGE a, int b, int c, int d, int e, int f, FPDFEMB_POINT* g),                     \
      (a, b, c, d, e, f, g))                                                                     \
    X(FPDFEMB_SetFontMapper, FS_RESULT, FPDFERR_ERROR, (FPDFEMB_FONT_MAPPER * a), (a))           \
    X(FPDFEMB_StartLoadDocument, FS_RESULT, FPDFERR_ERROR,                                       \
      (FPDFEMB_FILE_ACCESS * a, const char* b, FPDFEMB_DOCUMENT* c, FPDFEMB_PAUSE d),            \
      (a, b, c, d))                                                                              \
    X(FPDFEMB_StartParse, FS_RESULT, FPDFERR_ERROR, (FPDFEMB_PAGE a, int b, FPDFEMB_PAUSE c),    \
      (a, b, c))                                                                                 \
    X(FPDFEMB_StartRender, FS_RESULT, FPDFERR_ERROR,                                             \
      (FPDFEMB_BITMAP a, FPDFEMB_PAGE b, int c, int d, int e, int f, int g, int h,               \
       FPDFEMB_RECT* i, FPDFEMB_PAUSE j),                                                        \
      (a, b, c, d, e, f, g, h, i, j))

// The process-wide binding record: the library handle and one address per entry point, all
// null until the library is opened.
struct SdkBindingRecord {
    // Non-null means the library is open. This one field decides whether loading is skipped, what
    // sdkAvailable answers and whether there is anything to close at exit.
    void* handle;
// Declares a function pointer named after its entry: FPDFEMB_ClosePage becomes a field of type
// FS_RESULT (*)(FPDFEMB_PAGE). Parameter types must match the engine's, as calls go through this
// type unchecked.
#define QZ_PDF_SDK_POINTER(name, result, failure, params, args) result(*name) params;
    QZ_PDF_SDK_ENTRIES(QZ_PDF_SDK_POINTER)
#undef QZ_PDF_SDK_POINTER
};

// Static storage starts out as zeros, so the handle and addresses are null even before the
// registrar runs.
SdkBindingRecord g_sdkBinding;

// Does nothing when no entry point was ever used or the library could not be opened, since the
// handle is then still null.
void closeSdkLibraryAtExit() {
    if (g_sdkBinding.handle) {
        dlclose(g_sdkBinding.handle);
        // The addresses point into the library just closed, so they are cleared along with the
        // handle. Otherwise a call made later during exit would jump into unmapped code.
        g_sdkBinding = SdkBindingRecord{};
    }
}

// Registered while the library itself is loaded, before any of the entry points can run.
struct SdkBindingRegistrar {
    SdkBindingRegistrar() {
        g_sdkBinding = SdkBindingRecord{};
        std::atexit(closeSdkLibraryAtExit);
    }
};
// Exists for its constructor, which runs during static initialisation. It stands after the record
// it resets, as objects in one source file are initialised in order of definition.
SdkBindingRegistrar g_sdkBindingRegistrar;

// Fills the record on the first successful call and returns at once after that. A failed dlopen
// leaves the handle null, so the next call tries again, and a library that appears later is still
// picked up.
void loadSdkLibrary() {
    if (g_sdkBinding.handle) return;
    // The fixed path goes through qzDevicePath first, and the file opened is the one it answers.
    std::string path = qzDevicePath(PruvetPDF::kSdkLibraryPath);
    // Lazy binding puts off resolving the library's own undefined functions until they are first
    // called.
    void* handle = dlopen(path.c_str(), RTLD_LAZY);
    if (!handle) return;
    g_sdkBinding.handle = handle;
// Spells the entry's name as a string for dlsym and casts the result to the field's type. A
// missing symbol gives null, which is stored as it is and makes that one forwarder answer its
// failure value while the others keep working. Searching through the handle, and not the whole
// process, finds the engine's function instead of the forwarder of the same name.
#define QZ_PDF_SDK_RESOLVE(name, result, failure, params, args) \
    g_sdkBinding.name = reinterpret_cast<result(*) params>(dlsym(handle, #name));
    QZ_PDF_SDK_ENTRIES(QZ_PDF_SDK_RESOLVE)
#undef QZ_PDF_SDK_RESOLVE
}

}  // namespace

namespace PruvetPDF {

// Reports without opening anything: before the first use it answers false and 0. With the library
// open and two symbols missing, it answers true and 30.
SdkBindingState sdkBindingState() {
    SdkBindingState state;
    state.loaded = g_sdkBinding.handle != nullptr;
#define QZ_PDF_SDK_COUNT(name, result, failure, params, args) \
    if (g_sdkBinding.name) ++state.resolved;
    QZ_PDF_SDK_ENTRIES(QZ_PDF_SDK_COUNT)
#undef QZ_PDF_SDK_COUNT
    return state;
}

// True says that the library is open, not that every entry point was found; sdkBindingState gives
// that count.
bool sdkAvailable() {
    loadSdkLibrary();
    return g_sdkBinding.handle != nullptr;
}

}  // namespace PruvetPDF

// The entry points themselves stay inside this library, so that a host that also links the
// engine keeps its own and ours keep ours.
#define QZ_PDF_SDK_DEFINE(name, result, failure, params, args)            \
    extern "C" __attribute__((visibility("hidden"))) result name params { \
        loadSdkLibrary();                                                 \
        if (!g_sdkBinding.name) return failure;                           \
        return g_sdkBinding.name args;                                    \
    }
// Emits one C function per table row. Void rows leave the failure column empty, so their early
// exit becomes a bare return, and returning the call's void result is valid C++.
// FPDFEMB_GetPageCount answers 0 on failure, so a caller sees a document without pages and not an
// error status.
QZ_PDF_SDK_ENTRIES(QZ_PDF_SDK_DEFINE)
#undef QZ_PDF_SDK_DEFINE
