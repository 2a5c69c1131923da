// The tag of preloading work: its owning document renderer and that renderer's generation.
#pragma once

#include <cstdint>

namespace qz {

class DocumentRender;

// Tags preloading work with its owning renderer and a generation; equal when both are.
struct PreloadKey {
    const DocumentRender* owner = nullptr;
    uint32_t generation = 0;
    bool operator==(const PreloadKey&) const = default;
};

}  // namespace qz
