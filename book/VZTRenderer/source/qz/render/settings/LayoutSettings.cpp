// Layout settings: defaults, margins, unit conversion, validation, hashing and equivalence.
#include "qz/render/settings/LayoutSettings.h"

#include <sstream>

#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/CustomColorTheme.h"

namespace qz {

namespace {

// Stores, converts and compares the layout fields. A margin side has two parts, each with its own
// unit, which are summed in pixels when read; pixels are also the middle step of unit conversion,
// which draws on dpi, page size and font size. Two settings can be compared by a digest of a text
// listing the fields in fixed order, or field by field, and both ways can leave out the colour
// theme and indexing near focus. Setters store values unchecked, so bad ranges show up in isValid.
constexpr double kPointsPerInch = 72.0;
constexpr double kReservedBottomPoints = 70.0;
constexpr uint32_t kFnvOffset = 0x811C9DC5u;
constexpr uint32_t kFnvPrime = 16777619u;

// The range tests need the four sides, and the four names of each part, to be consecutive in the
// order left, right, top, bottom, because the margin methods use the offset as an array index.
bool isSide(Margin::en m) {
    return m >= Margin::Left && m <= Margin::Bottom;
}
bool isFirstPart(Margin::en m) {
    return m >= Margin::LeftFirst && m <= Margin::BottomFirst;
}
bool isSecondPart(Margin::en m) {
    return m >= Margin::LeftSecond && m <= Margin::BottomSecond;
}

// Writes one field of the settings text, each followed by "|".
class HashText {
  public:
    // An unset field leaves just its bar, so unset gives "|" while zero gives "0|".
    void integer(const OptionalInteger& v) {
        if (v.set) m_out << v.value;
        bar();
    }
    // The unit's number follows the value without a separator and is the last character before the
    // bar: value 12 with unit number 1 gives "121|".
    template <typename T>
    void measure(const OptionalMeasure<T>& v) {
        if (v.set) m_out << v.value << static_cast<int>(v.unit);
        bar();
    }
    void flag(bool v) {
        m_out << (v ? '1' : '0');
        bar();
    }
    template <typename T>
    void number(T v) {
        m_out << v;
        bar();
    }
    void bar() { m_out << '|'; }
    std::ostringstream& out() { return m_out; }

  private:
    std::ostringstream m_out;
};

}  // namespace

// Setting a whole side writes the first part and keeps a second part that is already set, so the
// side can read back larger than the value given: 20 pixels over a second part of 5 pixels gives
// 25. False means an unknown margin; a bottom margin held by keepBottomMargin still returns true.
bool LayoutSettings::setMargin(Margin::en m, const double& value, SettingUnit::en unit) {
    if (isSide(m)) {
        if (m == Margin::Bottom && keepBottomMargin) return true;
        Measure& second = marginSecondPart[m];
        // getMargin needs both parts of a side, so a missing second part becomes zero here.
        if (!second.set) second.assign(0.0, unit);
        marginFirstPart[m].assign(value, unit);
        return true;
    }
    if (isFirstPart(m)) {
        if (m == Margin::BottomFirst && keepBottomMargin) return true;
        marginFirstPart[m - Margin::LeftFirst].assign(value, unit);
        return true;
    }
    if (isSecondPart(m)) {
        // keepBottomMargin holds the first part of the bottom; this second part can still be
        // changed.
        marginSecondPart[m - Margin::LeftSecond].assign(value, unit);
        return true;
    }
    return false;
}

bool LayoutSettings::unsetMargin(Margin::en m) {
    if (isSide(m)) {
        marginFirstPart[m].clear();
        marginSecondPart[m].clear();
        return true;
    }
    if (isFirstPart(m)) {
        marginFirstPart[m - Margin::LeftFirst].clear();
        return true;
    }
    if (isSecondPart(m)) {
        marginSecondPart[m - Margin::LeftSecond].clear();
        return true;
    }
    return false;
}

// Each part is turned into pixels before adding, since the two may have different units: at 144
// dpi, 36 points plus 5 pixels is 72 + 5 = 77 pixels, or 38.5 points. On failure out keeps its
// former value.
bool LayoutSettings::getMargin(Margin::en m, double& out, SettingUnit::en unit) const {
    double pixels = 0.0;
    if (isSide(m)) {
        const Measure& first = marginFirstPart[m];
        const Measure& second = marginSecondPart[m];
        double a = 0.0;
        double b = 0.0;
        if (!first.set || !second.set) return false;
        if (!toPixels(first.value, a, first.unit) || !toPixels(second.value, b, second.unit)) {
            return false;
        }
        pixels = a + b;
    } else if (isFirstPart(m) || isSecondPart(m)) {
        const Measure& part = isFirstPart(m) ? marginFirstPart[m - Margin::LeftFirst]
                                             : marginSecondPart[m - Margin::LeftSecond];
        if (!part.set || !toPixels(part.value, pixels, part.unit)) return false;
    } else {
        return false;
    }
    return convert(pixels, out, SettingUnit::Pixels, unit);
}

// toPixels calls this for font-relative units and this calls toPixels back, so turning those units
// away here is what ends the recursion.
bool LayoutSettings::fontSizeInPixels(double& out) const {
    if (!fontSize.set) return false;
    switch (fontSize.unit) {
        case SettingUnit::Pixels:
        case SettingUnit::Points:
        case SettingUnit::PercentWidth:
        case SettingUnit::PercentHeight:
            return toPixels(fontSize.value, out, fontSize.unit);
        default:
            return false;  // a font size relative to itself has no pixel size
    }
}

// At 144 dpi, 12 points are 12 · 144 / 72 = 24 pixels, and 5 percent of a 600 pixel page width is
// 30. Both font-relative units use the same fontSize, and out is left alone when the size it needs
// is unset.
bool LayoutSettings::toPixels(double value, double& out, SettingUnit::en unit) const {
    double base = 0.0;
    switch (unit) {
        case SettingUnit::Pixels:
            out = value;
            return true;
        case SettingUnit::Points:
            out = value * dpi / kPointsPerInch;
            return true;
        case SettingUnit::FontRelative:
        case SettingUnit::RootFontRelative:
            if (!fontSizeInPixels(base)) return false;
            out = value * base;
            return true;
        case SettingUnit::PercentWidth:
            if (!pageWidth.set) return false;
            out = value / 100.0 * pageWidth.value;
            return true;
        case SettingUnit::PercentHeight:
            if (!pageHeight.set) return false;
            out = value / 100.0 * pageHeight.value;
            return true;
    }
    return false;
}

// The inverse of toPixels, with extra tests for zero because dpi, font size and page size are
// divisors here.
bool LayoutSettings::fromPixels(double pixels, double& out, SettingUnit::en unit) const {
    double base = 0.0;
    switch (unit) {
        case SettingUnit::Pixels:
            out = pixels;
            return true;
        case SettingUnit::Points:
            if (dpi == 0) return false;
            out = pixels * kPointsPerInch / dpi;
            return true;
        case SettingUnit::FontRelative:
        case SettingUnit::RootFontRelative:
            if (!fontSizeInPixels(base) || base == 0.0) return false;
            out = pixels / base;
            return true;
        case SettingUnit::PercentWidth:
            if (!pageWidth.set || pageWidth.value == 0) return false;
            out = pixels * 100.0 / pageWidth.value;
            return true;
        case SettingUnit::PercentHeight:
            if (!pageHeight.set || pageHeight.value == 0) return false;
            out = pixels * 100.0 / pageHeight.value;
            return true;
    }
    return false;
}

bool LayoutSettings::convert(const double& in, double& out, SettingUnit::en from,
                             SettingUnit::en to) const {
    // The shortcut lets a value keep its unit even when that unit has no pixel size yet, such as a
    // font-relative value without a font size.
    if (from == to) {
        out = in;
        return true;
    }
    double pixels = 0.0;
    return toPixels(in, pixels, from) && fromPixels(pixels, out, to);
}

bool LayoutSettings::isValid() const {
    if (!pageWidth.set || pageWidth.value <= 0 || !pageHeight.set || pageHeight.value <= 0) {
        return false;
    }
    if (dpi <= 0) return false;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (fontSize.set && !(fontSize.value > 0)) return false;
    if (lineHeight.set && !(lineHeight.value > 0)) return false;
    if (textAlignment.set && (textAlignment.value < 0 || textAlignment.value > 3)) return false;
    for (int side = 0; side < 4; ++side) {
        if (marginFirstPart[side].set && marginFirstPart[side].value < 0) return false;
        if (marginSecondPart[side].set && marginSecondPart[side].value < 0) return false;
    }
    return scaleFactor > 0;
}

// The order and spelling of this text decide the hash, so a change to either gives the same
// settings a new cache key. The fields are listed by hand both here and in isLayoutEquivalent, and
// the two lists have to be kept in step.
std::string LayoutSettings::hashText(bool forCacheKey) const {
    HashText t;
    t.integer(pageWidth);
    t.integer(pageHeight);
    // The quotes keep an empty family, written as two quotes and a bar, apart from an unset one,
    // which leaves the bar alone.
    if (fontFamilySet) t.out() << '"' << fontFamily << '"';
    t.bar();
    t.measure(fontSize);
    t.integer(auxInteger);
    t.measure(auxMeasure1);
    t.measure(auxMeasure2);
    t.measure(auxMeasure3);
    for (bool b : {switchA, switchB, switchC, keepBottomMargin}) t.flag(b);
    t.measure(lineHeight);
    t.integer(textAlignment);
    t.flag(switchD);
    if (hangPunctuationSet) t.out() << (hangPunctuation ? '1' : '0');
    t.bar();
    t.measure(columnGap);
    for (const Measure& m : marginFirstPart) t.measure(m);
    for (const Measure& m : marginSecondPart) t.measure(m);
    t.measure(auxMeasure4);
    t.measure(auxMeasure5);
    if (readingOrderSet) t.out() << readingOrder;
    t.bar();
    t.number(dpi);
    t.number(auxInteger2);
    t.number(scaleFactor);
    t.flag(scaleSwitch);
    t.out() << locale.language << locale.region;
    t.flag(locale.flag);
    t.number(auxInteger3);
    t.number(columnCount);
    for (bool b :
         {columnsEnabled, columnsInPortrait, columnBalance, adaptiveLayout, largeTables, switchE,
          switchF, switchG, switchH, switchI, illustratedLayout, switchJ, switchK}) {
        t.flag(b);
    }
    if (!forCacheKey) t.flag(startIndexingNearFocus);
    // The cast makes the bytes print as digits; a uint8_t would go into the stream as a character.
    for (uint8_t b : featureBytes) t.number(static_cast<int>(b));
    t.bar();
    t.measure(lineSpacing);
    t.measure(lineSpacingExtra);
    if (!forCacheKey) {
        // The theme counts by address here, so equal themes held in different objects give
        // different texts, and the full hash has no meaning beyond the running process.
        t.out() << static_cast<const void*>(colorTheme.get());
        t.bar();
    }
    t.out() << (isFeatureEnabled() ? '1' : '0');
    // The reader's typography choices follow only when one differs from its default, so the
    // keys of settings without them stay what they were.
    if (hasTypographyChoices()) {
        // The feature digit above has no bar of its own, so this one closes it.
        t.bar();
        for (bool b : {kerning, ligatures, justificationOff, narrowColumnJustification,
                       autoKeepLines, columnsForced}) {
            t.flag(b);
        }
        t.measure(letterSpacing);
        t.measure(wordSpacing);
        t.measure(extraParagraphSpacing);
        t.measure(annotationWidth);
        t.measure(annotationGap);
    }
    // Only a switched-on trimming follows, so the keys of settings without it stay the same.
    if (marginTrimming) t.out() << "|trim";
    return t.out().str();
}

// A measure counts as a choice as soon as it is set, even to zero.
bool LayoutSettings::hasTypographyChoices() const {
    return !kerning || !ligatures || justificationOff || narrowColumnJustification ||
           autoKeepLines || columnsForced || letterSpacing.set || wordSpacing.set ||
           extraParagraphSpacing.set || annotationWidth.set || annotationGap.set;
}

bool LayoutSettings::sameTypographyChoices(const LayoutSettings& o) const {
    return kerning == o.kerning && ligatures == o.ligatures &&
           justificationOff == o.justificationOff &&
           narrowColumnJustification == o.narrowColumnJustification &&
           autoKeepLines == o.autoKeepLines && columnsForced == o.columnsForced &&
           letterSpacing == o.letterSpacing && wordSpacing == o.wordSpacing &&
           extraParagraphSpacing == o.extraParagraphSpacing &&
           annotationWidth == o.annotationWidth && annotationGap == o.annotationGap;
}

// The cast to unsigned char keeps bytes from 0x80 up, as in a non-ASCII font name, from being
// sign-extended into the upper bits. The multiplication wraps modulo 2^32, which FNV relies on.
uint32_t LayoutSettings::hash(bool forCacheKey) const {
    uint32_t h = kFnvOffset;
    for (char c : hashText(forCacheKey)) {
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime;
    }
    return h;
}

// Compares the groups in turn and stops at the first that differs. With relaxed it skips the same
// two fields that forCacheKey leaves out of hashText. Values behind a cleared flag, such as
// fontFamily without fontFamilySet, are ignored, so leftovers there do not matter.
bool LayoutSettings::isLayoutEquivalent(const LayoutSettings& o, bool relaxed) const {
    const bool typography =
        isFeatureEnabled() == o.isFeatureEnabled() && pageWidth == o.pageWidth &&
        pageHeight == o.pageHeight && fontFamilySet == o.fontFamilySet &&
        (!fontFamilySet || fontFamily == o.fontFamily) && fontSize == o.fontSize &&
        auxInteger == o.auxInteger && auxMeasure1 == o.auxMeasure1 &&
        auxMeasure2 == o.auxMeasure2 && auxMeasure3 == o.auxMeasure3 && switchA == o.switchA &&
        switchB == o.switchB && switchC == o.switchC && keepBottomMargin == o.keepBottomMargin &&
        lineHeight == o.lineHeight && textAlignment == o.textAlignment && switchD == o.switchD &&
        hangPunctuationSet == o.hangPunctuationSet &&
        (!hangPunctuationSet || hangPunctuation == o.hangPunctuation) && columnGap == o.columnGap;
    if (!typography) return false;
    const bool page = marginFirstPart == o.marginFirstPart &&
                      marginSecondPart == o.marginSecondPart && auxMeasure4 == o.auxMeasure4 &&
                      auxMeasure5 == o.auxMeasure5 && readingOrderSet == o.readingOrderSet &&
                      (!readingOrderSet || readingOrder == o.readingOrder) && dpi == o.dpi &&
                      auxInteger2 == o.auxInteger2 && scaleFactor == o.scaleFactor &&
                      scaleSwitch == o.scaleSwitch && locale == o.locale &&
                      auxInteger3 == o.auxInteger3 && columnCount == o.columnCount;
    if (!page) return false;
    const bool switches =
        columnsEnabled == o.columnsEnabled && columnsInPortrait == o.columnsInPortrait &&
        columnBalance == o.columnBalance && adaptiveLayout == o.adaptiveLayout &&
        largeTables == o.largeTables && switchE == o.switchE && switchF == o.switchF &&
        switchG == o.switchG && switchH == o.switchH && switchI == o.switchI &&
        illustratedLayout == o.illustratedLayout && switchJ == o.switchJ && switchK == o.switchK;
    if (!switches || !sameTypographyChoices(o) || marginTrimming != o.marginTrimming) {
        return false;
    }
    if (!relaxed && startIndexingNearFocus != o.startIndexingNearFocus) return false;
    if (featureBytes != o.featureBytes || !(lineSpacing == o.lineSpacing) ||
        !(lineSpacingExtra == o.lineSpacingExtra)) {
        return false;
    }
    if (relaxed || colorTheme == o.colorTheme) return true;
    return colorTheme && colorTheme->equals(o.colorTheme);
}

bool LayoutSettings::isFeatureEnabled() const {
    return disabledFeatures.count(kLayoutFeature) == 0;
}

void LayoutSettings::setFeatureEnabled(bool on) {
    if (on) {
        disabledFeatures.erase(kLayoutFeature);
    } else {
        disabledFeatures.insert(kLayoutFeature);
    }
}

// The two presets are opposite in every byte, so switching off sets bytes 7, 8 and 10 to 1 instead
// of clearing the array. The whole array is replaced, including bytes that were changed one by one
// before.
void LayoutSettings::setFeatureBytes(bool allOn) {
    featureBytes = allOn ? kFeatureBytesAllOn : kFeatureBytesAllOff;
}

// Writes the bottom entry directly and so gets past keepBottomMargin. The 70 points are 140 pixels
// at 144 dpi. Switching off changes nothing, so an earlier reservation stays until the margin is
// set or unset.
void LayoutSettings::reserveBottomSpace(bool on) {
    if (!on) return;
    marginFirstPart[3].assign(kReservedBottomPoints, SettingUnit::Points);
    if (!marginSecondPart[3].set) marginSecondPart[3].assign(0.0, SettingUnit::Points);
}

void LayoutSettings::setScale(float factor, bool on) {
    scaleFactor = factor;
    scaleSwitch = on;
}

// The copy keeps later changes to the caller's theme out of these settings, while copies of the
// settings share the stored theme object. Null selects the white theme.
void LayoutSettings::setColorTheme(const std::shared_ptr<IColorTheme>& theme) {
    colorTheme = theme ? std::make_shared<CustomColorTheme>(*theme)
                       : ColorThemeFactory::getColorTheme(eColorThemeWhite);
}

}  // namespace qz
