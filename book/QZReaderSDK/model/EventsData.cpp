#include "model/EventsData.h"

#include "qzsdk/PropertyList.h"

namespace qzsdk {

EventsData::EventsData(IDigitalBook* book)
    : properties_(std::make_shared<__PropertyList>(book)),
      offset_(ElementOffset::Raw, ElementOffset::OffsetStorage()),
      length_(ElementOffset::Raw, ElementOffset::OffsetStorage()) {}

EventsData::~EventsData() = default;

__PropertyList* EventsData::setProperties() {
    // Without a target there is no book to bind a new list to.
    if (!properties_) properties_ = std::make_shared<__PropertyList>(nullptr);
    return properties_.get();
}

int EventsData::getEventDependencies(VZTObjectInfoList& out) const {
    static constexpr std::pair<SymbolID, SymbolID> kReferences[] = {
        {qzSymbol("style"), qzSymbol("style")},
        {qzSymbol("link_to"), qzSymbol("anchor")},
        {qzSymbol("ruby_name"), qzSymbol("ruby_content")}};
    if (!properties_) return 0;
    for (auto const& [property, type] : kReferences) {
        if (properties_->hasProperty(property, true)) {
            out.push_back(std::make_shared<VZTObjectInfo>(
                properties_->getProperty(property).getPayload(), type));
        }
    }
    return 0;
}

}  // namespace qzsdk
