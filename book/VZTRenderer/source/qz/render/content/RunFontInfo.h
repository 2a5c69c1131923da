// The font part of a render property list: the style's font resolved on first use, the
// metrics layout asks for again and again, and the shaping objects of the font, all
// recomputed lazily after the process-wide font generation moves on.
#pragma once

#include <cstdint>
#include <memory>

#include "qzds/StringTable.h"

namespace qz {

class HBFace;
class HBFont;
class RenderPropertyList;

namespace fontaccess {
class FontInstance;
class IFont;
}  // namespace fontaccess

class RunFontInfo {
  public:
    // Not-computed mark of every cached metric.
    static constexpr float kNotComputed = -1.0f;

    explicit RunFontInfo(RenderPropertyList* owner);
    RunFontInfo(RunFontInfo const&) = delete;
    // Copies the font, shaping objects, metrics, mode and stamp; the owner stays.
    RunFontInfo& operator=(RunFontInfo const& other);
    ~RunFontInfo();

    // Advances the process-wide font generation: every info recomputes on next use.
    static void invalidateAll();
    static uint32_t currentGeneration();
    bool isCurrent() const;

    int getOrientationMode() const { return orientationMode_; }
    // A different mode resets the info.
    void setOrientationMode(int mode);
    // Drops the font and marks every metric as not computed.
    void reset();
    void resolve();

    std::shared_ptr<fontaccess::FontInstance> getFontInstance();
    std::shared_ptr<fontaccess::IFont> getFontFace();
    qzds::ImmutableString getFaceName();
    bool hasSameFont(RunFontInfo& other);
    bool hasDifferentFont(RunFontInfo& other) { return !hasSameFont(other); }

    // Cached metrics of the resolved font; -1 while there is no font.
    float getFontSize();
    float getXHeight();
    float getZeroAdvance();
    // Of the resolved font, 0 without one; not cached.
    float getHyphenAdvance();
    float getAscent();
    float getDescent();
    // The base font size of the layout settings in pixels (12 outside a section).
    float getReferenceFontSize();
    // The reference font size × 11.93.
    float getScaledReferenceSize();
    float getLineHeight();
    float getHalfLeading();
    bool isMonospace();

    std::shared_ptr<HBFace> getShapingFace();
    std::shared_ptr<HBFont> getShapingFont();

    // The font size of a style in pixels, and its scale factor.
    static float computeFontSize(RenderPropertyList const& list);
    static float computeFontScale(RenderPropertyList const& list);

  private:
    float computeLineHeight();
    float lhToPixels(float v);
    void refreshStamp();
    // Clears the cached floats when the generation moved on.
    void checkCurrent();

    std::shared_ptr<fontaccess::FontInstance> instance_;
    std::shared_ptr<fontaccess::IFont> face_;
    std::shared_ptr<HBFace> shapingFace_;
    std::shared_ptr<HBFont> shapingFont_;
    RenderPropertyList* owner_;
    float fontSize_ = kNotComputed;
    float referenceFontSize_ = kNotComputed;
    float xHeight_ = kNotComputed;
    float zeroAdvance_ = kNotComputed;
    float scaledReferenceSize_ = kNotComputed;
    float lineHeight_ = kNotComputed;
    int32_t orientationMode_ = 0;
    uint16_t generation_;
    uint8_t monospace_ = 255;
};

}  // namespace qz
