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

}  // namespace qzsdk
