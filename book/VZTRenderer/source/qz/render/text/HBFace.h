// The shaper's objects of a font: the HarfBuzz face over a font face's tables, and the
// HarfBuzz font of a font instance at its size.
#pragma once

#include <hb.h>

namespace qz {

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

  private:
    fontaccess::IFont& font_;
    hb_face_t* face_;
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
