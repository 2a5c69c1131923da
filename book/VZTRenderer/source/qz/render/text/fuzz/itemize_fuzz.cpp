// Paragraph text from books, itemised and case-mapped: the first byte chooses the paragraph
// direction, writing mode and bidi controls, the rest is read as code points (UTF-32, any
// values) into character entries that are cut into runs by bidi level, script and
// orientation, then mapped to upper, lower and title case. Runs must tile the paragraph and
// case offsets stay inside the mapped characters.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ustring.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "qz/base/RenderLog.h"
#include "qz/render/text/CaseTransform.h"
#include "qz/render/text/TextLayout.h"

namespace {

void checkRuns(const qz::TextLayout& layout, int32_t n) {
    int32_t next = 0;
    for (const qz::TextRun& run : layout.runs) {
        if (run.firstChar != next || run.lastChar < run.firstChar) __builtin_trap();
        next = run.lastChar + 1;
    }
    if (next != n) __builtin_trap();
}

void checkBuffer(const qz::CaseTransformBuffer& b) {
    if (b.empty()) return;
    const auto size = static_cast<int32_t>(b.characters.size());
    if (static_cast<int32_t>(b.offsets.size()) != b.count + 1) __builtin_trap();
    for (size_t k = 0; k < b.offsets.size(); ++k) {
        if (b.offsets[k] < 0 || b.offsets[k] > size) __builtin_trap();
        if (k > 0 && b.offsets[k] < b.offsets[k - 1]) __builtin_trap();
    }
    if (b.offsets.back() != size) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qz::setLogLevel(0);  // invalid code points are reported on every call otherwise
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const size_t n = (size - 1) / 4;
    if (n == 0 || n > 4096) return 0;
    qz::TextLayout layout;
    layout.characters = std::make_shared<qz::UnicodeEntryArray>(n);
    layout.glyphs = std::make_shared<qz::GlyphEntryVector>(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = 0;
        std::memcpy(&c, data + 1 + 4 * i, 4);
        (*layout.characters)[i].codePoint = c;
        (*layout.characters)[i].glyph = static_cast<int32_t>(i);
        if (c % 7 == 0) (*layout.characters)[i].flags |= qz::kWordStart;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale("en"), status));
    if (breaks) qz::markGraphemeClusters(*breaks, *layout.characters);
    layout.typography = std::make_unique<qz::ParagraphTypography>();
    layout.typography->rightToLeft = (mode & 1) != 0;
    layout.typography->vertical = (mode & 2) != 0;
    if ((mode & 4) != 0) {
        layout.bidiControls[static_cast<int32_t>(mode >> 4) % static_cast<int32_t>(n)].push_back(
            {0x202E, 0});
    }
    const auto last = static_cast<int32_t>(n) - 1;
    layout.runs.emplace_back(layout.glyphs, layout.characters, nullptr, nullptr, 0, 0, last);
    layout.itemizeBidi();
    checkRuns(layout, static_cast<int32_t>(n));
    layout.itemizeScripts();
    checkRuns(layout, static_cast<int32_t>(n));
    layout.itemizeOrientation();
    checkRuns(layout, static_cast<int32_t>(n));

    const char* locale = (mode & 8) != 0 ? "tr" : "el";
    qz::CaseTransformBuffer buffer;
    const qz::UnicodeEntry* source = layout.characters->data();
    if (qz::TextLayout::mapCase(locale, source, 0, last, u_strToUpper, buffer)) checkBuffer(buffer);
    if (qz::TextLayout::mapCase(locale, source, 0, last, u_strToLower, buffer)) checkBuffer(buffer);
    if (qz::TextLayout::mapTitleCase(locale, source, 0, last, buffer)) checkBuffer(buffer);
    qz::CaseTransformBuffer slice;
    if (slice.subRange(buffer, last / 2, last)) checkBuffer(slice);
    return 0;
}
