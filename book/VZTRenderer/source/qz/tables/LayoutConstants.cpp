// The renderer's shared layout constants.
#include "qz/tables/LayoutConstants.h"

#include <algorithm>

namespace qz {

namespace {

using qzsdk::PropertyName;
using qzsdk::PropertyValue;
using qzsdk::qzSymbol;

// Each call is made for its side effect of constructing the static inside the function; later
// calls only return the reference. The result is never read, hence maybe_unused. A new table has
// to be called here too if it is to be built at load, and what it uses, such as qzSymbol, has to
// work during static initialisation.
[[maybe_unused]] const bool kBuiltAtLoad = [] {
    scrollContainerDefaults();
    identityAffineTransform();
    chineseLocale();
    tableCellBoxProperties();
    tableBorderProperties();
    tableOuterLayoutProperties();
    return true;
}();

}  // namespace

const std::vector<ScrollContainerDefault>& scrollContainerDefaults() {
    // The first two rows are ruled out by the four sides: a style that sets just border_style_left
    // gets no border_style default. The box_align row has an empty list, so only box_align itself
    // rules it out.
    static const std::vector<ScrollContainerDefault> table = {
        {qzSymbol("border_style"),
         PropertyValue::fromSymbol(qzSymbol("inset")),
         {qzSymbol("border_style_top"), qzSymbol("border_style_right"),
          qzSymbol("border_style_bottom"), qzSymbol("border_style_left")}},
        {qzSymbol("border_weight"),
         PropertyValue::fromFloat(1.0f, PropertyValue::px),
         {qzSymbol("border_weight_top"), qzSymbol("border_weight_right"),
          qzSymbol("border_weight_bottom"), qzSymbol("border_weight_left")}},
        {qzSymbol("box_align"), PropertyValue::fromSymbol(qzSymbol("center")), {}},
    };
    return table;
}

const AffineTransform& identityAffineTransform() {
    // The member initialisers of AffineTransform make the identity. Being one static object, it
    // has one address for as long as the program runs.
    static const AffineTransform identity;
    return identity;
}

IndexRange intersectIndexRanges(const IndexRange& a, const IndexRange& b) {
    // An empty operand gives the fixed form {1, 0}; without this line {3, 2} with {0, 9} would
    // give {3, 2}, which is empty too but not equal to emptyIndexRange.
    if (a.isEmpty() || b.isEmpty()) return emptyIndexRange;
    // {2, 5} and {4, 9} give {4, 5}. Disjoint ranges give a reversed pair, such as {5, 2} for {0,
    // 2} and {5, 7}, so test the result with isEmpty and not by comparing it with emptyIndexRange.
    return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

const icu::Locale& chineseLocale() {
    // Holds a copy of its own, so the returned reference does not depend on ICU's shared instance.
    static const icu::Locale locale(icu::Locale::getChinese());
    return locale;
}

const std::vector<PropertyName>& tableCellBoxProperties() {
    // Borders, padding and margins are listed side by side, without shorthands such as
    // border_style or margin. The closing 0 counts in size(), and new names must go before it,
    // since a reader that stops at 0 would miss them.
    static const std::vector<PropertyName> list = {
        qzSymbol("fill_color"),
        qzSymbol("fill_gradient"),
        qzSymbol("fill_opacity"),
        qzSymbol("fill_bounds"),
        qzSymbol("border_style_top"),
        qzSymbol("border_style_left"),
        qzSymbol("border_style_right"),
        qzSymbol("border_style_bottom"),
        qzSymbol("border_radius_top_left"),
        qzSymbol("border_radius_top_right"),
        qzSymbol("border_radius_bottom_left"),
        qzSymbol("border_radius_bottom_right"),
        qzSymbol("border_weight_top"),
        qzSymbol("border_weight_left"),
        qzSymbol("border_weight_right"),
        qzSymbol("border_weight_bottom"),
        qzSymbol("border_color_top"),
        qzSymbol("border_color_left"),
        qzSymbol("border_color_right"),
        qzSymbol("border_color_bottom"),
        qzSymbol("padding_top"),
        qzSymbol("padding_left"),
        qzSymbol("padding_right"),
        qzSymbol("padding_bottom"),
        qzSymbol("margin_top"),
        qzSymbol("margin_left"),
        qzSymbol("margin_right"),
        qzSymbol("margin_bottom"),
        qzSymbol("table_column_span"),
        qzSymbol("table_row_span"),
        qzSymbol("background_image"),
        qzSymbol("background_origin"),
        qzSymbol("background_sizex"),
        qzSymbol("background_sizey"),
        qzSymbol("background_positionx"),
        qzSymbol("background_positiony"),
        qzSymbol("background_repeat"),
        qzSymbol("qz.max_crop"),
        0,
    };
    return list;
}

const std::vector<PropertyName>& tableBorderProperties() {
    // These sixteen names all stand in tableCellBoxProperties too, in the same order, so a style
    // handled with both lists meets them twice.
    static const std::vector<PropertyName> list = {
        qzSymbol("border_style_top"),
        qzSymbol("border_style_left"),
        qzSymbol("border_style_right"),
        qzSymbol("border_style_bottom"),
        qzSymbol("border_radius_top_left"),
        qzSymbol("border_radius_top_right"),
        qzSymbol("border_radius_bottom_left"),
        qzSymbol("border_radius_bottom_right"),
        qzSymbol("border_weight_top"),
        qzSymbol("border_weight_left"),
        qzSymbol("border_weight_right"),
        qzSymbol("border_weight_bottom"),
        qzSymbol("border_color_top"),
        qzSymbol("border_color_left"),
        qzSymbol("border_color_right"),
        qzSymbol("border_color_bottom"),
        0,
    };
    return list;
}

const std::vector<PropertyName>& tableOuterLayoutProperties() {
    // Shares the four side margins and qz.max_crop with tableCellBoxProperties, but no border,
    // fill or padding name. Unlike that list it also holds the margin shorthand.
    static const std::vector<PropertyName> list = {
        qzSymbol("margin_left"),
        qzSymbol("margin_right"),
        qzSymbol("margin_top"),
        qzSymbol("margin_bottom"),
        qzSymbol("margin"),
        qzSymbol("qz.float_clear"),
        qzSymbol("qz.float_align"),
        qzSymbol("float"),
        qzSymbol("auto_crop"),
        qzSymbol("qz.max_crop"),
        qzSymbol("knockout_region"),
        qzSymbol("qz.user_margin_left_percentage"),
        qzSymbol("qz.user_margin_right_percentage"),
        qzSymbol("qz.user_margin_top_percentage"),
        qzSymbol("qz.user_margin_bottom_percentage"),
        qzSymbol("qz.vertical_align"),
        qzSymbol("box_align"),
        qzSymbol("transform"),
        qzSymbol("transform_origin"),
        qzSymbol("qz.min_aspect_ratio"),
        qzSymbol("qz.max_aspect_ratio"),
        qzSymbol("writing_mode"),
        0,
    };
    return list;
}

}  // namespace qz
