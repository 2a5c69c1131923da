// HarfBuzz faces over the renderer's font faces, and HarfBuzz fonts at an instance's size.
#include "qz/fonts/HBFace.h"

#include <hb-ot.h>

#include <algorithm>
#include <cmath>

#include "qz/fonts/Font.h"

namespace qz {

namespace {

// Hands HarfBuzz a table of the face without copying: the face keeps its table data.
hb_blob_t* referenceTable(hb_face_t*, hb_tag_t tag, void* userData) {
    auto* font = static_cast<fontaccess::IFont*>(userData);
    uint32_t length = 0;
    const uint8_t* data = font->getTableData(tag, length);
    if (data == nullptr || length == 0) return nullptr;
    return hb_blob_create(reinterpret_cast<const char*>(data), length, HB_MEMORY_MODE_READONLY,
                          nullptr, nullptr);
}

}  // namespace

HBFace::HBFace(fontaccess::IFont& font)
    : font_(font), face_(hb_face_create_for_tables(referenceTable, &font, nullptr)) {
    const int upem = font.getUnitsPerEm();
    if (upem > 0) hb_face_set_upem(face_, static_cast<unsigned>(upem));
    collectFeatures(HB_OT_TAG_GPOS);
    collectFeatures(HB_OT_TAG_GSUB);
}

HBFace::~HBFace() {
    hb_face_destroy(face_);
}

HBFont::HBFont(fontaccess::FontInstance* instance, hb_face_t* face)
    : instance_(instance), font_(hb_font_create(face)) {
    hb_ot_font_set_funcs(font_);
    // Positions in 26.6 fixed point of the instance's pixel size.
    const float size = instance != nullptr ? instance->getSize() : 0.0f;
    // Sizes beyond any page are capped so that the scale stays an int.
    const float capped = std::isfinite(size) && size > 0 ? std::min(size, 1.0e6f) : 0.0f;
    const int scale = static_cast<int>(std::lround(capped * 64));
    hb_font_set_scale(font_, scale, scale);
}

HBFont::~HBFont() {
    hb_font_destroy(font_);
}

}  // namespace qz
