// Opens arbitrary bytes as a stream font through the Cairo back end: the private table, the
// character map, tables, kerning, baselines, an instance with its metrics, extents and an
// outline, as a document font would be used.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qz/fonts/CairoFont.h"
#include "qz/fonts/Font.h"
#include "qz/fonts/FontSetup.h"
#include "qz/fonts/TableReader.h"

using namespace qz::fontaccess;

namespace {

// Feeds one input to the font back end as an in-memory stream font and walks through the calls a
// document font would receive. The stream copies the bytes, so the font does not depend on the
// caller's buffer. Face-level queries come first, then an instance is made for the metrics,
// extents and outline; a missing face or instance ends the run early.
class MemoryStream : public FontStream {
  public:
    MemoryStream(const uint8_t* data, size_t size) : bytes_(data, data + size) {}
    bool hasSource() override { return true; }
    unsigned read(uint8_t* buffer, unsigned count) override {
        // The subtraction cannot wrap because the position never passes the end. With 10 bytes,
        // position 8 and count 4, two bytes are copied.
        const size_t n = std::min<size_t>(count, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return unsigned(n);
    }
    bool isValid() override { return true; }
    uint64_t position() override { return position_; }
    bool seek(uint64_t p) override {
        // Seeking exactly to the end is allowed, and the next read then returns 0.
        if (p > bytes_.size()) return false;
        position_ = size_t(p);
        return true;
    }
    uint64_t size() override { return bytes_.size(); }

  private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The font set-up is done once per process and reused by later inputs.
    static const bool ready = [] {
        FontSetup::initialize(nullptr, false);
        return true;
    }();
    (void)ready;
    auto font = FontSetup::getFactory()->createFontFromStream(
        "fuzz", FontTraits(), std::make_shared<MemoryStream>(data, size));
    if (!font || !font->hasFace()) return 0;
    // The parity of the size picks the flag, so both settings are exercised while a given input
    // still behaves the same each time.
    font->setInstalled(size % 2 == 0);
    for (uint32_t cp : {0x20u, 0x41u, 0x4E2Du, 0x10FFFFu}) font->getGlyphIndex(cp);
    font->hasLayoutTables();
    font->allowsSyntheticBold();
    font->getStrikeoutPositionEm();
    font->getBaseline(makeTag("latn"), makeTag("ideo"), true);
    FontInstanceParams params;
    params.size = 12;
    params.traits = FontTraits(kWeightBold, kSlantItalic, kStretchCondensed, kGenericNone);
    auto instance = font->getInstance(params);
    if (!instance) return 0;
    float value = 0;
    bool overrides = false;
    font->getKerning(1, 2, value, overrides, instance);
    instance->getCapHeight();
    instance->getStrikeoutPosition();
    instance->getLineThroughOffset();
    instance->getZeroAdvance();
    GlyphExtents extents;
    instance->getGlyphExtents(1, extents);
    GlyphOutline outline;
    if (initOutline(outline)) {
        instance->getGlyphOutline(1, outline);
        // Freed whether or not the glyph gave an outline, but only after initOutline succeeded.
        freeOutline(outline);
    }
    return 0;
}
