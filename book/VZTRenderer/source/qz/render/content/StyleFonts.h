// The entry points through which the renderer reaches the font system: font start-up and
// shutdown, a document's embedded fonts, and the font of a style (its family list resolved to
// a face, and the face to an instance at the style's size).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qz/fonts/FontTraits.h"
#include "qz/fonts/FontFallbackTables.h"
#include "qzds/StringTable.h"

namespace qzio {
class __SimpleIStream_File;
}

namespace qz {
class Language;
class RenderPropertyList;
}  // namespace qz

namespace qz::fontaccess {

class IFont;
class FontInstance;

// 1001 once the Cairo factory is installed and the built-in fonts registered.
int initializeFonts();
void shutdownFonts();

// Registers one font resource of a document under its key (nothing for key 0 or no file).
void addDocumentFont(DocumentKey key, std::shared_ptr<qzio::__SimpleIStream_File> file,
                     const qzds::ImmutableString& family, SymbolID weight, SymbolID style,
                     SymbolID stretch);
bool hasFamilyFont(const qzds::ImmutableString& family, DocumentKey key);
FontMatch fallbackFontForText(const std::vector<uint32_t>& codePoints, const Language* language,
                              ScriptCode script, const void* further, const FontTraits& traits);
FontMatch fallbackFontForScript(const Language* language, ScriptCode script,
                                const FontTraits& traits);
std::shared_ptr<IFont> fontForFamilyList(DocumentKey key, const char* list,
                                         const FontTraits& traits, const char* defaultFamily,
                                         Lang language);
std::shared_ptr<IFont> resolveFamilyList(DocumentKey key, const char* list,
                                         const FontTraits& traits, const char* defaultFamily,
                                         Lang language);
// The face of a style's family list (font_family, "serif" when it holds no text) at the
// style's traits, for the style's document and language.
std::shared_ptr<IFont> fontForStyle(RenderPropertyList const& style);
// The face of the style at its font size (capped inside a section), baseline style, dots per
// inch and orientation (1 vertical).
std::shared_ptr<FontInstance> instanceForStyle(RenderPropertyList const& style, int orientation);

// The document key of a style: the identity of the text wrapper that owns it.
DocumentKey documentKeyOf(RenderPropertyList const& style);
// The key of the book a style belongs to, under which the book's embedded fonts are kept: its
// document key, else the book of the nearest list above it that has one or of its render
// context; 0 for none.
DocumentKey bookKeyOf(RenderPropertyList const& style);

// Whether a diagnostic of the level is printed; by default levels up to 2.
void setFontLogGate(std::function<bool(int)> gate);

}  // namespace qz::fontaccess

namespace qz {
// Drops a document's fonts and its memory of families that found nothing.
void releaseDocumentFonts(fontaccess::DocumentKey key);
}  // namespace qz
