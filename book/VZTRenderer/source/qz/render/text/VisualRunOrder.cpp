// Reordering of runs by bidi level (rule L2), controls taking part as silent items.
#include "qz/render/text/VisualRunOrder.h"

namespace qz {

namespace {

struct Item {
    int32_t index;  // run index, -1 for a control
    int level;
};

void appendControls(const BidiControlMap& controls, int32_t key, std::vector<Item>& items) {
    const auto found = controls.find(key);
    if (found == controls.end()) return;
    for (const BidiControl& c : found->second) items.push_back({-1, c.level});
}

// Walks [begin, end) at the given depth, forwards for an even depth and backwards for an odd
// one, starting at `from`; returns where the walk stopped (an item below the depth, or the
// end of the range in the walking direction).
int64_t walk(const std::vector<Item>& items, int64_t begin, int64_t end, int depth, int64_t from,
             std::vector<int32_t>& out) {
    const bool forward = depth % 2 == 0;
    const int64_t step = forward ? 1 : -1;
    int64_t i = from;
    auto inside = [&](int64_t k) { return k >= begin && k < end; };
    while (inside(i)) {
        const Item& item = items[static_cast<size_t>(i)];
        if (item.level < depth) break;
        if (item.level == depth) {
            if (item.index >= 0) out.push_back(item.index);
            i += step;
            continue;
        }
        // A stretch above this depth: all following items whose level is above it.
        int64_t far = i;
        while (inside(far + step) && items[static_cast<size_t>(far + step)].level > depth) {
            far += step;
        }
        const int64_t lo = forward ? i : far;
        const int64_t hi = (forward ? far : i) + 1;
        // At the next depth the walk runs the other way, so it starts from the far end.
        walk(items, lo, hi, depth + 1, far, out);
        i = far + step;
    }
    return i;
}

}  // namespace

void computeVisualRunOrder(const BidiControlMap& bidiControls, std::span<const RunLevel> runs,
                           std::vector<int32_t>& outOrder) {
    if (runs.empty()) return;
    std::vector<Item> items;
    items.reserve(runs.size() * 2);
    for (size_t i = 0; i < runs.size(); ++i) {
        appendControls(bidiControls, runs[i].firstCharacter, items);
        items.push_back({static_cast<int32_t>(i), runs[i].level});
    }
    appendControls(bidiControls, runs.back().firstCharacter + 1, items);
    walk(items, 0, static_cast<int64_t>(items.size()), 0, 0, outOrder);
}

}  // namespace qz
