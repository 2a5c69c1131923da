// What an Ion parser is told beyond its stream: a reader pool and which blobs to stream.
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
