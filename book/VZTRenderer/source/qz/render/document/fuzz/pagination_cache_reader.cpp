// Fuzzes the pagination cache file's reader: the checks of the plain file bytes, the section
// index, and the decoding of every page with its restore point.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qz/render/document/PageRecord.h"
#include "qz/render/document/PageRecordCodec.h"
#include "qz/render/document/PersistentPageCache.h"

namespace {

// Sections 1 to 4; every short text is a symbol.
class FuzzIdTranslator : public qz::PageCacheIdTranslator {
  public:
    FuzzIdTranslator() : PageCacheIdTranslator(nullptr, {1, 2, 3, 4}) {}
    std::string symbolText(qzsdk::SymbolID id) const override { return std::to_string(id); }
    qzsdk::SymbolID symbolFor(std::string_view text) const override {
        if (text.empty() || text.size() > 16) return 0;
        qzsdk::SymbolID id = 7;
        for (char c : text) id = id * 31 + static_cast<unsigned char>(c);
        return id == 0 ? 1 : id;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto ids = std::make_shared<FuzzIdTranslator>();
    std::vector<uint8_t> bytes(data, data + size);
    bool mismatch = false;
    // The first byte's low bit picks whether the book has an asset id.
    std::optional<std::string> assetId;
    if (size > 0 && (data[0] & 1) != 0) assetId = "B00FUZZ";
    auto cache =
        qz::PersistentPageCache::fromBytes(std::move(bytes), assetId, nullptr, ids, mismatch);
    for (uint32_t id : cache->getSectionIds()) {
        auto section = cache->findSection(id);
        for (const auto& record : section->getRecords()) {
            if (!record->hasSnapshot()) __builtin_trap();
        }
    }
    return 0;
}
