// A book for tests whose content defines one vertical gradient, red to blue, under id 55.
#pragma once

#include <memory>

#include "ContentOnlyBook.h"
#include "model/GradientDefinition.h"

namespace qztest {

struct GradientContent : qzsdk::IBookContent {
    int getGradient(std::shared_ptr<qzsdk::__GradientDefinition>& out,
                    qzsdk::SymbolID id) override {
        ++lookups;
        if (id != 55) return 1;
        if (!definition) {
            definition = std::make_shared<qzsdk::__GradientDefinition>();
            definition->gradientType = 323;
            definition->stops = {{0.0, 1, 0, 0, 1}, {1.0, 0, 0, 1, 1}};
        }
        out = definition;
        return 0;
    }
    int lookups = 0;
    // Kept like a book keeps its definitions; a test may drop it.
    std::shared_ptr<qzsdk::__GradientDefinition> definition;
};

using GradientBook = ContentOnlyBook<GradientContent>;

}  // namespace qztest
