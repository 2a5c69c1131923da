// The paragraph layout's life: construction, set-up and binding, loading the text into the
// character and glyph arrays, the typography record, restyling and restarting.
#include "qz/render/text/TextLayout.h"

#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/InputParagraph.h"
#include "qz/render/text/OpenTypeFeatures.h"
#include "qz/render/text/TateChuYoko.h"

namespace qz {

TextLayout::TextLayout() {
    bidiControls.reserve(10);
}

TextLayout::~TextLayout() {
    dropJustifier();
}

void TextLayout::dropJustifier() {
    // Justifiers are static and shared; handing one back only forgets it.
    justifier = nullptr;
}

}  // namespace qz
