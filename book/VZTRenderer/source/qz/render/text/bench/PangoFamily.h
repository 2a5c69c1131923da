// What the benchmarks that compare with Pango's layout of the same text share: the family name
// Pango knows a style's font file by, and Pango's lines of a paragraph in that font.
#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <string>

#include "qz/fonts/Font.h"
#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/RenderPropertyList.h"

namespace qz::bench {

// Adds the style's font file to fontconfig and answers its family name ("serif" when the file
// names none).
inline std::string pangoFamilyOf(const RenderPropertyList& style) {
    auto font = style.getFontInfo().getFontInstance();
    const std::string path = font && font->getFont() ? font->getFont()->getPath() : "";
    FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str()));
    int count = 0;
    FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    std::string family = "serif";
    FcChar8* name = nullptr;
    if (p != nullptr && FcPatternGetString(p, FC_FAMILY, 0, &name) == FcResultMatch) {
        family = reinterpret_cast<const char*>(name);
    }
    if (p != nullptr) FcPatternDestroy(p);
    return family;
}

// Pango set up for one font family at a size in pixels (72 dpi), counting the lines it breaks
// paragraphs into at a width.
class PangoLines {
  public:
    PangoLines(const std::string& family, float size)
        : map_(pango_cairo_font_map_new()) {
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map_), 72);
        context_ = pango_font_map_create_context(map_);
        description_ = pango_font_description_from_string(family.c_str());
        pango_font_description_set_absolute_size(description_, size * PANGO_SCALE);
    }
    ~PangoLines() {
        pango_font_description_free(description_);
        g_object_unref(context_);
        g_object_unref(map_);
    }
    PangoLines(const PangoLines&) = delete;
    PangoLines& operator=(const PangoLines&) = delete;

    // The lines of the text at the width, with a first-line indent and justified when asked.
    int count(const char* text, float width, float indent = 0, bool justify = false) const {
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_font_description(layout, description_);
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        if (indent != 0) pango_layout_set_indent(layout, static_cast<int>(indent * PANGO_SCALE));
        if (justify) pango_layout_set_justify(layout, TRUE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_text(layout, text, -1);
        const int lines = static_cast<int>(g_slist_length(pango_layout_get_lines(layout)));
        g_object_unref(layout);
        return lines;
    }

  private:
    PangoFontMap* map_;
    PangoContext* context_ = nullptr;
    PangoFontDescription* description_ = nullptr;
};

}  // namespace qz::bench
