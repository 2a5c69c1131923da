// Ion symbol ids as the object wrapper passes them around.
#pragma once

#include <cstdint>
#include <functional>

namespace ionsdk {

// One unsigned 32-bit Ion symbol id; 0 means no symbol. Converts to and from the plain
// number so that ids read from the Ion library and ids written to it need no casts.
class SymbolID {
  public:
    constexpr SymbolID() noexcept = default;
    constexpr SymbolID(uint32_t id) noexcept : id_(id) {}  // NOLINT: implicit by design
    constexpr operator uint32_t() const noexcept { return id_; }
    constexpr uint32_t value() const noexcept { return id_; }

  private:
    uint32_t id_ = 0;
};

}  // namespace ionsdk

template <>
struct std::hash<ionsdk::SymbolID> {
    size_t operator()(ionsdk::SymbolID id) const noexcept { return std::hash<uint32_t>()(id); }
};
