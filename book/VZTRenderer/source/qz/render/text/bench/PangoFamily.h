// The family name Pango knows a style's font file by, for the benchmarks that compare with
// Pango's layout of the same text.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

#include "qz/fonts/Font.h"
#include "qz/fonts/RunFontInfo.h"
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

}  // namespace qz::bench
