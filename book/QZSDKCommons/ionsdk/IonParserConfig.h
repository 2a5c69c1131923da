// What an Ion parser is told beyond its stream: a reader pool and which blobs to stream.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "ionsdk/SymbolID.h"

namespace ionsdk {

class IonReaderPool;

// Which blobs and clobs reach handlers as streams instead of bytes.
struct IonParserBlobStreamConfig {
    enum Mode : int { kNever = 0, kEvery = 1, kSelected = 2 };

    // Field id -> the first-annotation ids whose values under that field are streamed.
    std::unordered_map<SymbolID, std::unordered_set<SymbolID>> selected;
    // 0 never, 1 every blob, any other value only the selected ones.
    int mode = kNever;

    bool isBlobStreamingEnabledForSymbolWithAnnotation(SymbolID field, SymbolID annotation) const;
};

struct IonParserConfig {
    IonReaderPool* readerPool = nullptr;                    // not owned; null for none
    IonParserBlobStreamConfig* blobStreamConfig = nullptr;  // not owned; null for none
};

}  // namespace ionsdk
