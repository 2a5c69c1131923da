// The persistent record of one laid-out page: its position range, the pagination that made it,
// its section, its panel kind and flags, and the restore point from which it is laid out again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace qz {

struct PageLayoutSnapshot;

struct PageRecord {
    // Bits of flags.
    static constexpr uint8_t kVirtualPanelPage = 0x01;
    static constexpr uint8_t kLastPageOfSection = 0x02;
    static constexpr uint8_t kBlankPage = 0x04;

    PageRecord();
    ~PageRecord();
    PageRecord(const PageRecord&) = delete;
    PageRecord& operator=(const PageRecord&) = delete;

    bool hasFlag(uint8_t bit) const { return (flags.load() & bit) != 0; }
    // The flags are read by threads that do not hold the page's lock.
    void setFlag(uint8_t bit, bool on) {
        if (on) {
            flags.fetch_or(bit);
        } else {
            flags.fetch_and(static_cast<uint8_t>(~bit));
        }
    }
    bool isLastPageOfSection() const { return hasFlag(kLastPageOfSection); }
    bool isBlank() const { return hasFlag(kBlankPage); }
    bool isVirtualPanelPage() const { return hasFlag(kVirtualPanelPage); }

    // The layout state as it stood before the page was laid out; null until pagination stores
    // one.
    std::unique_ptr<PageLayoutSnapshot> restorePoint;
    uint32_t firstPid = 1;
    uint32_t lastPid = 0;
    uint8_t rangeValid = 0;
    uint32_t paginationOrigin = 0;
    uint32_t sectionId = 0;
    uint32_t virtualPanelContainerId = 0;
    uint8_t restoredFromCache = 0;
    uint8_t ordinalPanel = 0;
    std::atomic<uint8_t> flags{0};
};

}  // namespace qz
