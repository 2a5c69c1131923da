// Reading positions of laid-out text units, and glyph outlines of iterated glyph chunks.
#include "qz/render/text/TextWord.h"

#include "qz/render/content/RunFontInfo.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/text/TextRun.h"

namespace qz {

qzsdk::Position TextWord::start() const {
    const uint32_t offset = isStorylineContent != 0 ? startOffset : 0;
    return qzsdk::Position(elementId, qzsdk::ElementOffset::scalar(offset));
}

// The end is inclusive: a unit starting at offset 10 with 3 characters ends at 12. The subtraction
// needs a length of at least 1.
qzsdk::Position TextWord::end() const {
    const uint32_t offset = isStorylineContent != 0 ? startOffset + length - 1u : 0;
    return qzsdk::Position(elementId, qzsdk::ElementOffset::scalar(offset));
}

// The outline's contents are released here, before the unique_ptr deletes the record itself.
GlyphChunk::~GlyphChunk() {
    if (outlinePath_) fontaccess::freeOutline(*outlinePath_);
}

fontaccess::GlyphOutline* GlyphChunk::getGlyphOutline(int i) {
    if (i < 0 || i >= static_cast<int>(glyphCount) || glyphs == nullptr || run == nullptr) {
        return nullptr;
    }
    // The local shared pointer keeps the style alive while its font is in use.
    const std::shared_ptr<const RenderPropertyList> style = run->style;
    const auto font = style ? style->getFontInfo().getFontInstance() : nullptr;
    if (!font) return nullptr;
    // The record is made on first use and then reused. After a failed init it is dropped, so the
    // destructor never frees an uninitialised outline and the next call tries again.
    if (!outlinePath_) {
        outlinePath_ = std::make_unique<fontaccess::GlyphOutline>();
        if (!fontaccess::initOutline(*outlinePath_)) {
            outlinePath_.reset();
            return nullptr;
        }
    }
    fontaccess::resetOutline(*outlinePath_);
    const uint32_t glyph = static_cast<uint32_t>(glyphs[i].glyphId);
    return font->getGlyphOutline(glyph, *outlinePath_) ? outlinePath_.get() : nullptr;
}

}  // namespace qz
