// The entry points through which the renderer reaches the font system: font start-up and
// shutdown, a document's embedded fonts, and the font of a style (its family list resolved to
// a face, and the face to an instance at the style's size).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qz/fonts/FontTraits.h"
#include "qz/tables/FontFallbackTables.h"
#include "qzds/StringTable.h"

namespace qzio {
class __SimpleIStream_File;
}

namespace qz::fontaccess {

class IFont;
class FontInstance;

// The text layout's language record as the font searches use it: its 8-bit language code,
// and its first field, which is handed on to the factory's fallback request unchanged.
struct LanguageRecord {
    uint32_t firstField = 0;
    Lang code = 45;
};

// What the style-font code reads from a render property list (and, through it, from its
// section and layout settings).
class IRenderPropertyList {
  public:
    enum class BaselineStyle { Normal, Superscript, Subscript };

    virtual ~IRenderPropertyList() = default;

    // The text of font_family when it is a string value ("" for an empty one).
    virtual std::optional<std::string> fontFamily() = 0;
    // Whether the list belongs to a render section.
    virtual bool inSection() = 0;
    // The text of font_family on the section's base style when it is a string value.
    virtual std::optional<std::string> sectionBaseFontFamily() = 0;
    virtual FontTraits traits() = 0;
    // The identity of the text wrapper that owns the list: the document key.
    virtual DocumentKey documentKey() = 0;
    virtual LanguageRecord language() = 0;
    // Dots per inch; 72 when unset.
    virtual float dpi() = 0;
    virtual float computeFontSize() = 0;
    // A third of the section's content extent for one column (only asked inside a section).
    virtual float sectionThirdOfContentExtent() = 0;
    virtual BaselineStyle baselineStyle() = 0;
    // The optional integer pair of the section's layout settings.
    virtual std::optional<std::pair<int32_t, int32_t>> layoutSettingPair() = 0;
};

// 1001 once the Cairo factory is installed and the built-in fonts registered.
int initializeFonts();
void shutdownFonts();

// Registers one font resource of a document under its key (nothing for key 0 or no file).
void addDocumentFont(DocumentKey key, std::shared_ptr<qzio::__SimpleIStream_File> file,
                     const qzds::ImmutableString& family, SymbolID weight, SymbolID style,
                     SymbolID stretch);
bool hasFamilyFont(const qzds::ImmutableString& family, DocumentKey key);
FontMatch fallbackFontForText(const std::vector<uint32_t>& codePoints,
                              const LanguageRecord& language, ScriptCode script,
                              const void* further, const FontTraits& traits);
FontMatch fallbackFontForScript(const LanguageRecord& language, ScriptCode script,
                                const FontTraits& traits);
std::shared_ptr<IFont> fontForFamilyList(DocumentKey key, const char* list,
                                         const FontTraits& traits, const char* defaultFamily,
                                         Lang language);
std::shared_ptr<IFont> resolveFamilyList(DocumentKey key, const char* list,
                                         const FontTraits& traits, const char* defaultFamily,
                                         Lang language);
std::shared_ptr<IFont> fontForStyle(IRenderPropertyList& style);
std::shared_ptr<FontInstance> instanceForStyle(IRenderPropertyList& style, int orientation);

// Whether a diagnostic of the level is printed; by default levels up to 2.
void setFontLogGate(std::function<bool(int)> gate);

}  // namespace qz::fontaccess

namespace qz {
// Drops a document's fonts and its memory of families that found nothing.
void releaseDocumentFonts(fontaccess::DocumentKey key);
}  // namespace qz
