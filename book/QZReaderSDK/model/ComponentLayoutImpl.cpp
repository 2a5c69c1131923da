// A component layout: a named, shareable list of conditional layouts with the names of
// its parameters.
#include "model/ComponentLayoutImpl.h"

#include "model/LayoutImpl.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

ComponentLayoutImpl::ComponentLayoutImpl(IDigitalBook* book)
    : properties_(createNewPropertyList(book)) {}

std::shared_ptr<IConditionalLayout> ComponentLayoutImpl::getLayout(unsigned index) {
    if (index >= layouts_.size()) return nullptr;
    return layouts_[index];
}

}  // namespace qzsdk
