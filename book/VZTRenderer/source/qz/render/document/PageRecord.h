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

    bool hasSnapshot() const { return snapshot != nullptr; }
    uint32_t getRecordKey() const { return recordKey; }
    // A record without a key was not made by a pagination walk.
    bool hasNoRecordKey() const { return recordKey == 0; }

    // The layout state as it stood before the page was laid out; null until pagination stores
    // one.
    std::unique_ptr<PageLayoutSnapshot> snapshot;
    // The linear position ids of the page's first and last positions.
    uint32_t startPositionId = 1;
    uint32_t endPositionId = 0;
    uint8_t positionIdsValid = 0;
    // The position id the pagination walk that made the page started from.
    uint32_t recordKey = 0;
    uint32_t sectionRef = 0;
    uint32_t virtualPanelContainerId = 0;
    uint8_t restoredFromCache = 0;
    uint8_t ordinalPanel = 0;
    std::atomic<uint8_t> flags{0};
};

}  // namespace qz
