// Layout settings turned into style properties: the document defaults they start from, the
// properties they write into a property list, and the document's base style.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "model/DocumentData.h"
#include "qz/render/settings/ColorThemeFactory.h"
#include "qz/render/settings/FontLineMetrics.h"
#include "qz/render/settings/LayoutSettings.h"
#include "qz/tables/Language.h"
#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"
#include "qzsdk/PropertyValue.h"
#include "qzsdk/SymbolIDs.h"

namespace qz {

namespace {

using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Moves values between the settings and style property lists. A new settings object takes its
// font, line height, alignment and margins from the loaded default properties. toPropertyList goes
// the other way, group by group, and can be limited to what differs from earlier settings.
// createBaseProperties stacks the defaults, the document's own properties and then the settings
// into one list, so the settings win and the line-height step can read the document's language and
// line height from that list.
constexpr double kDefaultLineHeight = 1.3;
constexpr uint32_t kUnitCodeMask = 0xFF;
// Indexed by textAlignment, so 3 picks justify; the constructor searches the same table for the
// way back.
constexpr uint32_t kAlignmentSymbols[] = {qzSymbol("left"), qzSymbol("center"), qzSymbol("right"),
                                          qzSymbol("justify")};
// Same side order as marginFirstPart; the loops over the four sides use one index for this table
// and, cast, for Margin::en.
constexpr uint32_t kMarginNames[] = {qzSymbol("margin_left"), qzSymbol("margin_right"),
                                     qzSymbol("margin_top"), qzSymbol("margin_bottom")};
// The base style's paddings on the same sides: a reflowable page's paddings inherit them, so
// the effective margins are the space between the page's edges and its content.
constexpr uint32_t kMarginPaddingNames[] = {qzSymbol("padding_left"), qzSymbol("padding_right"),
                                            qzSymbol("padding_top"), qzSymbol("padding_bottom")};

// The property units of the setting units, and back by the unit code kept in a value.
constexpr PropertyValue::eValueUnits kValueUnits[] = {PropertyValue::px, PropertyValue::point,
                                                      PropertyValue::em, PropertyValue::rem,
                                                      PropertyValue::vw, PropertyValue::vh};

// The unit codes differ from the SettingUnit numbers, so they cannot simply be cast. A code with
// no setting unit yields nothing, and readMeasure then refuses the value.
std::optional<SettingUnit::en> settingUnitOfCode(uint32_t code) {
    switch (code) {
        case 0:
            return SettingUnit::Pixels;
        case 1:
            return SettingUnit::Points;
        case 3:
            return SettingUnit::FontRelative;
        case 7:
            return SettingUnit::RootFontRelative;
        case 9:
            return SettingUnit::PercentWidth;
        case 10:
            return SettingUnit::PercentHeight;
        default:
            return std::nullopt;
    }
}

// The value unit of a document's line height, by its unit code.
PropertyValue::eValueUnits lineHeightUnitOfCode(uint32_t code) {
    // Unlike settingUnitOfCode, this accepts ex and has a result for every code: 3 and the codes
    // not listed become em.
    switch (code) {
        case 0:
            return PropertyValue::px;
        case 1:
            return PropertyValue::point;
        case 4:
            return PropertyValue::ex;
        case 7:
            return PropertyValue::rem;
        default:
            return PropertyValue::em;
    }
}

PropertyValue measureValue(double value, SettingUnit::en unit) {
    return PropertyValue::fromFloat(static_cast<float>(value), kValueUnits[unit]);
}

// value and unit are written together and only on success. The constructor reuses one pair for
// several properties, so they may be used only after a true result.
bool readMeasure(const PropertyValue& v, double& value, SettingUnit::en& unit) {
    if (!v.isNumber()) return false;
    const auto u = settingUnitOfCode(v.getKind() & kUnitCodeMask);
    if (!u) return false;
    value = v.asFloat();
    unit = *u;
    return true;
}

void set(qzsdk::__PropertyList& list, uint32_t name, const PropertyValue& value) {
    list.setProperty(name, value);
}

// The document's language: the style's own, else the settings' locale.
std::string documentLanguage(const qzsdk::__PropertyList& list, const std::string& fallback) {
    const PropertyValue v = list.getProperty(qzSymbol("language"));
    // A language that is missing, not a string or empty leaves the choice to the fallback.
    if (v.isString()) {
        int length = 0;
        const char* text = v.asRawString(list.getStringTable(), length);
        if (text && length > 0) return std::string(text, static_cast<size_t>(length));
    }
    return fallback;
}

// Languages whose lines need more leading than the book's line height gives them.
double leadingFactor(const std::string& language) {
    const uint8_t code = Language::getCode(language.c_str());
    // The factor multiplies the line height in toPropertyList: 1.5 becomes 1.94085 here and 1.7745
    // for the codes listed below.
    if (code == 80 || Language::isTraditionalChinese(language.c_str())) return 1.2939;
    switch (code) {
        case 157:
        case 7:
        case 67:
        case 62:
        case 111:
        case 108:
            return 1.183;
        default:
            return 1.0;
    }
}

}  // namespace

// Without loaded default properties the member defaults stand, and font size, family, line height,
// alignment and margins stay unset. A property that is missing or has an unsuitable type or unit
// is skipped in the same way.
LayoutSettings::LayoutSettings() : colorTheme(ColorThemeFactory::getColorTheme(eColorThemeWhite)) {
    const auto& defaults = qzsdk::__PropertyList::gDefaultProperties;
    if (defaults) {
        double value = 0;
        SettingUnit::en unit = SettingUnit::Pixels;
        if (readMeasure(defaults->getProperty(qzSymbol("font_size")), value, unit)) {
            fontSize.assign(value, unit);
        }
        const PropertyValue family = defaults->getProperty(qzSymbol("font_family"));
        if (family.isString()) {
            int length = 0;
            const char* text = family.asRawString(defaults->getStringTable(), length);
            // Length zero is accepted, so an empty family still counts as set.
            if (text && length >= 0) {
                fontFamilySet = true;
                fontFamily.assign(text, static_cast<size_t>(length));
            }
        }
        if (readMeasure(defaults->getProperty(qzSymbol("line_height")), value, unit)) {
            lineHeight.assign(value, unit);
        }
        const PropertyValue alignment = defaults->getProperty(qzSymbol("text_alignment"));
        for (int i = 0; i < 4; ++i) {
            if (alignment.isSymbol() && alignment.getPayload() == kAlignmentSymbols[i]) {
                textAlignment.assign(i);
            }
        }
        for (int side = 0; side < 4; ++side) {
            if (readMeasure(defaults->getProperty(kMarginNames[side]), value, unit)) {
                // setMargin also sets the side's second part to zero, which getMargin needs to
                // report the side.
                setMargin(static_cast<Margin::en>(side), value, unit);
            }
        }
    }
    disabledFeatures.insert(kLayoutFeature);
}

// p stands for the settings the list was last written from. A group that differs sets changed even
// if its value is now unset, in which case the property already in the list stays as it is. The
// line-height group reads the list before writing, so the document's properties have to be in it
// by then.
bool LayoutSettings::toPropertyList(const LayoutSettings* p, qzsdk::__PropertyList& list) const {
    bool changed = false;
    // 1. The page size.
    if (!p || !(p->pageWidth == pageWidth) || !(p->pageHeight == pageHeight)) {
        changed = true;
        if (pageWidth.set) {
            const PropertyValue w = PropertyValue::fromInt(pageWidth.value, PropertyValue::px);
            set(list, qzSymbol("width"), w);
            set(list, qzSymbol("PRIVATE_view_width"), w);
        }
        if (pageHeight.set) {
            const PropertyValue h = PropertyValue::fromInt(pageHeight.value, PropertyValue::px);
            set(list, qzSymbol("height"), h);
            set(list, qzSymbol("PRIVATE_view_height"), h);
        }
    }
    // 2. The font size.
    if (!p || !(p->fontSize == fontSize) || p->dpi != dpi) {
        // A new dpi also counts here, since it alters the pixel size of a font given in points.
        changed = true;
        if (fontSize.set) {
            const PropertyValue v = measureValue(fontSize.value, fontSize.unit);
            if (list.getProperty(qzSymbol("font_size")) != v) set(list, qzSymbol("font_size"), v);
        }
    }
    // 3. The line height.
    if (!p || !(p->lineSpacing == lineSpacing) || !(p->lineSpacingExtra == lineSpacingExtra) ||
        !(p->lineHeight == lineHeight)) {
        changed = true;
        // A set lineSpacing takes precedence over lineHeight, even when no metrics are found and
        // nothing is written.
        if (lineSpacing.set) {
            // Without metrics of the document's base font there is nothing to map through.
            if (const auto metrics = FontLineMetrics::ofBaseFont(list)) {
                double height = metrics->lineHeightFactor(lineSpacing.value);
                double extra = 0;
                // The extra is converted to em so that it can be added: with a 12 pixel font, 6
                // pixels add 0.5. If it cannot be converted, as without a font size, the height
                // stands without it.
                if (lineSpacingExtra.set && lineSpacingExtra.value != 0 &&
                    convert(lineSpacingExtra.value, extra, lineSpacingExtra.unit,
                            SettingUnit::FontRelative)) {
                    height += extra;
                }
                set(list, qzSymbol("line_height"), measureValue(height, SettingUnit::FontRelative));
            }
        } else if (lineHeight.set && lineHeight.unit != SettingUnit::RootFontRelative) {
            // The list's own language is asked before the locale, so the leading follows the
            // document rather than the settings.
            const double factor = leadingFactor(documentLanguage(list, locale.language));
            set(list, qzSymbol("line_height"),
                measureValue(lineHeight.value * factor, lineHeight.unit));
        } else {
            // A root-relative line height scales the list's own value: 1.5 over 1.2 em gives 1.8
            // em. If the list has no floating value, the base is 1.3 em, so 1.5 gives 1.95 em.
            const PropertyValue own = list.getProperty(qzSymbol("line_height"));
            const bool floating = own.isFloat();
            const double base = floating ? own.asFloat() : kDefaultLineHeight;
            const double height = lineHeight.set ? lineHeight.value * base : kDefaultLineHeight;
            const auto unit = lineHeightUnitOfCode(floating ? own.getKind() & kUnitCodeMask : 3);
            set(list, qzSymbol("line_height"),
                PropertyValue::fromFloat(static_cast<float>(height), unit));
        }
    }
    // 4. The column gap.
    if (!p || !(p->columnGap == columnGap)) {
        changed = true;
        double pixels = 0;
        // The gap is stored in pixels, so one in points or percent is resolved now; a gap that
        // cannot be converted is not written.
        if (columnGap.set && toPixels(columnGap.value, pixels, columnGap.unit)) {
            set(list, qzSymbol("column_gap"), measureValue(pixels, SettingUnit::Pixels));
        }
    }
    // 5. The text alignment.
    if (!p || !(p->textAlignment == textAlignment)) {
        changed = true;
        // The range test protects the table lookup, as this method runs without calling isValid.
        if (textAlignment.set && textAlignment.value >= 0 && textAlignment.value <= 3) {
            set(list, qzSymbol("text_alignment"),
                PropertyValue::fromSymbol(kAlignmentSymbols[textAlignment.value]));
        }
    }
    // 6. The font family.
    if (!p || p->fontFamilySet != fontFamilySet || p->fontFamily != fontFamily) {
        changed = true;
        if (fontFamilySet) {
            set(list, qzSymbol("font_family"),
                PropertyValue::fromString(list.getStringTable(), fontFamily.c_str(),
                                          static_cast<int>(fontFamily.size())));
        }
    }
    // 7. Hanging punctuation.
    if (!p || p->hangPunctuationSet != hangPunctuationSet ||
        p->hangPunctuation != hangPunctuation) {
        changed = true;
        if (hangPunctuationSet) {
            set(list, qzSymbol("hang_punctuation"), PropertyValue::fromBool(hangPunctuation));
        }
    }
    // 8. Columns.
    if (!p || p->columnsEnabled != columnsEnabled || p->columnCount != columnCount ||
        p->startIndexingNearFocus != startIndexingNearFocus ||
        p->columnsInPortrait != columnsInPortrait || !(p->pageWidth == pageWidth) ||
        !(p->pageHeight == pageHeight)) {
        changed = true;
        // Enabled columns mean at least two, so a columnCount of 1 becomes 2 and 3 stays 3;
        // startIndexingNearFocus forces a single column.
        uint32_t count = columnsEnabled && !startIndexingNearFocus ? std::max(columnCount, 2u) : 1u;
        // A square page, or one with an unset side, does not count as portrait.
        const bool portrait = pageWidth.set && pageHeight.set && pageWidth.value < pageHeight.value;
        if (!columnsInPortrait && portrait) count = 1;
        set(list, qzSymbol("column_count"), PropertyValue::fromUnsignedInt(count));
    }
    // 9. Column balance.
    if (!p || p->columnBalance != columnBalance) {
        changed = true;
        set(list, qzSymbol("column_balance"), PropertyValue::fromBool(columnBalance));
    }
    // 10. The effective margins.
    for (int side = 0; side < 4; ++side) {
        double mine = 0;
        double theirs = 0;
        // Whole sides are compared in pixels, so 10 + 5 against 15 + 0 is no difference, while a
        // new dpi can make one out of unchanged point margins.
        const bool have = getMargin(static_cast<Margin::en>(side), mine, SettingUnit::Pixels);
        const bool had =
            p && p->getMargin(static_cast<Margin::en>(side), theirs, SettingUnit::Pixels);
        if (p && have == had && (!have || mine == theirs)) continue;
        changed = true;
        // A margin that has gone is a change, but the list keeps its old property.
        if (!have) continue;
        const PropertyValue pixels = measureValue(mine, SettingUnit::Pixels);
        set(list, kMarginNames[side], pixels);
        set(list, kMarginPaddingNames[side], pixels);
    }
    // 11. Illustrated layout and large tables.
    if (!p || p->illustratedLayout != illustratedLayout || p->largeTables != largeTables) {
        changed = true;
        set(list, qzSymbol("qz.illustrated_layout"), PropertyValue::fromBool(illustratedLayout));
        set(list, qzSymbol("qz.large_tables"), PropertyValue::fromBool(largeTables));
    }
    return changed;
}

std::shared_ptr<qzsdk::__PropertyList> LayoutSettings::createBaseProperties(
    const qzsdk::IDigitalBook& document) const {
    std::shared_ptr<qzsdk::__PropertyList> list = qzsdk::__PropertyList::copyDefaultProperties();
    if (!list) list = std::make_shared<qzsdk::__PropertyList>(&document);
    qzsdk::__PropertyList::applyAllDefaultPropertiesTo(list);
    auto& book = const_cast<qzsdk::IDigitalBook&>(document);
    std::shared_ptr<qzsdk::IBookContent> content;
    std::shared_ptr<qzsdk::IDocumentData> data;
    std::shared_ptr<qzsdk::__PropertyList> own;
    // The chain stops at the first getter that does not return 0 or gives no object; the base
    // style is then built without the document's own properties.
    if (book.getBookContent(content) == 0 && content && content->getDocumentData(data) == 0 &&
        data && data->getPropertyList(own) == 0 && own) {
        list->applyPropertiesExcept(own.get(), nullptr, false);
    }
    toPropertyList(nullptr, *list);
    return list;
}

}  // namespace qz
