// Everything that decides how a book is laid out: page size and resolution, typography,
// margins, reading order, locale and switches; with unit conversion, validation, the settings
// hash that keys the pagination cache, and the base style built from them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qz/graphics/ColorTheme.h"
#include "qz/render/settings/SettingTypes.h"

namespace qzsdk {
class __PropertyList;
class IDigitalBook;
}  // namespace qzsdk

namespace qz {

struct SettingsLocale {
    std::string language = "en";
    std::string region = "us";
    bool flag = false;
    bool operator==(const SettingsLocale&) const = default;
};

// Style overrides by element id.
using StyleOverrideList = std::vector<std::pair<uint32_t, std::shared_ptr<qzsdk::__PropertyList>>>;

class LayoutSettings {
  public:
    static constexpr std::array<uint8_t, 11> kFeatureBytesAllOn{1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0};
    static constexpr std::array<uint8_t, 11> kFeatureBytesAllOff{0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};
    // The feature that isFeatureEnabled reports on.
    static constexpr uint32_t kLayoutFeature = 4;

    // The defaults, then the document defaults of the book format's default properties when
    // those are loaded.
    LayoutSettings();
    LayoutSettings(const LayoutSettings&) = default;
    LayoutSettings& operator=(const LayoutSettings&) = default;
    virtual ~LayoutSettings() = default;

    bool setMargin(Margin::en margin, const double& value, SettingUnit::en unit);
    bool unsetMargin(Margin::en margin);
    bool getMargin(Margin::en margin, double& out, SettingUnit::en unit) const;

    bool convert(const double& in, double& out, SettingUnit::en from, SettingUnit::en to) const;
    bool toPixels(double value, double& out, SettingUnit::en unit) const;
    bool fromPixels(double pixels, double& out, SettingUnit::en unit) const;

    bool isValid() const;
    // FNV-1a of the settings text; with forCacheKey the fields that do not change the layout
    // (indexing near focus, colour theme) are left out.
    uint32_t hash(bool forCacheKey) const;
    // The settings text that hash digests.
    std::string hashText(bool forCacheKey) const;
    bool isLayoutEquivalent(const LayoutSettings& other, bool relaxed) const;
    // Whether any of the reader's typography choices below differs from its default; whether
    // two settings make the same choices.
    bool hasTypographyChoices() const;
    bool sameTypographyChoices(const LayoutSettings& other) const;

    // Writes the properties of every group that differs from previous (all when null) into
    // the list; true when any group differed.
    bool toPropertyList(const LayoutSettings* previous, qzsdk::__PropertyList& list) const;
    // The document's base style under these settings.
    std::shared_ptr<qzsdk::__PropertyList> createBaseProperties(
        const qzsdk::IDigitalBook& document) const;

    bool isFeatureEnabled() const;
    void setFeatureEnabled(bool on);
    void setFeatureBytes(bool allOn);
    void reserveBottomSpace(bool on);
    void setScale(float factor, bool on);
    float getScale() const { return scaleFactor; }
    bool getScaleSwitch() const { return scaleSwitch; }
    void setColorTheme(const std::shared_ptr<IColorTheme>& theme);

    // The font size in pixels; false when it is unset or cannot be converted.
    bool fontSizeInPixels(double& out) const;

    OptionalInteger pageWidth;
    OptionalInteger pageHeight;
    bool fontFamilySet = false;
    std::string fontFamily;
    Measure fontSize;
    OptionalInteger auxInteger;
    FloatMeasure auxMeasure1;
    FloatMeasure auxMeasure2;
    FloatMeasure auxMeasure3;
    bool switchA = true;
    bool switchB = true;
    bool switchC = true;
    bool keepBottomMargin = false;
    Measure lineHeight;
    OptionalInteger textAlignment;  // 0 left, 1 center, 2 right, 3 justify
    bool switchD = false;
    bool hangPunctuationSet = false;
    bool hangPunctuation = false;
    FloatMeasure columnGap;
    std::array<Measure, 4> marginFirstPart;   // left, right, top, bottom
    std::array<Measure, 4> marginSecondPart;  // left, right, top, bottom
    Measure auxMeasure4;
    Measure auxMeasure5;
    bool readingOrderSet = false;
    uint32_t readingOrder = 0;  // a symbol id
    int32_t dpi = 72;
    int32_t auxInteger2 = 0;
    float scaleFactor = 1.0f;
    bool scaleSwitch = false;
    SettingsLocale locale;
    uint32_t auxInteger3 = 200;
    uint32_t columnCount = 2;
    bool columnsEnabled = false;
    bool columnsInPortrait = false;
    bool columnBalance = false;
    bool adaptiveLayout = false;
    bool largeTables = false;
    bool switchE = false;
    bool switchF = true;
    bool switchG = true;
    bool switchH = false;
    bool switchI = true;
    bool illustratedLayout = false;
    bool switchJ = true;
    bool switchK = true;
    bool startIndexingNearFocus = false;
    std::array<uint8_t, 11> featureBytes = kFeatureBytesAllOff;
    // Tables that open in the table viewer are framed by their affordances.
    bool tableAffordances = false;
    // Vector drawings build their scene when first drawn or asked about, not during layout.
    bool deferredLoading = false;
    FloatMeasure lineSpacing;  // a percentage
    FloatMeasure lineSpacingExtra;
    std::shared_ptr<IColorTheme> colorTheme;
    std::shared_ptr<StyleOverrideList> styleOverrides;
    std::set<uint32_t> disabledFeatures{kLayoutFeature};
    // Shared-highlight marks without a caption keep clear of the line's lowest glyphs.
    bool sharedHighlightLineExtent = false;

    // The reader's typography choices that the text layout reads. They take part in the hash
    // (only when one differs from its default) and in equivalence, not in the property list.
    bool kerning = true;    // runs whose style asks for kerning get it only while this is on
    bool ligatures = true;  // likewise for ligatures
    FloatMeasure letterSpacing;  // added to every run's letter spacing when set
    FloatMeasure wordSpacing;    // added to every run's word spacing when set
    bool justificationOff = false;  // justified paragraphs are set ragged
    // Justified paragraphs in columns narrower than about 1.3 reference lines are set ragged
    // (not in Chinese or Japanese).
    bool narrowColumnJustification = false;
    FloatMeasure extraParagraphSpacing;  // added to every paragraph's space after when set
    bool autoKeepLines = false;  // titles and breakable floats keep their lines together
    Measure annotationWidth;     // a fixed width for ruby annotations
    Measure annotationGap;       // the gap beside a fixed-width ruby annotation
    bool columnsForced = false;  // columns even where the page would not take them
    // The reading view: 0 off, 1 and 2 the panel-zoom variants; page templates are laid out
    // from copies while it is on.
    int32_t readingViewMode = 0;
    // A connected page spread shows one page at a time.
    bool singleConnectedPage = false;
    // A section ends only when nothing is left before its pages either.
    bool twoWayEndCheck = false;
    // Pages of illustrated books give up the second parts of the margins their content is
    // already inset beyond (off by default).
    bool marginTrimming = false;
};

}  // namespace qz
