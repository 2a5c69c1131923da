// The OpenType features a run asks for, and the feature records handed to the shaper.
#include "qz/render/text/OpenTypeFeatures.h"

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/RenderDocSection.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/render/text/TateChuYoko.h"
#include "qz/render/text/TextLayoutSymbols.h"
#include "qz/render/text/TextRun.h"
#include "qz/render/text/UnicodeEntry.h"
#include "qzsdk/PropertyList.h"

namespace qz {

using fontaccess::featureBit;
using qzsdk::PropertyValue;

namespace {

// Turns a style into a set of OpenType features, and a run's set into the feature records HarfBuzz
// takes. styleRunFeatures builds a set from the style alone, while withStyleFeatures adds the
// style's features to a set already resolved. buildShaperFeatures then reads the flags stored in
// the run, and adds at most one kind of width treatment: combined text, punctuation stretches or
// the named character width. The vert bit links the two halves, as it also decides between the
// horizontal and the vertical punctuation feature.
constexpr hb_tag_t kCalt = HB_TAG('c', 'a', 'l', 't');
constexpr hb_tag_t kClig = HB_TAG('c', 'l', 'i', 'g');
constexpr hb_tag_t kKern = HB_TAG('k', 'e', 'r', 'n');
constexpr hb_tag_t kLiga = HB_TAG('l', 'i', 'g', 'a');
constexpr hb_tag_t kVert = HB_TAG('v', 'e', 'r', 't');

// HarfBuzz applies the feature from start up to, but not including, end.
hb_feature_t record(hb_tag_t tag, uint32_t value, unsigned start, unsigned end) {
    return hb_feature_t{tag, value, start, end};
}

// The width feature character_width names, or 0.
hb_tag_t widthFeatureOf(qzsdk::SymbolID value) {
    if (value == layoutsym::kFullwidth) return HB_TAG('f', 'w', 'i', 'd');
    if (value == layoutsym::kHalfwidth) return HB_TAG('h', 'w', 'i', 'd');
    if (value == layoutsym::kThirdwidth) return HB_TAG('t', 'w', 'i', 'd');
    if (value == layoutsym::kQuarterwidth) return HB_TAG('q', 'w', 'i', 'd');
    if (value == layoutsym::kProportional) return HB_TAG('p', 'w', 'i', 'd');
    return 0;
}

// The width feature of combined text by its length: none for one character.
hb_tag_t combinedWidthFeature(int32_t length) {
    if (length <= 1) return 0;
    if (length == 2) return HB_TAG('h', 'w', 'i', 'd');
    if (length == 3) return HB_TAG('t', 'w', 'i', 'd');
    return HB_TAG('q', 'w', 'i', 'd');
}

// halt (vhal in vertical text) over each stretch of characters with a punctuation alignment.
void addHalfWidthStretches(const TextRun& run, const UnicodeEntry* characters, bool vertical,
                           std::vector<hb_feature_t>& out) {
    const hb_tag_t tag = vertical ? HB_TAG('v', 'h', 'a', 'l') : HB_TAG('h', 'a', 'l', 't');
    // A joiner put in front of the text moves every shaper position on by one.
    const unsigned shift = run.prependJoiner ? 1 : 0;
    const int32_t count = run.lastChar - run.firstChar + 1;
    int32_t i = 0;
    while (i < count) {
        if (characters[run.firstChar + i].punctuationAlignment == 0) {
            ++i;
            continue;
        }
        int32_t j = i + 1;
        while (j < count && characters[run.firstChar + j].punctuationAlignment != 0) ++j;
        out.push_back(
            record(tag, 1, static_cast<unsigned>(i) + shift, static_cast<unsigned>(j) + shift));
        i = j;
    }
}

}  // namespace

OpenTypeFeatures baseRunFeatures() {
    return OpenTypeFeatures(TextRun::kDefaultFeatures);
}

// Kerning counts as on when the style has no section or the section has no layout settings.
bool kerningSwitchOf(const RenderPropertyList& style) {
    RenderDocSection* section = style.getRenderContext();
    const auto settings = section ? section->getLayoutSettings() : nullptr;
    return !settings || settings->kerning;
}

OpenTypeFeatures withStyleFeatures(const RenderPropertyList& style, OpenTypeFeatures resolved) {
    const PropertyValue list = style.getProperty(layoutsym::kOtFeatures);
    // The string is resolved through the property list's string table, so a style without
    // properties adds nothing.
    if (list.isString() && style.getProperties()) {
        const qzds::ImmutableString text = list.asString(style.getProperties()->getStringTable());
        resolved |= fontaccess::parseFeatureList(text.cstring());
    }
    // The removal comes last, so it also drops a kern that the style's own feature list has just
    // added.
    if (!kerningSwitchOf(style)) {
        resolved = OpenTypeFeatures{static_cast<uint64_t>(resolved) &
                                    ~static_cast<uint64_t>(featureBit(kKern))};
    }
    return resolved;
}

OpenTypeFeatures styleRunFeatures(const RenderPropertyList& style, bool kerningSwitch,
                                  uint8_t orientation) {
    OpenTypeFeatures set = baseRunFeatures();
    const PropertyValue list = style.getProperty(layoutsym::kOtFeatures);
    if (list.isString() && style.getProperties()) {
        const qzds::ImmutableString text = list.asString(style.getProperties()->getStringTable());
        set |= fontaccess::parseFeatureList(text.cstring());
    }
    const PropertyValue kerning = style.getProperty(layoutsym::kKerning);
    // An unset property counts as on; any set value other than True does not.
    const bool kerningOn = kerning.isUnset() || kerning == PropertyValue::True;
    // The switch only controls this addition. A kern already in the set, from the base features or
    // the style's list, stays.
    if (kerningOn && kerningSwitch) set |= featureBit(kKern);
    if (orientation != 1) set |= featureBit(kVert);
    return set;
}

// Appends to out without clearing it, so records already there remain in front.
void buildShaperFeatures(const TextRun& run, const UnicodeEntry* characters,
                         bool eastAsianJustifier, std::vector<hb_feature_t>& out) {
    const OpenTypeFeatures set{run.featureFlags};
    uint32_t tags[fontaccess::kOpenTypeFeatureCount];
    const int n = fontaccess::toTags(set, tags);
    for (int i = 0; i < n; ++i) out.push_back(record(tags[i], 1, 0, HB_FEATURE_GLOBAL_END));
    // HarfBuzz applies these four by default in horizontal text, so leaving them out would not
    // turn them off; each one missing from the set needs a record with value 0.
    for (hb_tag_t tag : {kCalt, kClig, kKern, kLiga}) {
        if (!fontaccess::hasFeature(tag, set)) {
            out.push_back(record(tag, 0, 0, HB_FEATURE_GLOBAL_END));
        }
    }

    // Without a style the width stays none, and the run can still get the punctuation stretches.
    qzsdk::SymbolID width = layoutsym::kNone;
    bool combined = false;
    if (run.style) {
        const PropertyValue v = run.style->getProperty(layoutsym::kCharacterWidth);
        if (v.isSymbol()) width = v.getPayload();
        combined = isTextCombineAll(*run.style);
    }
    // Combined text picks its width by length: two characters get hwid, three twid, four or more
    // qwid. The return also holds for a single character, which gets no width feature and no
    // punctuation stretches either.
    if (width == layoutsym::kAuto && combined) {
        const hb_tag_t tag = combinedWidthFeature(run.lastChar - run.firstChar + 1);
        if (tag != 0) out.push_back(record(tag, 1, 0, HB_FEATURE_GLOBAL_END));
        return;
    }
    // Punctuation is narrowed only when no width is named, so a named width never meets halt or
    // vhal records from here.
    if (width == layoutsym::kNone || width == layoutsym::kAuto) {
        if (eastAsianJustifier && characters != nullptr) {
            addHalfWidthStretches(run, characters, fontaccess::hasFeature(kVert, set), out);
        }
        return;
    }
    const hb_tag_t tag = widthFeatureOf(width);
    // A symbol that names none of the known widths adds no record.
    if (tag != 0) out.push_back(record(tag, 1, 0, HB_FEATURE_GLOBAL_END));
}

}  // namespace qz
