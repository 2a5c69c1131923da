// Font faces: one font file or stream registered under a family name with one set of
// traits: its font tables, baselines, kerning and synthetic styles.
#include "qz/fonts/Font.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "qz/fonts/FontSetup.h"
#include "qz/fonts/IFontFactory.h"
#include "qz/fonts/TableReader.h"

namespace qz::fontaccess {

namespace {

// The three states of the cached answers in anyTable. A plain bool could not tell "no such table"
// from "not looked yet".
constexpr int kUnknown = 0;
constexpr int kYes = 1;
constexpr int kNo = 2;

qzds::ImmutableString internName(const char* name) {
    // A null name is treated as the empty string, so strlen below gets a valid pointer.
    const char* text = name != nullptr ? name : "";
    if (qzds::IStringTable* table = FontSetup::getStringTable()) {
        return table->registerString(text, -1);
    }
    // Before the font start-up there is no table: keep a private copy.
    return qzds::ImmutableString(text, unsigned(std::strlen(text)));
}

bool isSlanted(uint8_t slant) {
    return slant == kSlantItalic || slant == kSlantOblique;
}

}  // namespace

// One mutex shared by the table loading of all fonts. It is not recursive and is held while
// loadTableDirectory and loadTable run, so neither may call hasTable or getTableData on the way.
std::mutex& fontTableMutex() {
    static std::mutex mutex;
    return mutex;
}

// Maps a weight index to a number on the usual 100 to 1000 scale: 4 gives 400 and 7 gives 700. An
// index past the table counts as 400.
int syntheticWeightValue(uint8_t weight) {
    static constexpr int kValues[] = {100, 200, 300, 380, 400, 500, 600, 700, 800, 900, 1000};
    return weight < std::size(kValues) ? kValues[weight] : 400;
}

int syntheticStretchValue(uint8_t stretch) {
    static constexpr int kValues[] = {80, 90, 100, 110, 120};
    return stretch < std::size(kValues) ? kValues[stretch] : 100;
}

// Works out what has to be imitated because the face lacks it. A slant is added to upright faces
// only, and italic and oblique count as the same.
SyntheticStyle syntheticStyleFor(const FontTraits& face, const FontInstanceParams& params,
                                 bool allowsSyntheticBold) {
    SyntheticStyle style;
    const FontTraits& wanted = params.traits;
    if (isSlanted(wanted.slant) && face.slant == kSlantNormal) style.italic = true;
    if (allowsSyntheticBold && wanted.weight != face.weight) {
        // Negative when a lighter weight is wanted, which also ends as 0 because a face is not
        // thinned. From 400 to 700 gives 300, from 500 to 600 gives nothing, and from 380 to 500
        // gives 120.
        const int delta = syntheticWeightValue(wanted.weight) - syntheticWeightValue(face.weight);
        // A difference of exactly 100 is not worth imitating.
        style.boldDelta = delta < 101 ? 0 : delta;
    }
    if (wanted.stretch != face.stretch) {
        // Width relative to the face's own, in whole percent: 120 wanted from a face of 90 gives
        // 133, the fraction being dropped.
        style.stretchPercent =
            100 * syntheticStretchValue(wanted.stretch) / syntheticStretchValue(face.stretch);
    }
    if (params.noHinting) style.hinting = false;
    return style;
}

Font::Font(const char* familyName, const FontTraits& traits, const std::string& path)
    : traits_(traits), familyName_(internName(familyName)), path_(path) {}

Font::~Font() {
    // The buffers are released with free, so loadTable must return memory from malloc or null.
    // Pointers handed out by getTableData end with the font.
    for (TableEntry& entry : tableDirectory_) std::free(entry.data);
}

// Takes no lock, so it has to run before directoryLoaded_ is set; after that, hasTable reads the
// entries unlocked.
void Font::setTableDirectory(std::vector<TableEntry> entries) {
    tableDirectory_ = std::move(entries);
}

// The first check spares later calls the mutex; the second, under it, keeps a thread that waited
// from loading again. The release store pairs with the acquire load, so a thread that sees the
// flag also sees the entries. The flag is set whatever the load achieved, so it is not retried.
void Font::ensureTableDirectory() {
    if (directoryLoaded_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(fontTableMutex());
    if (!directoryLoaded_.load(std::memory_order_relaxed)) {
        loadTableDirectory();
        directoryLoaded_.store(true, std::memory_order_release);
    }
}

bool Font::hasTable(uint32_t tag) {
    ensureTableDirectory();
    // Entries never change once the directory is loaded; only their buffers do.
    for (const TableEntry& entry : tableDirectory_) {
        if (entry.tag == tag) return true;
    }
    return false;
}

const uint8_t* Font::getTableData(uint32_t tag, uint32_t& length) {
    // Must come before the lock, because it may take the same mutex.
    ensureTableDirectory();
    std::lock_guard lock(fontTableMutex());
    for (TableEntry& entry : tableDirectory_) {
        if (entry.tag != tag) continue;
        // Each table is read when first asked for. A failed load is remembered too, as null with
        // length 0, and is not repeated.
        if (!entry.loaded) {
            entry.data = loadTable(tag, entry.length);
            if (entry.data == nullptr) entry.length = 0;
            entry.loaded = true;
        }
        length = entry.length;
        return entry.data;
    }
    length = 0;
    return nullptr;
}

// True if the font has at least one of the tags. Threads that race on the first call reach the
// same answer, so a plain store is enough.
bool Font::anyTable(std::atomic<int>& answer, std::initializer_list<const char*> tags) {
    const int known = answer.load();
    if (known != kUnknown) return known == kYes;
    bool found = false;
    for (const char* t : tags) {
        // Packs four characters with the first one on top: "GSUB" becomes 0x47535542. Each tag
        // needs all four, hence the trailing space in "SVG ". The casts to uint8_t stop a signed
        // char from spreading its sign bit.
        const uint32_t tag = uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
                             uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
        if (hasTable(tag)) {
            found = true;
            break;
        }
    }
    answer.store(found ? kYes : kNo);
    return found;
}

bool Font::hasLayoutTables() {
    return anyTable(layoutTables_, {"GSUB", "GPOS", "GDEF"});
}

bool Font::hasColorTables() {
    return anyTable(colorTables_, {"COLR", "CPAL", "CBDT", "CBLC", "sbix", "SVG "});
}

bool Font::hasBitmapTables() {
    return anyTable(bitmapTables_, {"EBDT", "EBLC", "EBSC", "CBDT", "CBLC", "sbix"});
}

bool Font::hasVerticalMetrics() {
    return anyTable(verticalMetrics_, {"vmtx"});
}

bool Font::allowsSyntheticBold() {
    // Bold is refused only for installed fonts with bitmap or SVG glyphs; a font that is not
    // installed may be emboldened whatever tables it has.
    return !(isInstalled() && (hasBitmapTables() || hasTable(makeTag("SVG "))));
}

// The return value just says whether a pair was found, 1 or 0; the kerning itself comes back
// through value and overrides, which the early returns leave untouched.
float Font::getKerning(uint16_t left, uint16_t right, float& value, bool& overrides,
                       std::shared_ptr<FontInstance> instance) {
    {
        std::lock_guard lock(kernMutex_);
        // Parsed once, and a missing or unreadable table is remembered as a null kernTable_. The
        // pointer does not change after that, so it can be read outside the lock.
        if (!kernLoaded_) {
            uint32_t length = 0;
            const uint8_t* data = getTableData(makeTag("kern"), length);
            if (auto parsed = parseKernTable(data, length)) {
                kernTable_ = std::make_unique<KernTable>(std::move(*parsed));
            }
            kernLoaded_ = true;
        }
    }
    if (!kernTable_ || !instance) return 0.0f;
    IFont* face = instance->getFont();
    const int upem = face != nullptr ? face->getUnitsPerEm() : 0;
    if (upem <= 0) return 0.0f;
    return kernTable_->lookup(left, right, instance->getSize(), uint32_t(upem), value, overrides)
               ? 1.0f
               : 0.0f;
}

// Null is a valid outcome, so a separate flag records that the attempt was made. createBaseTable
// runs under baseMutex_ and must not come back to this method.
std::shared_ptr<BaseTable> Font::baseTable() {
    if (!baseLoaded_.load(std::memory_order_acquire)) {
        std::lock_guard lock(baseMutex_);
        if (!baseLoaded_.load(std::memory_order_relaxed)) {
            baseTable_ = createBaseTable(*this);
            baseLoaded_.store(true, std::memory_order_release);
        }
    }
    return baseTable_;
}

float Font::getBaseline(uint32_t script, uint32_t baselineTag, bool horizontal) {
    const auto table = baseTable();
    return table ? table->getBaseline(script, baselineTag, horizontal) : 0.0f;
}

uint32_t Font::getDefaultBaseline(uint32_t script, bool horizontal) {
    const auto table = baseTable();
    return table ? table->getDefaultBaseline(script, horizontal) : makeTag("romn");
}

float Font::getStrikeoutPositionEm() {
    const int upem = getUnitsPerEm();
    if (upem <= 0) return 0.0f;
    uint32_t length = 0;
    const uint8_t* os2 = getTableData(makeTag("OS/2"), length);
    // The strikeout position is a signed big-endian number in bytes 28 and 29, so at least 30
    // bytes are needed. Bytes 0x01 0x2C give 300, which is 0.3 em at 1000 units per em. Positive
    // means above the baseline here.
    if (os2 == nullptr || length < 30) return 0.0f;
    const auto position = int16_t(uint16_t(os2[28]) << 8 | os2[29]);
    return float(position) / float(upem);
}

std::shared_ptr<FontInstance> Font::getInstance(const FontTraits& traits, float size, float dpi,
                                                int settingValue, int baselineStyle,
                                                bool noHinting) {
    FontInstanceParams params;
    params.traits = traits;
    params.size = size;
    params.dpi = dpi;
    params.settingValue = settingValue;
    params.baselineStyle = baselineStyle;
    params.noHinting = noHinting;
    params.orientation = 0;
    return getInstance(params);
}

// Returns the cached instance for these parameters or makes one. The mutex stays held during
// creation, so two threads asking for the same instance do not both build it. The cache shares
// ownership, so an instance lives at least as long as its entry.
std::shared_ptr<FontInstance> Font::getInstance(const FontInstanceParams& params) {
    const SyntheticStyle style = syntheticStyleFor(traits_, params, allowsSyntheticBold());
    std::lock_guard lock(instanceMutex_);
    const auto factory = FontSetup::getFactory();
    const uint8_t mode = factory ? factory->getRenderMode() : 0;
    for (const InstanceCacheEntry& entry : instances_) {
        const FontInstanceParams& p = entry.params;
        // The wanted traits are not compared, only the synthetic style they lead to, so requests
        // that end in the same style share an instance. The hinting choice is part of that style.
        // Sizes may differ by 0.0001, and a changed render mode leads to a new entry.
        if (p.baselineStyle == params.baselineStyle && std::fabs(p.size - params.size) <= 0.0001f &&
            p.settingValue == params.settingValue && entry.synthetic == style &&
            p.dpi == params.dpi && entry.factoryMode == mode &&
            p.orientation == params.orientation) {
            return entry.instance;
        }
    }
    auto instance = createInstance(params, style);
    // A failure is not cached, so the next request tries again.
    if (!instance) return nullptr;
    instance->setSynthetic(style);
    instances_.push_back({params, style, instance, mode});
    return instance;
}

size_t Font::instanceCount() {
    std::lock_guard lock(instanceMutex_);
    return instances_.size();
}

}  // namespace qz::fontaccess
