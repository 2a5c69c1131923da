// A named colour gradient that styles refer to through `fill_gradient`. The gradient reader
// fills it from a `gradient` fragment; the renderer draws from it.
#pragma once

#include <vector>

#include "qzsdk/SymbolIDs.h"

namespace qzsdk {

// One colour stop; the colour channels run from 0 to 1.
struct GradientStop {
    double offset = 1.0;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double opacity = 1.0;

    bool operator==(GradientStop const&) const = default;
};

class __GradientDefinition {
  public:
    SymbolID name = 0;
    // In offset order: a stop below the last one is never added.
    std::vector<GradientStop> stops;
    SymbolID gradientType = qzSymbol("none");
};

}  // namespace qzsdk
