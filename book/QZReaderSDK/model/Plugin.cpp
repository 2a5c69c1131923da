// The description of a `plugin` structure: the rectangle it takes on the page and the
// resource that holds its content.
#include "model/Plugin.h"

#include "qzsdk/IDigitalBook.h"
#include "qzsdk/PropertyList.h"

namespace qzsdk {

Plugin::Plugin(IDigitalBook* book, SymbolID resourceName,
               std::shared_ptr<__PropertyList> properties)
    : book_(book), resourceName_(resourceName), properties_(std::move(properties)) {}

PropertyValue Plugin::property(PropertyName name) const {
    if (!properties_ || !properties_->hasProperty(name, true)) return PropertyValue::Unset;
    return properties_->getProperty(name);
}

int Plugin::getResource(std::shared_ptr<IResource>& out) {
    if (!resource_) {
        std::shared_ptr<IBookContent> content;
        int rc = book_ ? book_->getBookContent(content) : 1;
        if (rc != 0) return rc;
        if (!content) return 1;
        std::shared_ptr<IResource> resource;
        rc = content->getResource(resource, resourceName_);
        if (rc != 0) return rc;
        resource_ = std::move(resource);
    }
    out = resource_;
    return 0;
}

}  // namespace qzsdk
