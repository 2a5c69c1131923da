// The clickable regions of fixed-frame content: element ranges given by two points, the
// ordinals they carry, and the frame size a layout passes down.
#include "model/EventsData.h"
#include "model/Structure.h"
#include "qz/render/kinds/FixedFrameContent.h"
#include "qz/render/content/RenderPropertyList.h"
#include "qzsdk/PropertyList.h"

namespace qz {

const std::vector<FixedFrameContent::ActiveRegion>& FixedFrameContent::getActiveRegions() const {
    if (regionsBuilt_) return regions_;
    regionsBuilt_ = true;
    const std::shared_ptr<qzsdk::IStructure> structure = getStructure();
    const auto events = structure ? structure->getEvents() : nullptr;
    if (!events) return regions_;
    const float scale = getInheritedScale();
    for (const qzsdk::EventsData& event : *events) {
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        // A range over the picture runs from one corner point to the other, in either order.
        if (!event.getOffset().asPoint(x1, y1) || !event.getLength().asPoint(x2, y2)) continue;
        ActiveRegion region;
        region.left = static_cast<float>(x1) * scale;
        region.top = static_cast<float>(y1) * scale;
        region.right = static_cast<float>(x2) * scale;
        region.bottom = static_cast<float>(y2) * scale;
        region.properties = event.getProperties();
        regions_.push_back(std::move(region));
    }
    return regions_;
}

bool FixedFrameContent::isVirtualPanelEnabled(int key) const {
    return Container::isVirtualPanelEnabled(key) || !getActiveRegions().empty();
}

void FixedFrameContent::registerOrdinal(std::vector<OrdinalEntry>& table) const {
    Container::registerOrdinal(table);
    const auto& own = getPropertyList();
    for (const ActiveRegion& region : getActiveRegions()) {
        if (!region.properties) continue;
        const qzsdk::PropertyValue ordinal =
            region.properties->getProperty(qzsdk::qzSymbol("ordinal"));
        // As for containers: ordinals past the cap are ignored, not allocated.
        if (!ordinal.isInteger() || ordinal.asInt() <= 0 || ordinal.asInt() > kMaxOrdinal)
            continue;
        const auto size = static_cast<size_t>(ordinal.asInt());
        if (table.size() < size) table.resize(size);
        table[size - 1] = {own ? own->getProperties() : nullptr, nullptr};
    }
}

void FixedFrameContent::setAvailableSize(const AvailableSize& size, float stateHint) {
    Container::setAvailableSize(size, stateHint);
    if (size.frameSize) setFrameSize(size.frameSize->first, size.frameSize->second);
}

}  // namespace qz
