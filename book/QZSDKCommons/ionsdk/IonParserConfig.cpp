#include "ionsdk/IonParserConfig.h"

namespace ionsdk {

bool IonParserBlobStreamConfig::isBlobStreamingEnabledForSymbolWithAnnotation(
    SymbolID field, SymbolID annotation) const {
    if (mode == kNever) return false;
    if (mode == kEvery) return true;
    auto entry = selected.find(field);
    return entry != selected.end() && entry->second.count(annotation) != 0;
}

}  // namespace ionsdk
