// The factory of the Cairo font back end: makes font faces from files and streams, over a
// FreeType library of its own.
#include <cstdlib>

#include "qz/fonts/CairoFont.h"
#include "qz/fonts/FontSetup.h"

namespace qz::fontaccess {

namespace {

void* allocateBlock(FT_Memory, long size) {
    return std::malloc(size_t(size));
}

void freeBlock(FT_Memory, void* block) {
    std::free(block);
}

void* reallocateBlock(FT_Memory, long, long newSize, void* block) {
    return std::realloc(block, size_t(newSize));
}

// The library keeps a pointer to its memory record, and faces that cairo still holds keep the
// library alive after the factory is gone; so the record lives as long as the process.
FT_Memory processMemory() {
    static FT_MemoryRec_ memory{nullptr, allocateBlock, freeBlock, reallocateBlock};
    return &memory;
}

}  // namespace

CairoFontFactory::CairoFontFactory() {
    if (FT_New_Library(processMemory(), &library_) == 0) {
        FT_Add_Default_Modules(library_);
    } else {
        library_ = nullptr;
    }
}

CairoFontFactory::~CairoFontFactory() {
    // Faces still alive hold their own reference to the library.
    if (library_ != nullptr) FT_Done_Library(library_);
}

void CairoFontFactory::setDpi(float /*dpi*/) {}

bool CairoFontFactory::setRenderOption(bool /*option*/) {
    return false;
}

std::shared_ptr<IFont> CairoFontFactory::createFont(const std::string& familyName,
                                                    const FontTraits& traits,
                                                    const std::string& path) {
    if (library_ == nullptr) return nullptr;
    const std::string resolved = FontSetup::resolveFontFile(path);
    if (resolved.empty()) return nullptr;
    return std::make_shared<CairoFont>(familyName, traits, library_, resolved);
}

std::shared_ptr<IFont> CairoFontFactory::createFontFromStream(const std::string& familyName,
                                                              const FontTraits& traits,
                                                              std::shared_ptr<FontStream> stream) {
    if (library_ == nullptr || !stream || !stream->isValid()) return nullptr;
    return std::make_shared<CairoFont>(familyName, traits, library_, std::move(stream));
}

std::shared_ptr<IFont> CairoFontFactory::createPlatformFont(const std::string&, const FontTraits&,
                                                            const std::string&, bool) {
    return nullptr;
}

std::shared_ptr<IFont> CairoFontFactory::createFallbackFont(const std::vector<uint32_t>&,
                                                            const FontTraits&, const void*,
                                                            uint32_t) {
    return nullptr;
}

}  // namespace qz::fontaccess
