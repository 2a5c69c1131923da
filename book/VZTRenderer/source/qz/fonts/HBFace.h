// The shaper's objects of a font: the HarfBuzz face over a font face's tables, and the
// HarfBuzz font of a font instance at its size.
#pragma once

#include <hb.h>
#include <unicode/uscript.h>

#include <cstdint>
#include <vector>

#include "qz/fonts/ShapingData.h"

namespace qz {

class Language;

namespace fontaccess {
class IFont;
class FontInstance;
}  // namespace fontaccess

class HBFace {
  public:
    // The face reads its tables from the font face, which must outlive it.
    explicit HBFace(fontaccess::IFont& font);
    ~HBFace();
    HBFace(HBFace const&) = delete;
    HBFace& operator=(HBFace const&) = delete;

    hb_face_t* getHbFace() const { return face_; }
    fontaccess::IFont& getFont() const { return font_; }

    // The features the face's layout tables offer for one script and language system, tags
    // lower-cased ('DFLT' is 'dflt').
    struct FeatureRecord {
        uint32_t script = 0;
        uint32_t language = 0;
        fontaccess::OpenTypeFeatures features{};
    };

    // Adds one layout table's (GPOS or GSUB) features to the feature table.
    void collectFeatures(hb_tag_t table);
    // The face's script tag for a script: its OpenType tag, or 'dflt' when no record has it.
    uint32_t scriptTagFor(UScriptCode script) const;
    // The language-system tag of a language record's tag under a script tag, or 'dflt' when
    // the table has no record for the pair.
    uint32_t languageTagFor(uint32_t scriptTag, const Language* language) const;
    // The record's features; empty without a record.
    fontaccess::OpenTypeFeatures featuresFor(uint32_t scriptTag, uint32_t languageTag) const;
    fontaccess::OpenTypeFeatures supports(uint32_t scriptTag, uint32_t languageTag,
                                          fontaccess::OpenTypeFeatures features) const;
    const std::vector<FeatureRecord>& featureTable() const { return featureTable_; }

  private:
    fontaccess::IFont& font_;
    hb_face_t* face_;
    std::vector<FeatureRecord> featureTable_;
};

class HBFont {
  public:
    // A font of the face at the instance's size; the instance must outlive it.
    HBFont(fontaccess::FontInstance* instance, hb_face_t* face);
    ~HBFont();
    HBFont(HBFont const&) = delete;
    HBFont& operator=(HBFont const&) = delete;

    hb_font_t* getHbFont() const { return font_; }
    fontaccess::FontInstance* getInstance() const { return instance_; }
    // The font that answers the text shaper through the instance's own glyphs and metrics;
    // made on first use, owned by this object (ShaperFont.cpp).
    hb_font_t* getShaperFont() const;

  private:
    fontaccess::FontInstance* instance_;
    hb_font_t* font_;
};

}  // namespace qz
