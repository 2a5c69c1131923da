// The entry points through which the renderer reaches the font system: font start-up and
// shutdown, a document's embedded fonts, and the font of a style.
#include "qz/render/content/StyleFonts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "qz/fonts/CairoFont.h"
#include "qz/fonts/Font.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontSetup.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/OrientedPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/content/StyleSymbols.h"
#include "qz/base/RenderLog.h"
#include "qz/tables/Language.h"
#include "qz/fonts/FontTraitNames.h"

namespace qz::fontaccess {

namespace {

// Finds the font for a style: instanceForStyle reads the traits, takes the face from the style's
// family list and asks it for an instance at the computed size. The list is split into names, and
// each is tried against the registered faces, the generic families and the platform, with the
// language's default face as the last resort. Names that yield nothing are remembered here per
// document, under the mutex, and skipped from then on. Fonts must be initialized first, since
// without a factory no family name is tried, and a document's own fonts should be added before its
// styles are resolved.
struct MissingFamilies {
    std::mutex mutex;
    std::unordered_map<DocumentKey, std::unordered_set<std::string>> byDocument;
};

MissingFamilies& missing() {
    static MissingFamilies m;
    return m;
}

// The default gate follows the renderer's log level. No lock guards the function, so replace it
// before other threads resolve fonts, and do not set an empty one, as calling that throws.
std::function<bool(int)>& logGate() {
    static std::function<bool(int)> gate = [](int level) { return isLogLevelEnabled(level); };
    return gate;
}

bool isMissing(DocumentKey key, const std::string& name) {
    MissingFamilies& m = missing();
    std::lock_guard lock(m.mutex);
    // Looks up with find() and not with the index operator, which would add an empty set for each
    // document merely asked about.
    const auto it = m.byDocument.find(key);
    return it != m.byDocument.end() && it->second.count(name) != 0;
}

void markMissing(DocumentKey key, const std::string& name) {
    MissingFamilies& m = missing();
    std::lock_guard lock(m.mutex);
    m.byDocument[key].insert(name);
}

// The bytes are cast to unsigned char because isspace is undefined for negative values, which the
// bytes of non-ASCII names can be. A piece of nothing but blanks gives an empty string.
std::string trimmed(const std::string& piece) {
    size_t begin = 0;
    size_t end = piece.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(piece[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(piece[end - 1]))) --end;
    return piece.substr(begin, end - begin);
}

std::vector<std::string> splitFamilyList(const std::string& list) {
    std::vector<std::string> names;
    size_t start = 0;
    // Runs up to and including the end of the text so that the last name, which no separator
    // follows, is taken too. Empty and blank pieces are dropped, so an empty list gives no names.
    while (start <= list.size()) {
        size_t comma = list.find(kFamilyListSeparator, start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) {
            std::string name = trimmed(list.substr(start, comma - start));
            if (!name.empty()) names.push_back(std::move(name));
        }
        start = comma + 1;
    }
    return names;
}

// One piece of a family list: a registered face, a generic family, or a platform face.
std::shared_ptr<IFont> fontForFamilyName(DocumentKey key, const std::string& name,
                                         const FontTraits& traits, Lang language,
                                         IFontFactory& factory) {
    const FontMatch m = FontAccess::getFont(name, traits, key);
    // Only a face that matches the requested traits ends the search here; a looser match is kept
    // in m and weighed against the platform's face further down.
    if (m.found() && sameFaceKey(m.traits, traits)) return m.font;
    // Tested after the registry, so a registered face with a matching key wins over a generic
    // family of the same name.
    const FontGeneric generic = genericOfFamilyName(name);
    if (generic != kGenericNone) {
        FontMatch g = FontFallback::getGenericFont(generic, language, traits);
        if (g.found()) return g.font;
    }
    auto platform = factory.createPlatformFont(name, traits, name, false);
    // A platform face is taken at once only when it fits the traits and has layout tables.
    // Registering it puts it under the requested name and traits for later lookups.
    if (platform && sameFaceKey(platform->getTraits(), traits) && platform->hasLayoutTables()) {
        return FontAccess::registerFont(name, traits, platform, key);
    }
    if (m.found()) {
        std::shared_ptr<IFont> chosen = m.font;
        if (platform) {
            const bool platformLacksLayout = !platform->hasLayoutTables();
            // The platform's face replaces the registered one only when it is strictly closer to
            // the traits and no layout tables are lost by the swap. With distances 3 for the
            // registered face and 1 for the platform's, the platform wins, unless it alone lacks
            // the tables; equal distances keep the registered face.
            if (!(platformLacksLayout && m.font->hasLayoutTables()) &&
                traitDistance(platform->getTraits(), traits) <
                    traitDistance(m.font->getTraits(), traits)) {
                chosen = platform;
            }
        }
        return FontAccess::registerFont(name, traits, chosen, key);
    }
    // With nothing registered under the name, even an ill-fitting platform face is better than
    // moving on to the next family.
    if (platform) return FontAccess::registerFont(name, traits, platform, key);
    return nullptr;
}

Lang languageCodeOf(const Language* language) {
    return language != nullptr ? language->getCode() : Language::kEnglish;
}

// The text of a font_family string value ("" when empty); none for other values.
// The string table the style's texts are interned in: the book's, found on the nearest list that
// has the book (a run's list made without the book holds texts of its book's paragraphs), else
// the style's own.
const qzds::IStringTable* styleStringTable(RenderPropertyList const& owner) {
    for (const RenderPropertyList* l = &owner; l != nullptr; l = l->getParent().get()) {
        const auto& properties = l->getProperties();
        if (properties && properties->getBook() != nullptr) return properties->getStringTable();
    }
    const auto& own = owner.getProperties();
    return own ? own->getStringTable() : nullptr;
}

// The two kinds of "nothing" lead to different fonts: callers replace no value with "serif", while
// an empty string passes through as an empty list and ends at the language's default face.
std::optional<std::string> familyListOf(qzsdk::PropertyValue const& value,
                                        RenderPropertyList const& owner) {
    if (!value.isString()) return std::nullopt;
    int length = 0;
    const char* text = value.asRawString(styleStringTable(owner), length);
    if (text == nullptr || length <= 0) return std::string();
    return std::string(text, static_cast<size_t>(length));
}

// The first face of the family list that the document registered itself; null for none.
std::shared_ptr<IFont> embeddedFaceOf(DocumentKey key, const std::string& list,
                                      const FontTraits& traits) {
    if (key == 0) return nullptr;
    for (const std::string& name : splitFamilyList(list)) {
        const FontMatch m = FontAccess::getFont(name, traits, key);
        // The lookup can also return a face that is not the document's, so the owner is compared
        // as well.
        if (m.found() && m.documentId == key && m.font->hasFace()) return m.font;
    }
    return nullptr;
}

}  // namespace

void setFontLogGate(std::function<bool(int)> gate) {
    logGate() = std::move(gate);
}

int initializeFonts() {
    FontSetup::initialize(std::make_shared<CairoFontFactory>(), true);
    return 1001;
}

void shutdownFonts() {
    {
        // The lock covers only the clearing and is released before the font system shuts down.
        // Forgetting the names lets them be tried again after a new start.
        std::lock_guard lock(missing().mutex);
        missing().byDocument.clear();
    }
    FontSetup::shutdown();
}

void addDocumentFont(DocumentKey key, std::shared_ptr<qzio::__SimpleIStream_File> file,
                     const qzds::ImmutableString& family, SymbolID weight, SymbolID style,
                     SymbolID stretch) {
    // Key 0 stands for "no document", so a font could not be tied to anything and is ignored, as
    // is a missing file.
    if (key == 0 || !file) return;
    const FontTraits traits(weightFromSymbol(weight), slantFromSymbol(style),
                            stretchFromSymbol(stretch), kGenericNone);
    const char* name = family.cstring();
    auto face = FontAccess::addDocumentFontStream(name != nullptr ? name : "", traits, key,
                                                  std::move(file));
    // Marks the face as coming from the document and not from the system; there may be no face to
    // mark if the stream gave none.
    if (face) face->setInstalled(false);
}

bool hasFamilyFont(const qzds::ImmutableString& family, DocumentKey key) {
    const char* name = family.cstring();
    return FontAccess::getFont(name != nullptr ? name : "", FontTraits(), key).found();
}

FontMatch fallbackFontForText(const std::vector<uint32_t>& codePoints, const Language* language,
                              ScriptCode script, const void* further, const FontTraits& traits) {
    const Lang code = languageCodeOf(language);
    FontMatch m = FontFallback::getFontForText(codePoints, code, script, traits);
    if (m.found()) return m;
    // Asked only when the fallback tables have nothing. Just the font of the match is filled in,
    // so the other fields still hold what the failed lookup left.
    if (const auto factory = FontSetup::getFactory()) {
        // The factory's language word carries the record's code: a record's tag pointer does
        // not fit in it.
        m.font = factory->createFallbackFont(codePoints, traits, further, code);
    }
    return m;
}

FontMatch fallbackFontForScript(const Language* language, ScriptCode script,
                                const FontTraits& traits) {
    return FontFallback::getFontForScript(languageCodeOf(language), script, traits);
}

std::shared_ptr<IFont> fontForFamilyList(DocumentKey key, const char* list,
                                         const FontTraits& traits, const char* defaultFamily,
                                         Lang language) {
    const auto factory = FontSetup::getFactory();
    // A style without a document key gets no face from this function; resolveFamilyList() then
    // gives it the language's default.
    if (list == nullptr || key == 0 || !factory) return nullptr;
    std::string text(list);
    if (defaultFamily != nullptr) {
        // The keyword is replaced before the text is split, so a default that is itself a list
        // contributes each of its names in place. Only the first occurrence is replaced.
        const size_t at = text.find(kDefaultFamilyKeyword);
        if (at != std::string::npos) text.replace(at, kDefaultFamilyKeywordLength, defaultFamily);
    }
    for (const std::string& name : splitFamilyList(text)) {
        if (isMissing(key, name)) continue;
        if (auto face = fontForFamilyName(key, name, traits, language, *factory)) return face;
        // Spares the registry and the platform another search for the same name. The mark holds
        // for the whole document, whatever the traits, until releaseDocumentFonts() or
        // shutdownFonts() clears it.
        markMissing(key, name);
    }
    return nullptr;
}

std::shared_ptr<IFont> resolveFamilyList(DocumentKey key, const char* list,
                                         const FontTraits& traits, const char* defaultFamily,
                                         Lang language) {
    // An empty list is only logged, when the gate lets level 2 through; the search goes on and
    // ends at the default face.
    if ((list == nullptr || *list == '\0') && logGate()(2)) {
        std::fputs("QZ-ERROR:   No font name\n", stdout);
        std::fflush(stdout);
    }
    auto face = fontForFamilyList(key, list, traits, defaultFamily, language);
    // A face object without a loaded face is no use for drawing, so it counts as not found.
    if (face && face->hasFace()) return face;
    return FontFallback::getLanguageDefaultFont(traits, language).font;
}

DocumentKey documentKeyOf(RenderPropertyList const& style) {
    // The key is the address of the text wrapper, 0 when there is none. It identifies the document
    // only while that object lives.
    return reinterpret_cast<DocumentKey>(style.getTextWrapper());
}

// Prefers the style's own key, then climbs from the style to its ancestors and takes the first
// book found, looking at a list's properties before its section. 0 means that no list on the way
// knows a book.
DocumentKey bookKeyOf(RenderPropertyList const& style) {
    if (const DocumentKey key = documentKeyOf(style)) return key;
    for (const RenderPropertyList* l = &style; l != nullptr; l = l->getParent().get()) {
        const auto& properties = l->getProperties();
        if (properties && properties->getBook() != nullptr)
            return reinterpret_cast<DocumentKey>(properties->getBook());
        const RenderDocSection* section = l->getRenderContext();
        if (section != nullptr && section->getBook())
            return reinterpret_cast<DocumentKey>(section->getBook().get());
    }
    return 0;
}

namespace {

// The face of a style whose traits the caller has read.
std::shared_ptr<IFont> faceForStyle(RenderPropertyList const& style, const FontTraits& traits) {
    const std::string list =
        familyListOf(style.getProperty(sym::kFontFamily), style).value_or("serif");
    // A style made without its book's key (a run's list) still reaches the fonts the book
    // embeds: the first family of the list that the book brings is its face.
    if (documentKeyOf(style) == 0) {
        // Has to come before the ordinary search, which with key 0 can only end at the language's
        // default face.
        if (auto face = embeddedFaceOf(bookKeyOf(style), list, traits)) return face;
    }
    std::string defaultFamily;
    RenderDocSection* section = style.getRenderContext();
    // The section's base family is read only when the list contains the keyword. Without a
    // section, or with an empty base family, a null default is passed on and the keyword stays in
    // the text as an ordinary name.
    if (list.find(kDefaultFamilyKeyword) != std::string::npos && section != nullptr) {
        std::optional<std::string> base;
        if (const auto& baseList = section->getPropertyList()) {
            base = familyListOf(baseList->getProperty(sym::kFontFamily), *baseList);
        }
        defaultFamily = base.value_or("serif");
    }
    return resolveFamilyList(documentKeyOf(style), list.c_str(), traits,
                             defaultFamily.empty() ? nullptr : defaultFamily.c_str(),
                             languageCodeOf(style.getLanguage()));
}

}  // namespace

std::shared_ptr<IFont> fontForStyle(RenderPropertyList const& style) {
    return faceForStyle(style, traitsFromStyle(&style));
}

std::shared_ptr<FontInstance> instanceForStyle(RenderPropertyList const& style, int orientation) {
    const int dpi = style.getDpi();
    // Set before the face is looked up, because that lookup may have the factory create a platform
    // face.
    if (const auto factory = FontSetup::getFactory()) factory->setDpi(static_cast<float>(dpi));
    const FontTraits traits = traitsFromStyle(&style);
    const auto face = faceForStyle(style, traits);
    if (!face) return nullptr;
    // For a relative size this resolves the parent list's font first, so a call for one run can
    // run through its ancestors.
    float size = RunFontInfo::computeFontSize(style);
    RenderDocSection* section = style.getRenderContext();
    // Caps the size by the section's content extent: a computed 200 with a cap of 150 gives 150.
    // Without a section the size is not limited.
    if (section != nullptr) size = std::min(size, section->getThirdOfContentExtent(1));
    FontInstanceParams params;
    params.size = size;
    params.dpi = static_cast<float>(dpi);
    params.settingValue = section != nullptr ? sectionSettingPairValue(*section).value_or(0) : 0;
    const qzsdk::PropertyValue baseline = style.getProperty(sym::kBaselineStyle);
    params.baselineStyle = 0;
    // Superscript gives 1 and subscript 2; other symbols and other kinds of value stay at 0.
    if (baseline.getKind() == qzsdk::PropertyValue::kSymbol) {
        if (baseline.getPayload() == sym::kSuperscript) params.baselineStyle = 1;
        if (baseline.getPayload() == sym::kSubscript) params.baselineStyle = 2;
    }
    // Hinting is switched off for orientation 1 alone. The value is the orientation mode
    // RunFontInfo passes in, which is why changing that mode discards the font.
    params.noHinting = orientation == 1;
    params.traits = traits;
    params.orientation = orientation;
    return face->getInstance(params);
}

}  // namespace qz::fontaccess

namespace qz {

// To be called before the object behind the key goes away: keys are addresses, and a later
// document at the same address would otherwise meet the old one's faces and missing names. The
// lock is released before the faces are removed.
void releaseDocumentFonts(fontaccess::DocumentKey key) {
    {
        std::lock_guard lock(fontaccess::missing().mutex);
        fontaccess::missing().byDocument.erase(key);
    }
    fontaccess::FontAccess::removeDocumentFaces(key);
}

}  // namespace qz
