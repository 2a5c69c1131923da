// The feature table of a shaping face: which OpenType features the face's GPOS and GSUB
// tables offer for each script and language system, and the lookups small capitals use.
#include <hb-ot.h>
#include <unicode/uchar.h>

#include <array>
#include <vector>

#include "qz/fonts/HBFace.h"
#include "qz/tables/Language.h"
#include "qz/render/text/ScriptTags.h"

namespace qz {

using fontaccess::OpenTypeFeatures;

namespace {

// Builds a table of the OpenType features a face offers per script and language system, and
// answers lookups in it. collectFeatures reads one layout table per call and merges its findings
// into featureTable_, so it has to run before the lookups can find anything. A lookup goes from
// scriptTagFor to languageTagFor, which needs the script tag found first, and then to featuresFor
// or supports with both. Tags are stored and compared in lower case, so the default script and the
// default language both end up as the same tag.
constexpr uint32_t kDefaultTag = HB_TAG('d', 'f', 'l', 't');

// Each byte of the tag through the Unicode lower-case mapping.
uint32_t lowerTag(uint32_t tag) {
    uint32_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<UChar32>((tag >> shift) & 0xFF);
        out |= (static_cast<uint32_t>(u_tolower(byte)) & 0xFF) << shift;
    }
    return out;
}

// All tags of a list that HarfBuzz hands out in pages.
template <typename Read>
std::vector<hb_tag_t> readTags(Read&& read) {
    std::vector<hb_tag_t> tags;
    std::array<hb_tag_t, 32> page{};
    unsigned start = 0;
    while (true) {
        // count goes in as the size of the page and comes back as the number of tags written, so
        // it is reset on each round. A list of 40 tags takes two rounds, 32 and then 8.
        unsigned count = page.size();
        const unsigned total = read(start, &count, page.data());
        tags.insert(tags.end(), page.begin(), page.begin() + count);
        start += count;
        // The test for an empty page ends the loop even if the reported total is never reached.
        if (count == 0 || start >= total) break;
    }
    return tags;
}

}  // namespace

void HBFace::collectFeatures(hb_tag_t table) {
    // The default script is put first even if the face does not list it; if it does, the second
    // visit merges into the same record.
    std::vector<hb_tag_t> scripts{HB_OT_TAG_DEFAULT_SCRIPT};
    const auto own = readTags([&](unsigned start, unsigned* count, hb_tag_t* out) {
        return hb_ot_layout_table_get_script_tags(face_, table, start, count, out);
    });
    scripts.insert(scripts.end(), own.begin(), own.end());
    for (hb_tag_t script : scripts) {
        unsigned scriptIndex = HB_OT_LAYOUT_NO_SCRIPT_INDEX;
        // A missing 'DFLT' resolves, as the shaper resolves it, to 'dflt' or 'latn'.
        hb_ot_layout_table_find_script(face_, table, script, &scriptIndex);
        // The result of the search is judged by the index and not by the return value, since
        // HarfBuzz also reports a fallback script as not found.
        if (scriptIndex == HB_OT_LAYOUT_NO_SCRIPT_INDEX) continue;
        std::vector<hb_tag_t> languages{HB_OT_TAG_DEFAULT_LANGUAGE};
        const auto langs = readTags([&](unsigned start, unsigned* count, hb_tag_t* out) {
            return hb_ot_layout_script_get_language_tags(face_, table, scriptIndex, start, count,
                                                         out);
        });
        languages.insert(languages.end(), langs.begin(), langs.end());
        for (hb_tag_t language : languages) {
            // The default language has no entry of its own in the script's list, so the selection
            // leaves this index, which stands for the script's default language system.
            unsigned languageIndex = HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX;
            hb_ot_layout_script_select_language(face_, table, scriptIndex, 1, &language,
                                                &languageIndex);
            const auto features = readTags([&](unsigned start, unsigned* count, hb_tag_t* out) {
                return hb_ot_layout_language_get_feature_tags(face_, table, scriptIndex,
                                                              languageIndex, start, count, out);
            });
            OpenTypeFeatures set{};
            for (hb_tag_t f : features) set |= fontaccess::featureBit(lowerTag(f));
            const uint32_t s = lowerTag(script);
            const uint32_t l = lowerTag(language);
            bool merged = false;
            for (FeatureRecord& r : featureTable_) {
                if (r.script == s && r.language == l) {
                    // Features are combined and never replaced, so a record holds what either
                    // layout table offers and repeated tags do no harm.
                    r.features |= set;
                    merged = true;
                    break;
                }
            }
            if (!merged) featureTable_.push_back({s, l, set});
        }
    }
}

uint32_t HBFace::scriptTagFor(UScriptCode script) const {
    const uint32_t tag = lowerTag(openTypeScriptTag(script));
    for (const FeatureRecord& r : featureTable_) {
        // The tag is returned only if the table has a record for it, so the result can be used
        // directly in the other lookups.
        if (r.script == tag) return tag;
    }
    return kDefaultTag;
}

uint32_t HBFace::languageTagFor(uint32_t scriptTag, const Language* language) const {
    if (language == nullptr) return kDefaultTag;
    hb_tag_t tags[1] = {0};
    // There is room for one tag only, so just HarfBuzz's first choice for the language is tried.
    unsigned count = 1;
    hb_tag_t scriptTags[1] = {0};
    unsigned scriptCount = 1;
    hb_ot_tags_from_script_and_language(HB_SCRIPT_COMMON,
                                        hb_language_from_string(language->getTag(), -1),
                                        &scriptCount, scriptTags, &count, tags);
    if (count == 0) return kDefaultTag;
    const uint32_t tag = lowerTag(tags[0]);
    for (const FeatureRecord& r : featureTable_) {
        // The language must be recorded under this very script; a record under another script does
        // not count, and the default is used instead.
        if (r.script == scriptTag && r.language == tag) return tag;
    }
    return kDefaultTag;
}

OpenTypeFeatures HBFace::featuresFor(uint32_t scriptTag, uint32_t languageTag) const {
    for (const FeatureRecord& r : featureTable_) {
        if (r.script == scriptTag && r.language == languageTag) return r.features;
    }
    // An unknown pair gives the empty set, with no fallback to the default tags; choosing those is
    // left to the two tag lookups.
    return OpenTypeFeatures{};
}

OpenTypeFeatures HBFace::supports(uint32_t scriptTag, uint32_t languageTag,
                                  OpenTypeFeatures features) const {
    // The answer is the subset that is available, not a yes or no: asking for two features of
    // which one exists returns that one.
    return featuresFor(scriptTag, languageTag) & features;
}

}  // namespace qz
