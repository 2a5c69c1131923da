// The font registry: font families and their faces, substitute names, the default family,
// document fonts, and font start-up and shutdown.
#include <cctype>
#include <shared_mutex>
#include <unordered_map>

#include "qz/fonts/CairoFont.h"
#include "qz/fonts/Font.h"
#include "qz/fonts/FontAccess.h"
#include "qz/fonts/FontFamily.h"
#include "qz/fonts/FontSetup.h"
#include "qz/fonts/SimpleFontStream.h"
#include "qzds/StringTable.h"

namespace qz::fontaccess {

namespace {

struct Registry {
    // Guards families and substitutes: lookups from layout threads read them while the
    // host adds families. Taken after the registry lock where both are held.
    std::shared_mutex mapMutex;
    std::unordered_map<std::string, std::shared_ptr<FontFamily>> families;
    FontSubstituteMap substitutes;
    std::mutex configMutex;  // the configured lists and the default name
    std::string defaultFamily;
    FontFamilyList configured;
    AlteredFontFamilyList configuredAltered;
};

Registry& registry() {
    static Registry r;
    return r;
}

[[maybe_unused]] Registry& kCreatedAtLoad = registry();

void lowerInPlace(std::string& s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
}

constexpr const char* kFamilyNames[] = {
    "",
    "quorin halden",
    "quorin halden light",
    "quorin halden bold",
    "baskerville",
    "solvenda",
    "caecilia",
    "caecilia condensed",
    "futura",
    "georgia",
    "helvetica neue",
    "helvetica neue light",
    "helvetica neue lt",
    "lucida sans",
    "opendyslexic",
    "palatino",
    "source code pro",
    "PruvetBlackboxC",
    "exo",
    "exo light",
    "great vibes",
    "special elite",
    "TBMincho",
    "TBGothic",
    "TsukushiMincho",
    "STZhongyuan",
    "STHeiti",
    "STKaiti",
    "STBShusong",
    "MYing Hei S",
    "STHeitiTC",
    "STKaitiTC",
    "STSongTC",
    "STYuanTC",
    "Song T",
    "MYing Hei T",
    "MT Chinese Surrogates",
    "Noto Sans TC",
    "HYMyeongJo",
    "HYGothic",
    "ITF Devanagari",
    "New Malayalam MN",
    "Tamil MN",
    "Saguna Gujarati",
    "Noto Sans Devanagari",
    "Noto Sans Malayalam",
    "Noto Sans Tamil",
    "Noto Sans Gujarati",
    "Noto Sans Bengali",
    "Noto Sans Kannada",
    "Noto Sans Telugu",
    "Sakkal Kitab",
    "Diwan Muna",
    "Noto Naskh Arabic",
    "Noto Kufi Arabic",
    "Noto Nastaliq Urdu",
    "Noto Sans Hebrew",
    "Droid Serif",
    "__code2000__",
    "pruvet symbol",
    "Noto Emoji",
    "Noto Color Emoji",
};
static_assert(std::size(kFamilyNames) == kFamilyLast + 1);

}  // namespace

const char* familyNameString(FamilyName name) {
    return name >= 0 && name <= kFamilyLast ? kFamilyNames[name] : "";
}

// --- set-up ---

void FontSetup::initialize(std::shared_ptr<IFontFactory> factory, bool loadBuiltIn) {
    setStringTable(qzds::IStringTable::createNewStringTable());
    setFactory(factory ? std::move(factory) : std::make_shared<CairoFontFactory>());
    if (loadBuiltIn) {
        resetToBuiltInConfiguration();
        registerConfiguredFonts(false);
    }
}

void FontSetup::shutdown() {
    clear();
    setFactory(nullptr);
    // Faces still held elsewhere keep their own reference to the table; it goes with them.
    if (qzds::IStringTable* table = getStringTable()) table->release();
    setStringTable(nullptr);
}

void FontSetup::clear() {
    Registry& r = registry();
    std::unordered_map<std::string, std::shared_ptr<FontFamily>> dropped;
    {
        std::lock_guard lock(registryMutex());
        {
            std::unique_lock write(r.mapMutex);
            dropped.swap(r.families);
        }
        clearFontDirsLocked();
    }
    clearFontFiles();
    std::lock_guard config(r.configMutex);
    r.configured.clear();
    r.configuredAltered.clear();
    std::unique_lock write(r.mapMutex);
    r.substitutes.clear();
}

void FontSetup::resetToBuiltInConfiguration() {
    Registry& r = registry();
    {
        std::lock_guard config(r.configMutex);
        r.configured = builtinFontFamilies();
        r.configuredAltered = builtinAlteredFontFamilies();
    }
    std::unique_lock write(r.mapMutex);
    r.substitutes = builtinFontSubstitutes();
}

void FontSetup::swapConfiguration(FontFamilyList& families, AlteredFontFamilyList& altered,
                                  FontSubstituteMap& substitutes) {
    Registry& r = registry();
    {
        std::lock_guard config(r.configMutex);
        r.configured.swap(families);
        r.configuredAltered.swap(altered);
    }
    std::unique_lock write(r.mapMutex);
    r.substitutes.swap(substitutes);
}

void FontSetup::registerConfiguredFonts(bool skipExisting) {
    Registry& r = registry();
    FontFamilyList families;
    AlteredFontFamilyList altered;
    {
        std::lock_guard config(r.configMutex);
        families = r.configured;
        altered = r.configuredAltered;
    }
    for (auto& [name, faces] : families) {
        std::string key = name;
        const auto family = FontAccess::getOrCreateFamily(key);
        for (const FontFileEntry& face : faces) {
            if (skipExisting && family->hasFace(face.traits, 0)) continue;
            family->addFaceFromFile(face, face.traits, 0);
        }
    }
    for (auto& [name, faces] : altered) {
        std::string key = name;
        const auto family = FontAccess::getOrCreateFamily(key);
        for (const AlteredFontFileEntry& face : faces) {
            if (skipExisting && family->hasFace(face.alteredTraits, 0)) continue;
            family->addFaceFromFile(FontFileEntry{face.fileName, face.alteredTraits},
                                    face.originalTraits, face.alteredTraits, 0);
        }
    }
}

void FontSetup::updateFontCache() {
    rescanFontDirs();
    registerConfiguredFonts(true);
}

bool FontSetup::setDefaultFont(FamilyName name) {
    if (name == kFamilyNone) return false;
    {
        std::lock_guard config(registry().configMutex);
        registry().defaultFamily = familyNameString(name);
    }
    return FontAccess::getDefaultFont(FontTraits()).found();
}

bool FontSetup::addApplicationFont(std::string family, FontTraits traits,
                                   std::shared_ptr<FontStream> stream) {
    const FontMatch m = FontAccess::getFont(family, traits, 0);
    if (m.found() && sameFaceKey(m.traits, traits)) return false;
    const auto factory = getFactory();
    if (!factory) return false;
    auto face = factory->createFontFromStream(family, traits, std::move(stream));
    return FontAccess::registerFont(std::move(family), traits, std::move(face), 0) != nullptr;
}

bool FontSetup::addApplicationFonts(const std::list<ApplicationFont>& fonts) {
    bool all = true;
    for (const ApplicationFont& font : fonts) {
        if (font.family == kFamilyNone) continue;
        if (!addApplicationFont(familyNameString(font.family), font.traits, font.stream)) {
            all = false;
        }
    }
    return all;
}

// --- access ---

std::shared_ptr<IFont> FontAccess::addDocumentFont(const std::string& family,
                                                   const FontTraits& traits, DocumentKey documentId,
                                                   const std::string& path) {
    const auto factory = FontSetup::getFactory();
    if (!factory) return nullptr;
    return registerFont(family, traits, factory->createFont(family, traits, path), documentId);
}

std::shared_ptr<IFont> FontAccess::addDocumentFontStream(
    const std::string& family, const FontTraits& traits, DocumentKey documentId,
    std::shared_ptr<qzio::__SimpleIStream_File> file) {
    const auto factory = FontSetup::getFactory();
    if (!factory || !file) return nullptr;
    auto stream = std::make_shared<SimpleFontStream>(std::move(file));
    return registerFont(family, traits, factory->createFontFromStream(family, traits, stream),
                        documentId);
}

std::shared_ptr<IFont> FontAccess::registerFont(std::string family, FontTraits traits,
                                                std::shared_ptr<IFont> font,
                                                DocumentKey documentId) {
    if (!font || !font->hasFace()) return nullptr;
    return getOrCreateFamily(family)->addFace(traits, std::move(font), documentId);
}

std::shared_ptr<FontFamily> FontAccess::getFamily(std::string& name) {
    lowerInPlace(name);
    Registry& r = registry();
    std::shared_lock read(r.mapMutex);
    const auto sub = r.substitutes.find(name);
    if (sub != r.substitutes.end()) {
        name = sub->second;
        lowerInPlace(name);
    }
    const auto it = r.families.find(name);
    return it != r.families.end() ? it->second : nullptr;
}

std::shared_ptr<FontFamily> FontAccess::getOrCreateFamily(std::string& name) {
    lowerInPlace(name);
    std::string copy = name;
    if (auto family = getFamily(copy)) return family;
    auto family = std::make_shared<FontFamily>(name);
    std::lock_guard lock(FontSetup::registryMutex());
    std::unique_lock write(registry().mapMutex);
    // Two threads creating the same family share the first one, so no face added to it
    // is lost with a replaced entry.
    return registry().families.emplace(name, std::move(family)).first->second;
}

FontMatch FontAccess::getFont(std::string name, FontTraits traits, DocumentKey documentId) {
    const auto family = getFamily(name);
    if (!family) return {};
    return family->findFace(traits, documentId);
}

FontMatch FontAccess::getDefaultFont(FontTraits traits) {
    std::string name;
    {
        std::lock_guard config(registry().configMutex);
        name = registry().defaultFamily;
    }
    if (name.empty()) return {};
    return getFont(std::move(name), traits, 0);
}

void FontAccess::removeDocumentFaces(DocumentKey documentId) {
    std::vector<std::shared_ptr<FontFamily>> families;
    {
        std::shared_lock read(registry().mapMutex);
        for (const auto& [name, family] : registry().families) families.push_back(family);
    }
    for (const auto& family : families) family->removeDocument(documentId);
}

void FontAccess::listFaces(std::list<std::string>& lines) {
    std::vector<std::shared_ptr<FontFamily>> families;
    {
        std::shared_lock read(registry().mapMutex);
        for (const auto& [name, family] : registry().families) families.push_back(family);
    }
    for (const auto& family : families) family->listFaces(lines);
}

}  // namespace qz::fontaccess
