// Text transforms (upper, lower and title case) and small capitals of a run: the transformed
// characters with their map back to the source, the font's small-capital features, or small
// capitals made by showing lower-case segments upper-cased at a smaller size.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <memory>
#include <string>
#include <vector>

#include "qz/render/content/RenderPropertyList.h"
#include "qz/fonts/HBFace.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/OpenTypeFeatures.h"
#include "qz/render/text/TextLayout.h"
#include "qz/render/text/TextLayoutSymbols.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Small capitals made without the font's help are shown at this fraction of the size.
constexpr float kSmallCapScale = 0.7f;

// Maps UTF-16 text as a whole; a too-small output is grown to the size ICU asks for. False on
// any error other than ICU's warnings.
template <typename Map>
bool mapWhole(Map&& map, const std::u16string& in, std::u16string& out) {
    out.assign(in.size() + 8, u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = map(out.data(), static_cast<int32_t>(out.size()), in.data(),
                              static_cast<int32_t>(in.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0 && n > 0) {
            out.assign(static_cast<size_t>(n), u'\0');
            continue;
        }
        if (U_FAILURE(status)) return false;
        out.resize(static_cast<size_t>(n));
        return true;
    }
    return false;
}

// Appends the code point; unpaired surrogates stay single units. False above U+10FFFF.
bool appendUtf16(uint32_t c, std::u16string& out) {
    if (c > 0x10FFFF) return false;
    if (c <= 0xFFFF) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        out.push_back(static_cast<char16_t>(U16_LEAD(c)));
        out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
    return true;
}

// The code points of UTF-16 text, surrogate pairs joined.
std::vector<uint32_t> codePointsOf(const std::u16string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    int32_t i = 0;
    const auto n = static_cast<int32_t>(text.size());
    while (i < n) {
        UChar32 c = 0;
        U16_NEXT(text.data(), i, n, c);
        out.push_back(static_cast<uint32_t>(c));
    }
    return out;
}

// How many characters one character becomes under the mapping alone; -1 on an error.
template <typename Map>
int32_t mappedLength(Map&& map, uint32_t c) {
    std::u16string in;
    std::u16string out;
    if (!appendUtf16(c, in) || !mapWhole(map, in, out)) return -1;
    return static_cast<int32_t>(codePointsOf(out).size());
}

// Fills the buffer for source a..b from the whole mapped text and per-character lengths
// (length(k) for source character a + k). Offsets count characters on both sides; when the
// lengths taken alone do not add up to the whole (a mapping that depends on context), the
// last offsets are held to the total so that every offset stays inside the characters.
template <typename Length>
bool fillBuffer(const std::vector<uint32_t>& mapped, int32_t a, int32_t b, Length&& length,
                CaseTransformBuffer& buffer) {
    const int32_t n = b - a + 1;
    const auto total = static_cast<int32_t>(mapped.size());
    CaseTransformBuffer result;
    if (total == n) {
        result.setIdentity(nullptr, a, b, false);
    } else {
        result.setRange(a, b);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t units = length(k);
            if (units < 0) {
                buffer.clear();
                return false;
            }
            result.offsets[k + 1] = std::min(result.offsets[k] + units, total);
        }
        result.offsets[n] = total;
    }
    for (uint32_t c : mapped) result.append(c);
    buffer = std::move(result);
    return true;
}

// The source characters a..b as UTF-16; false when one cannot be written.
bool sourceText(const UnicodeEntry* source, int32_t a, int32_t b, std::u16string& out) {
    out.clear();
    for (int32_t k = a; k <= b; ++k) {
        if (!appendUtf16(source[k].codePoint, out)) return false;
    }
    return true;
}

// The index one past the cluster that starts at c, bounded by last (inclusive).
int32_t nextCluster(const UnicodeEntryArray& chars, int32_t c, int32_t last) {
    int32_t k = c + 1;
    while (k <= last && !chars[static_cast<size_t>(k)].has(kClusterStart)) ++k;
    return k;
}

qzsdk::SymbolID symbolOf(const RenderPropertyList* style, qzsdk::SymbolID name) {
    if (style == nullptr) return 0;
    const PropertyValue v = style->getProperty(name);
    return v.isSymbol() ? v.getPayload() : 0;
}

void markClusters(CaseTransformBuffer& buffer, const char* locale) {
    if (buffer.characters.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale(locale), status));
    if (breaks && U_SUCCESS(status)) markGraphemeClusters(*breaks, buffer.characters);
}

}  // namespace

bool TextLayout::mapCase(const char* locale, const UnicodeEntry* source, int32_t a, int32_t b,
                         CaseMapping mapping, CaseTransformBuffer& buffer) {
    if (source == nullptr || mapping == nullptr || b < a) return false;
    const auto map = [mapping, locale](char16_t* d, int32_t cap, const char16_t* s, int32_t n,
                                       UErrorCode* status) {
        return mapping(d, cap, s, n, locale, status);
    };
    std::u16string in;
    std::u16string out;
    if (!sourceText(source, a, b, in) || !mapWhole(map, in, out)) return false;
    return fillBuffer(
        codePointsOf(out), a, b,
        [&](int32_t k) { return mappedLength(map, source[a + k].codePoint); }, buffer);
}

bool TextLayout::mapTitleCase(const char* locale, const UnicodeEntry* source, int32_t a, int32_t b,
                              CaseTransformBuffer& buffer) {
    if (source == nullptr || b < a) return false;
    const auto title = [locale](char16_t* d, int32_t cap, const char16_t* s, int32_t n,
                                UErrorCode* status) {
        return u_strToTitle(d, cap, s, n, nullptr, locale, status);
    };
    const auto lower = [locale](char16_t* d, int32_t cap, const char16_t* s, int32_t n,
                                UErrorCode* status) {
        return u_strToLower(d, cap, s, n, locale, status);
    };
    std::u16string in;
    std::u16string out;
    if (!sourceText(source, a, b, in) || !mapWhole(title, in, out)) return false;
    std::vector<uint32_t> mapped = codePointsOf(out);
    // A run that begins inside a word does not capitalise its first letter.
    const uint32_t head = source[a].codePoint;
    if (!mapped.empty() && !source[a].has(kWordStart) && u_islower(static_cast<UChar32>(head))) {
        mapped[0] = static_cast<uint32_t>(u_tolower(static_cast<UChar32>(mapped[0])));
    }
    // Word starts become title case, the other letters lower case.
    return fillBuffer(
        mapped, a, b,
        [&](int32_t k) {
            const UnicodeEntry& e = source[a + k];
            return e.has(kWordStart) ? mappedLength(title, e.codePoint)
                                     : mappedLength(lower, e.codePoint);
        },
        buffer);
}

void TextLayout::transformRunCase(RunIterator& run) {
    caseBuffer.clear();
    if (run == runs.end() || !characters) return;
    const RenderPropertyList* runStyle = run->style.get();
    const char* locale = run->language ? run->language->getTag()
                         : language    ? language->getTag()
                                       : "en";
    const qzsdk::SymbolID transform = symbolOf(runStyle, layoutsym::kTextTransform);
    if (transform != 0 && transform != layoutsym::kNone) {
        const bool cached = caseCacheTransform == transform &&
                            caseBuffer.subRange(caseCache, run->firstChar, run->lastChar);
        if (!cached) {
            const UnicodeEntry* source = characters->data();
            if (transform == layoutsym::kLowercase) {
                mapCase(locale, source, run->firstChar, run->lastChar, u_strToLower, caseBuffer);
            } else if (transform == layoutsym::kUppercase) {
                mapCase(locale, source, run->firstChar, run->lastChar, u_strToUpper, caseBuffer);
            } else if (transform == layoutsym::kTitlecase) {
                mapTitleCase(locale, source, run->firstChar, run->lastChar, caseBuffer);
            }
            caseCache = caseBuffer;
            caseCacheTransform = transform;
        }
        markClusters(caseBuffer, locale);
    }
    if (symbolOf(runStyle, layoutsym::kGlyphTransform) == layoutsym::kSmallCaps &&
        caseBuffer.empty()) {
        caseBuffer.setIdentity(characters->data(), run->firstChar, run->lastChar, true);
    }
}

void TextLayout::selectSmallCaps(RunIterator& run) {
    if (run == runs.end()) return;
    const auto face = run->style ? run->style->getFontInfo().getShapingFace() : nullptr;
    OpenTypeFeatures offered{};
    if (face) {
        const Language* record = run->language ? run->language
                                 : language    ? language->getRecord()
                                               : Language::getDefault();
        const uint32_t script = face->scriptTagFor(static_cast<UScriptCode>(run->script));
        const uint32_t lang = face->languageTagFor(script, record);
        const OpenTypeFeatures features = face->featuresFor(script, lang);
        offered |= features & fontaccess::featureBit(HB_TAG('s', 'm', 'c', 'p'));
        if (symbolOf(run->style.get(), layoutsym::kTextTransform) == layoutsym::kLowercase) {
            offered |= features & fontaccess::featureBit(HB_TAG('c', '2', 's', 'c'));
        }
    }
    if (static_cast<uint64_t>(offered) != 0) {
        run->featureFlags |= static_cast<uint64_t>(offered);
        return;
    }
    synthesizeSmallCaps(run);
}

void TextLayout::synthesizeSmallCaps(RunIterator& run) {
    if (run == runs.end() || !characters) return;
    const UnicodeEntryArray& source = *characters;
    const auto shown = [&](int32_t c) {
        const int32_t m = caseBuffer.map(c);
        if (m >= 0 && m < static_cast<int32_t>(caseBuffer.characters.size())) {
            return caseBuffer.characters[static_cast<size_t>(m)].codePoint;
        }
        return source[static_cast<size_t>(c)].codePoint;
    };
    const auto isLower = [&](int32_t c) { return u_islower(static_cast<UChar32>(shown(c))) != 0; };

    // Cut the run into segments of one case; a lone white-space cluster does not cut.
    const int32_t first = run->firstChar;
    const int32_t last = run->lastChar;
    bool lower = isLower(first);
    std::vector<int32_t> cuts;
    for (int32_t c = nextCluster(source, first, last); c <= last;
         c = nextCluster(source, c, last)) {
        if (isLower(c) == lower) continue;
        const bool loneSpace = nextCluster(source, c, last) == c + 1 &&
                               u_isUWhiteSpace(static_cast<UChar32>(source[c].codePoint));
        if (loneSpace) continue;
        cuts.push_back(c);
        lower = !lower;
    }
    const auto index = run - runs.begin();
    for (size_t k = 0; k < cuts.size(); ++k) {
        auto tail = runs.begin() + index + static_cast<std::ptrdiff_t>(k);
        isolateRunRange(tail, cuts[k], tail->lastChar);
    }
    run = runs.begin() + index;
    showSegmentInSmallCaps(*run);
}

void TextLayout::showSegmentInSmallCaps(TextRun& segment) {
    const int32_t pf = segment.firstChar;
    const int32_t pl = segment.lastChar;
    const int32_t from = caseBuffer.map(pf);
    const int32_t to = caseBuffer.map(pl + 1);
    const bool lowerSegment =
        from >= 0 && to > from &&
        u_islower(static_cast<UChar32>(caseBuffer.characters[static_cast<size_t>(from)].codePoint));
    if (!lowerSegment) {
        caseBuffer.truncateAfter(pl);
        return;
    }
    if (segment.style) {
        if (segment.style.use_count() > 1) segment.style = segment.style->clone(true);
        std::const_pointer_cast<RenderPropertyList>(segment.style)
            ->setProperty(layoutsym::kFontScale,
                          PropertyValue::fromFloat(kSmallCapScale, PropertyValue::px), false);
        segment.fixedWidthState = -1;
    }
    const char* locale = segment.language ? segment.language->getTag()
                         : language       ? language->getTag()
                                          : "en";
    CaseTransformBuffer upper;
    if (!mapCase(locale, caseBuffer.characters.data(), from, to - 1, u_strToUpper, upper)) {
        caseBuffer.truncateAfter(pl);
        return;
    }
    // Compose the two maps: source character -> transformed -> upper-cased.
    CaseTransformBuffer result;
    result.setRange(pf, pl);
    for (int32_t k = 0; k <= result.count; ++k) {
        const int32_t mid = caseBuffer.map(pf + k) - from;
        result.offsets[static_cast<size_t>(k)] = upper.offsets[static_cast<size_t>(mid)];
    }
    result.characters = std::move(upper.characters);
    caseBuffer = std::move(result);
    markClusters(caseBuffer, locale);
}

}  // namespace qz
