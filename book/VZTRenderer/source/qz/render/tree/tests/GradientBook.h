// A book for tests whose content defines one vertical gradient, red to blue, under id 55.
#pragma once

#include <memory>

#include "model/GradientDefinition.h"
#include "qzsdk/IDigitalBook.h"

namespace qztest {

class GradientBook : public qzsdk::IDigitalBook {
    struct Content : qzsdk::IBookContent {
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

  public:
    std::shared_ptr<Content> content = std::make_shared<Content>();
    int getBookMetadata(std::shared_ptr<qzsdk::IMetadata>&) override { return 15; }
    int getCategorisedMetadata(char const*,
                               std::shared_ptr<qzsdk::ICategorisedMetadata>&) override {
        return 15;
    }
    int getBookStorage(std::shared_ptr<qzsdk::IBookStorage>&) override { return 1; }
    int getBookContent(std::shared_ptr<qzsdk::IBookContent>& out) override {
        out = content;
        return 0;
    }
    int getBookPositionInfo(std::shared_ptr<qzsdk::IBookPositionInfo>&) override { return 15; }
    int getBookNavigationInfo(std::shared_ptr<qzsdk::IBookNavigationInfo>&) override { return 15; }
    qzsdk::ISymbolTable* getSymbolTable() override { return nullptr; }
    qzds::IStringTable* getStringTable() override { return nullptr; }
};

}  // namespace qztest
