// The PDF engine's start, memory and font callbacks, cache release and shutdown.
#include "PdfEngine.h"

#include <boost/shared_ptr.hpp>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "PdfLog.h"
#include "SdkBinding.h"

namespace PruvetPDF {

namespace {

// Read and changed only under the engine lock, by initialize and shutdown.
bool g_engineInitialized = false;

boost::shared_ptr<IExternalFontProvider>& fontProvider() {
    static boost::shared_ptr<IExternalFontProvider> provider;
    return provider;
}

void* engineAlloc(FPDFEMB_MEMMGR_EX*, unsigned int size) {
    return std::malloc(size);
}
void* engineRealloc(FPDFEMB_MEMMGR_EX*, void* pointer, unsigned int size) {
    return std::realloc(pointer, size);
}
void engineFree(FPDFEMB_MEMMGR_EX*, void* pointer) {
    std::free(pointer);
}

// The records live as long as the process: the engine keeps their addresses.
FPDFEMB_MEMMGR_EX g_engineMemory;
FPDFEMB_FONT_MAPPER g_engineFontMapper;

}  // namespace

boost::recursive_mutex& engineMutex() {
    static boost::recursive_mutex mutex;
    return mutex;
}

FS_RESULT onEngineOutOfMemory(FPDFEMB_MEMMGR_EX*) {
    logError("* * Out of memory in PDF engine; freeing caches");
    return FPDFEMB_FreeCaches();
}

// Translates the flag bits into the provider's arguments: bit 1 means fixed pitch, bit 2 being
// clear means sans serif, and bit 64 means italic. Flags of 66 (64 + 2) thus ask for a
// proportional, serif, italic font.
int mapEngineFont(FPDFEMB_FONT_MAPPER*, const char* name, int charset, unsigned int flags, int,
                  char* path, int* faceIndex) {
    // This local copy keeps the provider alive until the call ends, even if another one is
    // installed meanwhile.
    boost::shared_ptr<IExternalFontProvider> provider = fontProvider();
    if (!provider) return 0;
    std::string file = provider->getFontFile(charset, (flags & 1) != 0, (flags & 2) == 0,
                                             (flags & 64) != 0, std::string(name ? name : ""));
    // A path that does not fit the engine's buffer with its NUL is refused, never cut.
    if (file.empty() || file.size() >= FPDFEMB_FONT_PATH_SIZE) return 0;
    // The extra byte is the terminating NUL; the size check above has left room for it.
    std::memcpy(path, file.c_str(), file.size() + 1);
    *faceIndex = 0;
    return 1;
}

// A missing library throws before anything is set up and leaves the flag false, so a later call
// tries again from the start.
void initialize() {
    EngineLock lock;
    if (g_engineInitialized) return;
    if (!sdkAvailable()) {
        throw std::runtime_error(std::string("PDF engine library missing: ") + kSdkLibraryPath);
    }
    // The record is cleared and completely filled before FPDFEMB_InitEx receives its address,
    // since the engine may allocate through it from then on.
    g_engineMemory = FPDFEMB_MEMMGR_EX{};
    g_engineMemory.size = sizeof(FPDFEMB_MEMMGR_EX);
    g_engineMemory.Alloc = engineAlloc;
    g_engineMemory.OutOfMemory = onEngineOutOfMemory;
    g_engineMemory.Realloc = engineRealloc;
    g_engineMemory.Free = engineFree;
    FPDFEMB_InitEx(&g_engineMemory);
    FPDFEMB_LoadJbig2Decoder();
    FPDFEMB_LoadJpeg2000Decoder();
    FPDFEMB_LoadCMap_CNS();
    FPDFEMB_LoadCMap_GB();
    FPDFEMB_LoadCMap_Japan();
    FPDFEMB_LoadCMap_Korea();
    // The mapper is static for the same reason as the memory record: the engine is given its
    // address, not a local that would vanish on return.
    g_engineFontMapper = FPDFEMB_FONT_MAPPER{mapEngineFont, nullptr};
    FPDFEMB_SetFontMapper(&g_engineFontMapper);
    // Set last, so that the flag is true only once the decoders, character maps and font mapper
    // have been installed.
    g_engineInitialized = true;
}

void freeCaches() {
    EngineLock lock;
    FPDFEMB_FreeCaches();
}

int getExtraMemoryUsed() {
    EngineLock lock;
    return FPDFEMB_GetExtralMemoryUsedSize();
}

void setExternalFontProvider(IExternalFontProvider* provider) {
    // Ownership passes to the shared pointer, so the provider must come from new and the caller
    // must not delete it. Null removes the current provider, after which mapEngineFont answers 0.
    fontProvider().reset(provider);
}

void shutdown() {
    EngineLock lock;
    // The provider does not survive a restart: after the next initialize, a host has to set it
    // again or mapEngineFont finds none.
    fontProvider().reset();
    FPDFEMB_Exit();
    g_engineInitialized = false;
}

}  // namespace PruvetPDF
