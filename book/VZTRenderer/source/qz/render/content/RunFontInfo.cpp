// The font part of a render property list: lazy resolution, cached metrics and shaping
// objects, all tied to the process-wide font generation.
#include "qz/render/content/RunFontInfo.h"

#include <atomic>
#include <cmath>

#include "qz/fonts/Font.h"
#include "qz/fonts/ShapingData.h"
#include "qz/render/content/StyleFonts.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qz/render/content/SectionSettings.h"
#include "qz/render/content/StyleSymbols.h"
#include "qz/fonts/HBFace.h"
#include "qz/tables/Language.h"

namespace qz {

using qzsdk::PropertyValue;

namespace {

// Turns a style's property list into a font instance and the pixel metrics layout asks for, on
// first use. Most getters compare the info's stamp with this process-wide counter; when the two
// differ, or the metric is still -1, resolve() gets the font from fontaccess::instanceForStyle,
// clears the cached floats, and the getter fills in its own. Finding that font calls back into
// computeFontSize, which for relative sizes asks the parent list's info, so resolution climbs the
// tree of lists. Line height builds on font size, ascent and descent and can also go to the
// parent.
std::atomic<uint32_t> gFontGeneration{1};

// Keeps the low 16 bits because generation_ is 16 bits wide: generation 65537 gives stamp 1.
// Compare generation_ with this value and not with currentGeneration(), which returns the whole
// counter.
uint16_t generationStamp() {
    return static_cast<uint16_t>(gFontGeneration.load(std::memory_order_seq_cst) & 0xFFFFu);
}

// Unit codes of length kinds.
constexpr uint32_t kFontUnitPx = 0, kFontUnitPt = 1, kFontUnitPercent = 2, kFontUnitEm = 3,
                   kFontUnitEx = 4, kFontUnitLh = 5, kFontUnitRem = 7, kFontUnitCh = 8;

// The font size of a list that may have no font: its resolved size, else its computed one.
float parentFontSize(RenderPropertyList const& list) {
    const RenderPropertyList* parent = list.getParent().get();
    if (parent == nullptr) return 12.0f;
    // Asking for the size resolves the parent's font, which may ask the grandparent in turn, up to
    // a list without a parent and its 12 pixels. A parent without a font answers -1, and its size
    // is then computed from its properties alone.
    const float resolved = parent->getFontInfo().getFontSize();
    return resolved >= 0.0f ? resolved : RunFontInfo::computeFontSize(*parent);
}

float parentReferenceSize(RenderPropertyList const& list) {
    const RenderPropertyList* parent = list.getParent().get();
    return parent != nullptr ? parent->getFontInfo().getReferenceFontSize() : 12.0f;
}

bool isTextCombineAll(RenderPropertyList const& list) {
    const PropertyValue v = list.getProperty(sym::kTextCombine);
    // The kind is tested as well as the payload, since the payload of another kind of value could
    // happen to equal the symbol's id.
    return v.getKind() == PropertyValue::kSymbol && v.getPayload() == sym::kAll;
}

}  // namespace

RunFontInfo::RunFontInfo(RenderPropertyList* owner)
    : owner_(owner), generation_(generationStamp()) {}

RunFontInfo::~RunFontInfo() = default;

// Because owner_ is not assigned, a later resolve() reads this object's own list and not the
// source's. The copied stamp carries the source's age along: a copy of a stale info is stale too
// and recomputes on next use.
RunFontInfo& RunFontInfo::operator=(RunFontInfo const& other) {
    if (this == &other) return *this;
    instance_ = other.instance_;
    face_ = other.face_;
    shapingFace_ = other.shapingFace_;
    shapingFont_ = other.shapingFont_;
    fontSize_ = other.fontSize_;
    referenceFontSize_ = other.referenceFontSize_;
    xHeight_ = other.xHeight_;
    zeroAdvance_ = other.zeroAdvance_;
    scaledReferenceSize_ = other.scaledReferenceSize_;
    lineHeight_ = other.lineHeight_;
    monospace_ = other.monospace_;
    orientationMode_ = other.orientationMode_;
    generation_ = other.generation_;
    return *this;
}

void RunFontInfo::invalidateAll() {
    gFontGeneration.fetch_add(1, std::memory_order_seq_cst);
}

uint32_t RunFontInfo::currentGeneration() {
    return gFontGeneration.load(std::memory_order_seq_cst);
}

bool RunFontInfo::isCurrent() const {
    return generation_ == generationStamp();
}

// The mode is an input of instanceForStyle, so a font made for the old mode cannot be kept.
// Setting the same mode again costs nothing and keeps the cache.
void RunFontInfo::setOrientationMode(int mode) {
    if (mode == orientationMode_) return;
    reset();
    orientationMode_ = mode;
}

// The stamp is left alone: the empty instance_ is enough to make the next resolve() look the font
// up again, even while isCurrent() is true.
void RunFontInfo::reset() {
    instance_.reset();
    face_.reset();
    shapingFace_.reset();
    shapingFont_.reset();
    fontSize_ = referenceFontSize_ = xHeight_ = zeroAdvance_ = scaledReferenceSize_ = lineHeight_ =
        kNotComputed;
}

void RunFontInfo::resolve() {
    // Without an instance the lookup is repeated on each call, so a style whose font could not be
    // found gets one as soon as the font system can supply it.
    if (instance_ && isCurrent()) return;
    instance_.reset();
    if (owner_ != nullptr) instance_ = fontaccess::instanceForStyle(*owner_, orientationMode_);
    if (instance_) {
        face_.reset();
        // getFont() gives a plain pointer, so the face is held through shared_from_this() to share
        // ownership. A face of another IFont type leaves face_ null, and getFaceName() is then
        // empty.
        if (auto* font = dynamic_cast<fontaccess::Font*>(instance_->getFont())) {
            // A face that no longer exists throws std::bad_weak_ptr to the caller.
            face_ = font->shared_from_this();
        }
        // Stamped only once a font is found; otherwise the info keeps its former stamp.
        generation_ = generationStamp();
    }
    // The metrics belong to the former font, so they are dropped together. A getter must therefore
    // store its value after calling resolve(), or the value would be wiped here.
    fontSize_ = referenceFontSize_ = xHeight_ = zeroAdvance_ = scaledReferenceSize_ = lineHeight_ =
        kNotComputed;
}

std::shared_ptr<fontaccess::FontInstance> RunFontInfo::getFontInstance() {
    resolve();
    return instance_;
}

std::shared_ptr<fontaccess::IFont> RunFontInfo::getFontFace() {
    resolve();
    return face_;
}

qzds::ImmutableString RunFontInfo::getFaceName() {
    resolve();
    return face_ ? face_->getFamilyName() : qzds::ImmutableString();
}

// False when either side has no font, so two lists that both lack one count as different.
bool RunFontInfo::hasSameFont(RunFontInfo& other) {
    resolve();
    if (!instance_) return false;
    const auto theirs = other.getFontInstance();
    return theirs && instance_->isEquivalent(*theirs);
}

// The other cached font metrics follow this same pattern. Without a font the value stays -1, so
// callers have to treat a negative result as "no font" and not as a length.
float RunFontInfo::getFontSize() {
    if (fontSize_ == kNotComputed || !isCurrent()) {
        resolve();
        if (instance_) fontSize_ = instance_->getSize();
    }
    return fontSize_;
}

float RunFontInfo::getXHeight() {
    if (xHeight_ == kNotComputed || !isCurrent()) {
        resolve();
        if (instance_) xHeight_ = instance_->getXHeight();
    }
    return xHeight_;
}

float RunFontInfo::getZeroAdvance() {
    if (zeroAdvance_ == kNotComputed || !isCurrent()) {
        resolve();
        if (instance_) zeroAdvance_ = instance_->getZeroAdvance();
    }
    return zeroAdvance_;
}

float RunFontInfo::getHyphenAdvance() {
    resolve();
    return instance_ ? instance_->getHyphenAdvance() : 0.0f;
}

float RunFontInfo::getAscent() {
    resolve();
    return instance_ ? instance_->getAscent() : 0.0f;
}

float RunFontInfo::getDescent() {
    resolve();
    return instance_ ? instance_->getDescent() : 0.0f;
}

// Comes from the section's settings and not from the font, so no font is resolved here. A child
// list can therefore ask for it while its own font is still being looked up.
float RunFontInfo::getReferenceFontSize() {
    if (referenceFontSize_ == kNotComputed || !isCurrent()) {
        float size = 12.0f;
        if (owner_ != nullptr && owner_->getRenderContext() != nullptr) {
            size = sectionBaseFontSize(*owner_->getRenderContext()).value_or(12.0f);
        }
        referenceFontSize_ = size;
    }
    return referenceFontSize_;
}

float RunFontInfo::getScaledReferenceSize() {
    if (scaledReferenceSize_ == kNotComputed || !isCurrent()) {
        scaledReferenceSize_ = getReferenceFontSize() * 11.93f;
    }
    return scaledReferenceSize_;
}

float RunFontInfo::getLineHeight() {
    if (lineHeight_ == kNotComputed || !isCurrent()) lineHeight_ = computeLineHeight();
    return lineHeight_;
}

// Half of what the line height leaves over around the glyphs. The descent counts downwards as a
// negative number: line height 20, ascent 12 and descent -4 give (20 - 16) / 2 = 2. A line tighter
// than its font gives 0, not a negative leading.
float RunFontInfo::getHalfLeading() {
    const float h = (getLineHeight() - (getAscent() - getDescent())) * 0.5f;
    return h > 0.0f ? h : 0.0f;
}

bool RunFontInfo::isMonospace() {
    // Values from 128 up mean undecided; the initial 255 is one of them. After the test the field
    // holds 0 or 1.
    if (monospace_ >= 128) {
        monospace_ = 0;
        resolve();
        if (instance_) {
            const uint32_t i = instance_->getGlyphIndex('i');
            const uint32_t m = instance_->getGlyphIndex('m');
            // Glyph index 0 is the missing glyph, so a font lacking either letter proves nothing.
            // One glyph serving both letters is ruled out too, as its advance would trivially
            // equal itself.
            if (i != 0 && m != 0 && i != m &&
                std::fabs(instance_->glyphAdvance(i) - instance_->glyphAdvance(m)) < 0.0001f) {
                monospace_ = 1;
            }
        }
    }
    return monospace_ > 0;
}

std::shared_ptr<HBFace> RunFontInfo::getShapingFace() {
    if (!shapingFace_ || !isCurrent()) {
        resolve();
        shapingFace_.reset();
        if (instance_ != nullptr && instance_->getFont() != nullptr) {
            fontaccess::IFont& face = *instance_->getFont();
            shapingFace_ = attachedShapingObject<HBFaceData>(
                face, [&face] { return std::make_shared<HBFace>(face); });
        }
    }
    return shapingFace_;
}

std::shared_ptr<HBFont> RunFontInfo::getShapingFont() {
    if (!shapingFont_ || !isCurrent()) {
        // Must come before instance_ is read: getShapingFace() resolves the font and may replace
        // the instance, and the shaping font has to be built from the new one.
        const auto face = getShapingFace();
        const auto instance = instance_;
        shapingFont_.reset();
        if (instance && face) {
            shapingFont_ = attachedShapingObject<HBFontData>(*instance, [&] {
                return std::make_shared<HBFont>(instance.get(), face->getHbFace());
            });
        }
    }
    return shapingFont_;
}

float RunFontInfo::computeFontScale(RenderPropertyList const& list) {
    // Read as an unrotated view reads them: none of these names turns.
    const auto read = [&list](qzsdk::PropertyName name, PropertyValue const& fallback) {
        const PropertyValue v = list.getProperty(name);
        return v.isUnset() ? fallback : v;
    };
    float scale = read(sym::kFontScale, PropertyValue::One).asFloat();
    const PropertyValue withImage = read(sym::kScaleWithImage, PropertyValue::Unset);
    // Only an explicit false divides the image's scale out again: font scale 1 under an image
    // scaled by 2 gives 0.5. An unset value leaves the scale as it is.
    if (withImage.getKind() == PropertyValue::kBool && !withImage.asBool()) {
        const float parentScale = read(sym::kParentImageScale, PropertyValue::One).asFloat();
        // A zero image scale would make the size infinite; the font is then left unscaled.
        if (parentScale != 0.0f && std::isfinite(parentScale)) scale /= parentScale;
    }
    return scale;
}

float RunFontInfo::computeFontSize(RenderPropertyList const& list) {
    const PropertyValue value = list.getProperty(sym::kFontSize);
    // Tells a size set on this list itself from an inherited one; the relative units below depend
    // on it.
    const bool own =
        list.getProperties() && list.getProperties()->hasProperty(sym::kFontSize, false);
    float v = value.asFloat();
    float size = v;
    if (value.isNumber()) {
        // The low byte of the kind holds the unit. 12 points at 96 dots per inch become 12 * 96 /
        // 72 = 16 pixels.
        switch (value.getKind() & 0xFF) {
            case kFontUnitPt:
                size = v * static_cast<float>(list.getDpi()) / 72.0f;
                break;
            case kFontUnitPercent:
                v /= 100.0f;
                [[fallthrough]];
            case kFontUnitEm:
                // An inherited relative size has already been applied by the parent, so the
                // parent's size is taken over unchanged. With a parent size of 20, an own 150%
                // gives 30; a child that merely inherits the 150% gets 30 as well, not 45.
                size = own ? v * parentFontSize(list) : parentFontSize(list);
                break;
            case kFontUnitRem:
                size = v * parentReferenceSize(list);
                break;
            default:
                break;
        }
    }
    return size * computeFontScale(list);
}

float RunFontInfo::lhToPixels(float v) {
    const float fontSize = getFontSize();
    RenderDocSection* section = owner_ != nullptr ? owner_->getRenderContext() : nullptr;
    if (section == nullptr) return v * fontSize;
    PropertyValue base;
    if (const auto& baseList = section->getPropertyList()) {
        base = baseList->getProperty(sym::kLineHeight);
    }
    // With both optional lengths set in the layout settings, a factor below 1 is raised to 1, so
    // lines do not get tighter than the section's base line height.
    if (sectionHasLengthPair(*section) && v < 1.0f) v = 1.0f;
    float factor = 0.0f;
    if (base.getKind() == PropertyValue::kSymbol && base.getPayload() == sym::kAuto) {
        // The same 1.3 that computeLineHeight() uses for a symbol value: 2 units at font size 10
        // give 10 * 2 * 1.3 = 26.
        factor = 1.3f;
    } else if (base.isNumber()) {
        factor = base.asFloat();
    }
    return fontSize * v * factor;
}

float RunFontInfo::computeLineHeight() {
    if (owner_ == nullptr) return 0.0f;
    const PropertyValue value = owner_->getProperty(sym::kLineHeight);
    // Resolving first lets the metrics read below come from one font, and any clearing of the
    // cache happens before getLineHeight() stores the result.
    resolve();
    const float fontSize = getFontSize();
    const float v = value.asFloat();
    float b = 0.0f;
    bool isExplicit = true;
    if (value.getKind() == PropertyValue::kSymbol) {
        b = 1.3f * fontSize;
    } else if (value.isNumber() && (value.getKind() & 0xFF) <= 12) {
        switch (value.getKind() & 0xFF) {
            case kFontUnitPx:
                b = v;
                break;
            case kFontUnitPt:
                b = static_cast<float>(v * (1.0 / 72.0) * owner_->getDpi());
                break;
            case kFontUnitPercent:
                if (owner_->getProperties() &&
                    owner_->getProperties()->hasProperty(sym::kLineHeight, false)) {
                    b = fontSize * v / 100.0f;
                } else if (owner_->getParent()) {
                    // An inherited percentage passes on the parent's finished line height. Taking
                    // it of this list's own font size would give a small run inside a paragraph a
                    // different line height from its parent.
                    b = owner_->getParent()->getFontInfo().getLineHeight();
                } else {
                    b = fontSize * v / 100.0f;
                }
                break;
            case kFontUnitEm:
            case kFontUnitCh:
                b = v * fontSize;
                break;
            case kFontUnitEx:
                b = v * getXHeight();
                break;
            case kFontUnitLh:
                b = lhToPixels(v);
                break;
            case kFontUnitRem:
                b = v * getReferenceFontSize();
                break;
            default:
                // Units without a case of their own fall back to the font's natural height, which
                // needs no minimum, hence isExplicit is cleared.
                b = getAscent() - getDescent();
                isExplicit = false;
        }
    } else {
        b = getAscent() - getDescent();
        isExplicit = false;
    }
    // Combined text returns here, before the minimum and the rounding are applied.
    if (isTextCombineAll(*owner_)) return b;
    if (isExplicit) {
        const PropertyValue fit = owner_->getProperty(sym::kLineHeightFit);
        const bool fits = fit.isUnset() || fit.asBool();
        if (fits) {
            // An explicit height is raised to the font's natural height, but the minimum never
            // exceeds 1.2 times the font size. At font size 20 with ascent 18 and descent -5 the
            // natural height is 23; for Chinese it grows to 27.6 and is cut to 24, so a height of
            // 16 becomes 24.
            float d = getAscent() - getDescent();
            if (owner_->getLanguage()->getCode() == Language::kChinese) d *= 1.2f;
            d = std::min(d, fontSize * 1.2f);
            b = std::max(b, d);
        }
    }
    // The small addition lifts values that float arithmetic left just under a half: 17.49995
    // rounds to 18 and not to 17.
    return std::round(b + 0.0001f);
}

}  // namespace qz
