// The built-in colour themes: a new theme from a row of the theme table.
#pragma once

#include <memory>

#include "qz/graphics/ColorTheme.h"

namespace qz {

class ColorThemeFactory {
  public:
    // A new theme from rows 0 to 6; empty for eColorThemeNone and for any id without a row.
    static std::shared_ptr<IColorTheme> getColorTheme(eColorTheme id);
};

}  // namespace qz
